// unicode.cpp - letter case, normalization and matching by the generated
// tables (base/unicode_tables.h).
//
// The normalizing functions run in two steps. Each character is expanded (its
// decomposition, fold, ...) into a small buffer, and the codes go through a
// window that holds the current starter and the marks after it: marks are put
// in canonical order as they arrive, and a new starter sends the window out
// (composed, for NFC). An invalid byte travels as INVALID_BYTE | byte, a
// starter that composes with nothing and is written back as the byte.
#include "base/unicode.h"

#include "base/unicode_tables.h"
#include "base/utf8.h"

static const u32 INVALID_BYTE = 0x80000000u;

static const UnicodeRecord& record(u32 c) {
    if (c >= 0x110000) return unicode_records[0];  // the record of U+0000: nothing at all
    u32 b2 = unicode_stage1[c >> 11];
    u32 b3 = unicode_stage2[b2 * 64 + ((c >> 5) & 63)];
    return unicode_records[unicode_stage3[b3 * 32 + (c & 31)]];
}

u32 unicode_simple_case(u32 code, u8 kind) {
    if (kind > UNICODE_FOLD) return code;
    return (u32)((i32)code + record(code).delta[kind]);
}

i32 unicode_full_case(u32 code, u8 kind, u32* out) {
    const UnicodeRecord& r = record(code);
    if ((r.flags & UNICODE_F_SPECIAL) && kind <= UNICODE_FOLD) {
        i32 lo = 0, hi = unicode_special_count;
        while (lo < hi) {
            i32 mid = (lo + hi) / 2;
            if (unicode_specials[mid].code < code) lo = mid + 1;
            else hi = mid;
        }
        const UnicodeSpecial& s = unicode_specials[lo];
        for (i32 k = 0; k < s.len[kind]; k++) out[k] = s.map[kind][k];
        return s.len[kind];
    }
    out[0] = kind <= UNICODE_FOLD ? (u32)((i32)code + r.delta[kind]) : code;
    return 1;
}

bool unicode_is_cased(u32 code) { return (record(code).flags & UNICODE_F_CASED) != 0; }
bool unicode_is_case_ignorable(u32 code) { return (record(code).flags & UNICODE_F_CASE_IGNORABLE) != 0; }
bool unicode_is_nonspacing_mark(u32 code) { return (record(code).flags & UNICODE_F_NONSPACING) != 0; }
u8 unicode_combining_class(u32 code) { return record(code).combining_class; }

enum : u32 {
    S_BASE = 0xAC00,
    L_BASE = 0x1100,
    V_BASE = 0x1161,
    T_BASE = 0x11A7,
    L_COUNT = 19,
    V_COUNT = 21,
    T_COUNT = 28,
    N_COUNT = V_COUNT * T_COUNT,
    S_COUNT = L_COUNT * N_COUNT,
};

i32 unicode_decompose(u32 code, u32* out) {
    if (code - S_BASE < S_COUNT) {
        u32 i = code - S_BASE;
        out[0] = L_BASE + i / N_COUNT;
        out[1] = V_BASE + (i % N_COUNT) / T_COUNT;
        if (i % T_COUNT == 0) return 2;
        out[2] = T_BASE + i % T_COUNT;
        return 3;
    }
    if (!(record(code).flags & UNICODE_F_DECOMPOSES)) {
        out[0] = code;
        return 1;
    }
    i32 lo = 0, hi = unicode_decomposition_count;
    while (lo < hi) {
        i32 mid = (lo + hi) / 2;
        if (unicode_decompositions[mid].code < code) lo = mid + 1;
        else hi = mid;
    }
    const UnicodeDecomposition& d = unicode_decompositions[lo];
    for (i32 k = 0; k < d.len; k++) out[k] = unicode_decomposition_pool[d.at + k];
    return d.len;
}

u32 unicode_compose(u32 first, u32 second) {
    if (first - L_BASE < L_COUNT && second - V_BASE < V_COUNT)
        return S_BASE + ((first - L_BASE) * V_COUNT + (second - V_BASE)) * T_COUNT;
    if (first - S_BASE < S_COUNT && (first - S_BASE) % T_COUNT == 0 && second - T_BASE - 1 < T_COUNT - 1)
        return first + (second - T_BASE);
    i32 lo = 0, hi = unicode_composition_count;
    while (lo < hi) {
        i32 mid = (lo + hi) / 2;
        const UnicodeComposition& c = unicode_compositions[mid];
        if (c.first < first || (c.first == first && c.second < second)) lo = mid + 1;
        else hi = mid;
    }
    if (lo < unicode_composition_count && unicode_compositions[lo].first == first &&
        unicode_compositions[lo].second == second)
        return unicode_compositions[lo].composite;
    return 0;
}

bool unicode_word_separator(u8 c) {
    switch (c) {
    case '\t':
    case ' ':
    case '!':
    case '(':
    case ')':
    case '+':
    case ',':
    case '-':
    case '.':
    case ';':
    case '[':
    case ']':
    case '_':
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Output

namespace {

struct Out {
    char* data;
    i64 cap;
    i64 len;
    // When not null, the bytes are compared with these (cap of them) instead of written.
    const char* expect;
    bool differs;
};

}  // namespace

static void put_byte(Out* o, char b) {
    if (o->expect) {
        if (o->len >= o->cap || o->expect[o->len] != b) o->differs = true;
    } else if (o->len < o->cap) {
        o->data[o->len] = b;
    }
    o->len++;
}

static void put_code(Out* o, u32 c) {
    if (c & INVALID_BYTE) {
        put_byte(o, (char)(c & 0xFF));
        return;
    }
    char buf[4];
    i32 n = utf8_encode(c, buf);
    for (i32 k = 0; k < n; k++) put_byte(o, buf[k]);
}

// ---------------------------------------------------------------------------
// Case

// Whether the capital sigma at [at, at + len) ends a word: a cased letter
// before it and none after it, case-ignorable characters skipped, a word
// separator stopping the look either way.
static bool final_sigma(const char* in, i64 n, i64 at, i64 len) {
    bool cased_before = false;
    for (i64 p = at; p > 0;) {
        i64 q = utf8_previous(in, n, p);
        if (unicode_word_separator((u8)in[q])) break;
        u32 c;
        utf8_next(in, n, q, &c);
        if (c == UTF8_INVALID) break;
        if (!unicode_is_case_ignorable(c)) {
            cased_before = unicode_is_cased(c);
            break;
        }
        p = q;
    }
    if (!cased_before) return false;
    for (i64 p = at + len; p < n;) {
        if (unicode_word_separator((u8)in[p])) return true;
        u32 c;
        p += utf8_next(in, n, p, &c);
        if (c == UTF8_INVALID) return true;
        if (!unicode_is_case_ignorable(c)) return !unicode_is_cased(c);
    }
    return true;
}

static void put_case(Out* o, const char* in, i64 n, i64 at, i32 len, u32 code, u8 kind) {
    if (kind == UNICODE_LOWER && code == 0x3A3 && final_sigma(in, n, at, len)) {
        put_code(o, 0x3C2);
        return;
    }
    u32 mapped[UNICODE_MAX_MAPPING];
    i32 count = unicode_full_case(code, kind, mapped);
    for (i32 k = 0; k < count; k++) put_code(o, mapped[k]);
}

i64 utf8_case(const char* in, i64 n, u8 kind, char* out, i64 cap, i32* offsets) {
    Out o = {out, cap, 0, nullptr, false};
    for (i64 i = 0; i < n;) {
        if (offsets) offsets[i] = (i32)o.len;
        u8 b = (u8)in[i];
        if (b < 0x80) {
            if (kind == UNICODE_UPPER) put_byte(&o, (char)(b >= 'a' && b <= 'z' ? b - 0x20 : b));
            else put_byte(&o, (char)(b >= 'A' && b <= 'Z' ? b + 0x20 : b));
            i++;
            continue;
        }
        u32 code;
        i32 len = utf8_next(in, n, i, &code);
        if (code == UTF8_INVALID) {
            for (i32 k = 0; k < len; k++) put_byte(&o, in[i + k]);
        } else {
            put_case(&o, in, n, i, len, code, kind);
        }
        i += len;
    }
    if (offsets) offsets[n] = (i32)o.len;
    return o.len;
}

i64 utf8_title_case(const char* in, i64 n, char* out, i64 cap, i32* offsets) {
    Out o = {out, cap, 0, nullptr, false};
    bool word_start = true;
    for (i64 i = 0; i < n;) {
        if (offsets) offsets[i] = (i32)o.len;
        u8 b = (u8)in[i];
        if (b < 0x80) {
            char c = (char)b;
            if (b >= 'a' && b <= 'z') {
                if (word_start) c = (char)(b - 0x20);
                word_start = false;
            } else if (b >= 'A' && b <= 'Z') {
                if (!word_start) c = (char)(b + 0x20);
                word_start = false;
            } else if (b >= '0' && b <= '9') {
                word_start = false;
            } else if (unicode_word_separator(b)) {
                word_start = true;
            }
            put_byte(&o, c);
            i++;
            continue;
        }
        u32 code;
        i32 len = utf8_next(in, n, i, &code);
        if (code == UTF8_INVALID) {
            for (i32 k = 0; k < len; k++) put_byte(&o, in[i + k]);
        } else if (unicode_is_cased(code)) {
            put_case(&o, in, n, i, len, code, word_start ? UNICODE_TITLE : UNICODE_LOWER);
            word_start = false;
        } else {
            // Marks, apostrophes and letters without case leave the word as it is.
            put_code(&o, code);
        }
        i += len;
    }
    if (offsets) offsets[n] = (i32)o.len;
    return o.len;
}

// ---------------------------------------------------------------------------
// Normalization

namespace {

enum { WINDOW = 32, EXPANSION = 48 };

// The current starter and the marks after it, in canonical order.
struct Window {
    Out* out;
    bool compose;
    u32 codes[WINDOW];
    u8 classes[WINDOW];  // each code's combining class
    i32 count;
};

}  // namespace

static u8 code_class(u32 c) { return (c & INVALID_BYTE) ? 0 : unicode_combining_class(c); }

// Composes the marks of the window into its starter where nothing blocks them.
static void window_compose(Window* w) {
    if (!w->compose || w->count < 2 || (w->codes[0] & INVALID_BYTE) || w->classes[0] != 0) return;
    u32 starter = w->codes[0];
    i32 kept = 1;
    for (i32 k = 1; k < w->count; k++) {
        const u32 c = w->codes[k];
        const u8 cc = w->classes[k];
        // Blocked by a mark kept before it of its own class or above (canonical
        // order leaves none above).
        bool blocked = kept > 1 && w->classes[kept - 1] >= cc;
        u32 composite = blocked ? 0 : unicode_compose(starter, c);
        if (composite) {
            starter = composite;
        } else {
            w->codes[kept] = c;
            w->classes[kept] = cc;
            kept++;
        }
    }
    w->codes[0] = starter;
    w->classes[0] = code_class(starter);
    w->count = kept;
}

static void window_flush(Window* w) {
    window_compose(w);
    for (i32 k = 0; k < w->count; k++) put_code(w->out, w->codes[k]);
    w->count = 0;
}

// Adds a code of combining class cc.
static void window_add(Window* w, u32 c, u8 cc) {
    if (cc == 0) {
        // A starter composes with the window's starter only when nothing stands between them.
        if (w->compose) {
            window_compose(w);
            if (w->count == 1 && !(w->codes[0] & INVALID_BYTE) && !(c & INVALID_BYTE) && w->classes[0] == 0) {
                u32 composite = unicode_compose(w->codes[0], c);
                if (composite) {
                    w->codes[0] = composite;
                    w->classes[0] = code_class(composite);
                    return;
                }
            }
        }
        window_flush(w);
        w->codes[0] = c;
        w->classes[0] = 0;
        w->count = 1;
        return;
    }
    if (w->count == WINDOW) window_flush(w);  // past any real text: sent out as it is
    // Canonical order: after every mark of a class not above its own.
    i32 at = w->count;
    while (at > 0 && w->classes[at - 1] > cc) at--;
    for (i32 k = w->count; k > at; k--) {
        w->codes[k] = w->codes[k - 1];
        w->classes[k] = w->classes[k - 1];
    }
    w->codes[at] = c;
    w->classes[at] = cc;
    w->count++;
}

static void window_add(Window* w, u32 c) { window_add(w, c, code_class(c)); }

// Calls expand(code, buffer) for each character (invalid bytes come as
// INVALID_BYTE | byte) and passes the codes it returns through the window.
template <typename Expand>
static void normalize_to(Out* out, const char* in, i64 n, bool compose, Expand expand) {
    Window w;
    w.out = out;
    w.compose = compose;
    w.count = 0;
    u32 codes[EXPANSION];
    for (i64 i = 0; i < n;) {
        u32 code;
        i32 len = utf8_next(in, n, i, &code);
        if (code == UTF8_INVALID) {
            for (i32 k = 0; k < len; k++) window_add(&w, INVALID_BYTE | (u8)in[i + k]);
        } else {
            i32 count = expand(code, codes);
            for (i32 k = 0; k < count; k++) window_add(&w, codes[k]);
        }
        i += len;
    }
    window_flush(&w);
}

template <typename Expand>
static i64 normalize(const char* in, i64 n, char* out, i64 cap, bool compose, Expand expand) {
    Out o = {out, cap, 0, nullptr, false};
    normalize_to(&o, in, n, compose, expand);
    return o.len;
}

static i32 expand_decompose(u32 code, u32* out) { return unicode_decompose(code, out); }

i64 utf8_nfd(const char* in, i64 n, char* out, i64 cap) { return normalize(in, n, out, cap, false, expand_decompose); }

i64 utf8_nfc(const char* in, i64 n, char* out, i64 cap) {
    if (utf8_is_nfc(in, n)) {
        Out o = {out, cap, 0, nullptr, false};
        for (i64 i = 0; i < n; i++) put_byte(&o, in[i]);
        return o.len;
    }
    return normalize(in, n, out, cap, true, expand_decompose);
}

bool utf8_is_nfc(const char* in, i64 n) {
    u8 last = 0;
    for (i64 i = 0; i < n;) {
        if ((u8)in[i] < 0x80) {
            last = 0;
            i++;
            continue;
        }
        u32 code;
        i += utf8_next(in, n, i, &code);
        if (code == UTF8_INVALID) {
            last = 0;
            continue;
        }
        const UnicodeRecord& r = record(code);
        if (r.flags & UNICODE_F_NFC_NO) return false;
        if (r.combining_class != 0 && r.combining_class < last) return false;
        if (r.flags & UNICODE_F_NFC_MAYBE) {
            // Only composing it tells: compare the text with its NFC.
            Out o = {nullptr, n, 0, in, false};
            normalize_to(&o, in, n, true, expand_decompose);
            return !o.differs && o.len == n;
        }
        last = r.combining_class;
    }
    return true;
}

// Letters that keep their look without their accent but do not decompose.
static i32 base_letters(u32 code, u32* out) {
    const char* spelled = nullptr;
    switch (code) {
    case 0xF8:
        spelled = "o";
        break;
    case 0xD8:
        spelled = "O";
        break;
    case 0x142:
        spelled = "l";
        break;
    case 0x141:
        spelled = "L";
        break;
    case 0xDF:
        spelled = "ss";
        break;
    case 0x1E9E:
        spelled = "SS";
        break;
    case 0xE6:
        spelled = "ae";
        break;
    case 0xC6:
        spelled = "AE";
        break;
    case 0x153:
        spelled = "oe";
        break;
    case 0x152:
        spelled = "OE";
        break;
    case 0x111:
        spelled = "d";
        break;
    case 0x110:
        spelled = "D";
        break;
    case 0xF0:
        spelled = "d";
        break;
    case 0xD0:
        spelled = "D";
        break;
    case 0xFE:
        spelled = "th";
        break;
    case 0xDE:
        spelled = "Th";
        break;
    case 0x127:
        spelled = "h";
        break;
    case 0x126:
        spelled = "H";
        break;
    case 0x131:
        spelled = "i";
        break;
    case 0x167:
        spelled = "t";
        break;
    case 0x166:
        spelled = "T";
        break;
    case 0x14B:
        spelled = "n";
        break;
    case 0x14A:
        spelled = "N";
        break;
    default:
        return 0;
    }
    i32 n = 0;
    while (spelled[n]) {
        out[n] = (u8)spelled[n];
        n++;
    }
    return n;
}

// The accents: the blocks of combining diacritical marks. Other scripts' marks
// (vowel signs, kana voicing) are part of their letters and stay.
static bool is_accent(u32 c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

i64 utf8_remove_accents(const char* in, i64 n, char* out, i64 cap) {
    return normalize(in, n, out, cap, true, [](u32 code, u32* codes) {
        i32 spelled = base_letters(code, codes);
        if (spelled) return spelled;
        u32 parts[UNICODE_MAX_DECOMPOSITION];
        i32 count = unicode_decompose(code, parts), kept = 0;
        for (i32 k = 0; k < count; k++)
            if (!is_accent(parts[k])) codes[kept++] = parts[k];
        return kept;
    });
}

// ---------------------------------------------------------------------------
// Matching

// Decomposition, full fold, decomposition.
static i32 expand_fold(u32 code, u32* out) {
    u32 parts[UNICODE_MAX_DECOMPOSITION];
    i32 count = unicode_decompose(code, parts), n = 0;
    for (i32 k = 0; k < count; k++) {
        u32 folded[UNICODE_MAX_MAPPING];
        i32 m = unicode_full_case(parts[k], UNICODE_FOLD, folded);
        for (i32 j = 0; j < m; j++) n += unicode_decompose(folded[j], out + n);
    }
    return n;
}

static i32 expand_loose(u32 code, u32* out) {
    u32 folded[UNICODE_MAX_MAPPING];
    i32 m = unicode_full_case(unicode_simple_case(code, UNICODE_UPPER), UNICODE_FOLD, folded), n = 0;
    for (i32 j = 0; j < m; j++) {
        i32 count = unicode_decompose(folded[j], out + n);
        for (i32 k = 0; k < count; k++) out[n + k] = unicode_simple_case(out[n + k], UNICODE_FOLD);
        n += count;
    }
    return n;
}

i64 utf8_match_key(const char* in, i64 n, u8 rule, char* out, i64 cap) {
    Out o = {out, cap, 0, nullptr, false};
    switch (rule) {
    case UNICODE_MATCH_UPPER:
        for (i64 i = 0; i < n;) {
            u8 b = (u8)in[i];
            if (b < 0x80) {
                put_byte(&o, (char)(b >= 'a' && b <= 'z' ? b - 0x20 : b));
                i++;
                continue;
            }
            u32 code;
            i32 len = utf8_next(in, n, i, &code);
            if (code == UTF8_INVALID || code > 0xFFFF) {
                for (i32 k = 0; k < len; k++) put_byte(&o, in[i + k]);
            } else {
                put_code(&o, unicode_simple_case(code, UNICODE_UPPER));
            }
            i += len;
        }
        return o.len;
    case UNICODE_MATCH_FOLD:
        return normalize(in, n, out, cap, false, expand_fold);
    default:
        for (i64 i = 0; i < n; i++) put_byte(&o, in[i]);
        return o.len;
    }
}

i64 utf8_loose_key(const char* in, i64 n, char* out, i64 cap) {
    // Most characters' keys are their simple fold, in the record: one look-up each.
    Out o = {out, cap, 0, nullptr, false};
    Window w;
    w.out = &o;
    w.compose = false;
    w.count = 0;
    u32 codes[EXPANSION];
    for (i64 i = 0; i < n;) {
        const u8 b = (u8)in[i];
        if (b < 0x80) {
            // An ASCII letter followed by another (or by the end) has no mark
            // to be ordered after it: it goes out as soon as the window is empty.
            if (i + 1 == n || (u8)in[i + 1] < 0x80) {
                window_flush(&w);
                do {
                    const u8 c = (u8)in[i];
                    put_byte(&o, (char)(c >= 'A' && c <= 'Z' ? c + 0x20 : c));
                    i++;
                } while (i < n && (u8)in[i] < 0x80 && (i + 1 == n || (u8)in[i + 1] < 0x80));
                continue;
            }
            window_add(&w, b >= 'A' && b <= 'Z' ? b + 0x20u : b, 0);
            i++;
            continue;
        }
        u32 code;
        i32 len = utf8_next(in, n, i, &code);
        if (code == UTF8_INVALID) {
            for (i32 k = 0; k < len; k++) window_add(&w, INVALID_BYTE | (u8)in[i + k], 0);
        } else {
            const UnicodeRecord& r = record(code);
            if (!(r.flags & UNICODE_F_LOOSE_LONG)) {
                window_add(&w, (u32)((i32)code + r.delta[UNICODE_FOLD]), r.combining_class);
            } else {
                i32 count = expand_loose(code, codes);
                for (i32 k = 0; k < count; k++) window_add(&w, codes[k]);
            }
        }
        i += len;
    }
    window_flush(&w);
    return o.len;
}

// ---------------------------------------------------------------------------
// Natural order

namespace {

// The bytes of a natural key, one at a time, without the key.
struct KeyStream {
    const char* in;
    i64 n;
    i64 at;
    bool raw;  // past the separator: the bytes themselves
    char pending[4];
    i32 pending_len, pending_at;
    i64 digits_at, digits_end;  // a digit run's digits still to come
};

}  // namespace

// The next byte of the key, or -1 after its last.
static int key_stream_next(KeyStream* s) {
    if (s->pending_at < s->pending_len) return (u8)s->pending[s->pending_at++];
    if (s->digits_at < s->digits_end) return (u8)s->in[s->digits_at++];
    if (s->raw) return s->at < s->n ? (u8)s->in[s->at++] : -1;
    if (s->at >= s->n) {
        s->raw = true;
        s->at = 0;
        return 0;
    }
    const u8 b = (u8)s->in[s->at];
    s->pending_len = s->pending_at = 0;
    if (b >= '0' && b <= '9') {
        i64 end = s->at;
        while (end < s->n && s->in[end] >= '0' && s->in[end] <= '9') end++;
        i64 first = s->at;
        while (first < end && s->in[first] == '0') first++;
        i64 count = end - first;
        if (count > 0xFFFF) count = 0xFFFF;
        s->pending[0] = (char)(count >> 8);
        s->pending[1] = (char)(count & 0xFF);
        s->pending_len = 2;
        s->digits_at = first;
        s->digits_end = end;
        s->at = end;
        return '0';
    }
    if (b < 0x80) {
        s->at++;
        return b >= 'A' && b <= 'Z' ? b + 0x20 : b;
    }
    u32 code;
    i32 len = utf8_next(s->in, s->n, s->at, &code);
    if (code == UTF8_INVALID) {
        for (i32 k = 0; k < len; k++) s->pending[k] = s->in[s->at + k];
        s->pending_len = len;
    } else {
        s->pending_len = utf8_encode(unicode_simple_case(code, UNICODE_FOLD), s->pending);
    }
    s->at += len;
    return (u8)s->pending[s->pending_at++];
}

// The key is the stream written out, so the two can never disagree.
i64 utf8_natural_key(const char* in, i64 n, char* out, i64 cap) {
    Out o = {out, cap, 0, nullptr, false};
    KeyStream s = {in, n, 0, false, {0}, 0, 0, 0, 0};
    for (int b; (b = key_stream_next(&s)) >= 0;) put_byte(&o, (char)b);
    return o.len;
}

i64 utf8_natural_key_part(const char* in, i64 n, i64 from, char* out, i64 cap) {
    KeyStream s = {in, n, 0, false, {0}, 0, 0, 0, 0};
    for (i64 k = 0; k < from; k++)
        if (key_stream_next(&s) < 0) return 0;
    i64 len = 0;
    for (int b; len < cap && (b = key_stream_next(&s)) >= 0;) out[len++] = (char)b;
    return len;
}

int utf8_natural_compare(const char* a, i64 na, const char* b, i64 nb) {
    KeyStream x = {a, na, 0, false, {0}, 0, 0, 0, 0};
    KeyStream y = {b, nb, 0, false, {0}, 0, 0, 0, 0};
    for (;;) {
        int p = key_stream_next(&x), q = key_stream_next(&y);
        if (p != q) return p < q ? -1 : 1;
        if (p < 0) return 0;
    }
}
