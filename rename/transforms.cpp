// transforms.cpp - edits that act on the selections of every row at once.
//
// A row takes part when its selection list is not empty. The case buttons
// map the selected text by Unicode's full mappings (base/unicode.h), which
// may change its length, and keep every selection on its text; numbering and
// the text field go through entry_replace_selections, which keeps every other
// selection on the characters it covered.
#include "rename/transforms.h"

#include <string.h>

#include "base/geometry.h"
#include "base/names.h"
#include "base/unicode.h"
#include "rename/validate.h"

u8 lock_extensions = 1;

static i32 sel_min(Selection s) { return s.anchor < s.caret ? s.anchor : s.caret; }
static i32 sel_max(Selection s) { return s.anchor < s.caret ? s.caret : s.anchor; }

i32 extension_limit(const StrBuf* name) { return (i32)name_extension_start(str_of(*name)); }

i32 edit_limit(const StrBuf* name) { return lock_extensions ? extension_limit(name) : (i32)name->len; }

// Linear in the name and the selections: the selected bytes are squeezed out
// from left to right, then the text goes in from right to left.
void entry_replace_selections(FileEntry* entry, i64 n, const char* text) {
    StrBuf* name = &entry->new_name;
    SelectionList* list = &entry->selections;
    if (list->count == 0) return;
    if (!text || n < 0) n = 0;
    // Selections of an unnormalized list can point past a name that an earlier
    // step shortened, or before its start; clip them to the name so that a
    // caret below 0 inserts at the front. Overlapping selections (grown while
    // Shift is held) edit their union.
    const i32 len = (i32)name->len;
    for (i32 i = 0; i < list->count; i++) {
        Selection* s = &list->items[i];
        s->anchor = clamp_i32(s->anchor, 0, len);
        s->caret = clamp_i32(s->caret, 0, len);
    }
    selections_normalize(entry);
    const i32 count = list->count;
    // A list that could not be sorted (no memory) is left unedited.
    for (i32 i = 1; i < count; i++)
        if (sel_max(list->items[i - 1]) >= sel_min(list->items[i])) return;
    bool changes = n > 0;  // carets only and no text: nothing to write
    for (i32 i = 0; i < count && !changes; i++) changes = list->items[i].anchor != list->items[i].caret;
    // The squeeze below writes in place; the text typed at every caret goes in after it.
    if (!changes || !name->data || !strbuf_unshare(name, n * count)) return;

    // Squeeze out the selected bytes; each selection becomes a caret at its start.
    i64 write = sel_min(list->items[0]);
    for (i32 i = 0; i < count; i++) {
        Selection s = list->items[i];
        i64 hi = sel_max(s);
        i64 next = i + 1 < count ? sel_min(list->items[i + 1]) : name->len;
        i64 at = write;
        memmove(name->data + write, name->data + hi, (size_t)(next - hi));
        write += next - hi;
        list->items[i].anchor = list->items[i].caret = (i32)at;
    }
    name->len = write;
    name->data[name->len] = 0;

    // Room for the text at every caret, grown by the usual rule; without it
    // the selections stay deleted and nothing is inserted.
    if (n > 0) {
        i64 old_len = name->len;
        strbuf_append(name, n * count, nullptr);
        if (name->len != old_len + n * count) n = 0;
        name->len = old_len;
    }
    if (n > 0) {
        i64 end = name->len;
        for (i32 i = count - 1; i >= 0; i--) {
            i64 at = list->items[i].caret;
            i64 shift = n * (i + 1);
            memmove(name->data + at + shift, name->data + at, (size_t)(end - at));
            memcpy(name->data + at + shift - n, text, (size_t)n);
            end = at;
            list->items[i].anchor = list->items[i].caret = (i32)(at + shift);
        }
        name->len += n * count;
    }
    name->data[name->len] = 0;
}

bool is_word_separator(u8 c) { return unicode_word_separator(c); }

enum { CASE_LOWER, CASE_UPPER, CASE_TITLE };

// Room on the stack for the usual name; longer ones get a block of their own.
enum { CASE_STACK_BYTES = 1024 };

static i64 map_case(int mode, const char* in, i64 n, char* out, i64 cap, i32* offsets) {
    switch (mode) {
    case CASE_LOWER:
        return utf8_case(in, n, UNICODE_LOWER, out, cap, offsets);
    case CASE_UPPER:
        return utf8_case(in, n, UNICODE_UPPER, out, cap, offsets);
    default:
        return utf8_title_case(in, n, out, cap, offsets);
    }
}

// The row's selected text, or with carets only its whole name (its stem
// while the extensions are locked), through the mapping. Every selection and
// caret keeps its place on the text: a position moves with the character it
// stands before (inside a mapped character, with its start).
static void transform_row_case(FileEntry* entry, int mode) {
    StrBuf* name = &entry->new_name;
    SelectionList* list = &entry->selections;
    if (list->count == 0 || !name->data) return;
    const i32 len = (i32)name->len;
    for (i32 i = 0; i < list->count; i++) {
        list->items[i].anchor = clamp_i32(list->items[i].anchor, 0, len);
        list->items[i].caret = clamp_i32(list->items[i].caret, 0, len);
    }
    selections_normalize(entry);
    for (i32 i = 1; i < list->count; i++)
        if (sel_max(list->items[i - 1]) >= sel_min(list->items[i]) &&
            sel_min(list->items[i]) != sel_max(list->items[i]))
            return;  // a list that could not be sorted is left alone
    bool any_range = false;
    for (i32 i = 0; i < list->count; i++) any_range |= list->items[i].anchor != list->items[i].caret;

    const i64 cap = (i64)UNICODE_GROWTH * len + 1;
    char stack_out[UNICODE_GROWTH * CASE_STACK_BYTES + 1];
    i32 stack_pos[CASE_STACK_BYTES + 1];
    char* out = stack_out;
    i32* pos = stack_pos;
    if (len > CASE_STACK_BYTES) {
        out = (char*)os_alloc((u32)cap);
        pos = (i32*)os_alloc((u32)(len + 1) * 4u);
        if (!out || !pos) {
            if (out) os_free(out);
            if (pos) os_free(pos);
            return;
        }
    }
    // pos[i]: where byte position i of the old name lands in the new one.
    i64 written = 0;
    auto copy_to = [&](i64 from, i64 to) {
        for (i64 k = from; k < to; k++) {
            pos[k] = (i32)written;
            out[written++] = name->data[k];
        }
    };
    auto map_range = [&](i64 lo, i64 hi) {
        for (i64 k = lo; k <= hi; k++) pos[k] = -1;
        i64 n = map_case(mode, name->data + lo, hi - lo, out + written, cap - written, pos + lo);
        // The offsets are the range's own: shift them, and give bytes inside
        // a character the position of its start.
        i32 last = (i32)written;
        for (i64 k = lo; k < hi; k++) {
            if (pos[k] >= 0) last = pos[k] + (i32)written;
            pos[k] = last;
        }
        written += n;
    };
    i64 at = 0;
    if (any_range) {
        for (i32 i = 0; i < list->count; i++) {
            Selection s = list->items[i];
            if (s.anchor == s.caret) continue;
            copy_to(at, sel_min(s));
            map_range(sel_min(s), sel_max(s));
            at = sel_max(s);
        }
    } else {
        const i32 limit = edit_limit(name);
        map_range(0, limit);
        at = limit;
    }
    copy_to(at, len);
    pos[len] = (i32)written;
    bool changed = written != len || memcmp(out, name->data, (size_t)len) != 0;
    if (changed && !strbuf_unshare(name)) {
        changed = false;  // no block of its own to write in: the row stays as it was
        written = -1;
    }
    if (changed && written > name->cap) {
        // Room first: without it the row stays as it was.
        strbuf_append(name, written - len, nullptr);
        if (name->len != written) {
            name->len = len;
            name->data[len] = 0;
            changed = false;
            written = -1;
        }
    }
    if (changed) {
        memcpy(name->data, out, (size_t)written);
        name->len = written;
        name->data[written] = 0;
    }
    if (written >= 0) {
        for (i32 i = 0; i < list->count; i++) {
            Selection* s = &list->items[i];
            const i32 lo = sel_min(*s), hi = sel_max(*s);
            const i32 new_lo = pos[lo], new_hi = pos[hi];
            if (s->anchor <= s->caret) *s = Selection{new_lo, new_hi};
            else *s = Selection{new_hi, new_lo};
        }
    }
    if (out != stack_out) os_free(out);
    if (pos != stack_pos) os_free(pos);
}

// A long list is mapped on the worker threads, in pieces of rows: each row
// is its own.
static const i32 CASE_PIECE = 1024;

struct CaseJob {
    int mode;
};

static void case_piece(void* context, i32 piece) {
    const CaseJob* job = (const CaseJob*)context;
    const PieceRange rows = os_piece_range(piece, entry_list.count, CASE_PIECE);
    for (i32 e = rows.begin; e < rows.end; e++) transform_row_case(&entry_list.items[e], job->mode);
}

static void transform_case(int mode) {
    CaseJob job = {mode};
    os_parallel_run(os_piece_count(entry_list.count, CASE_PIECE), case_piece, &job);
}

void transform_lowercase() { transform_case(CASE_LOWER); }
void transform_uppercase() { transform_case(CASE_UPPER); }
void transform_titlecase() { transform_case(CASE_TITLE); }

static i32 decimal_digits(i64 v) {
    i32 digits = 1;
    while (v >= 10) {
        v /= 10;
        digits++;
    }
    return digits;
}

void insert_numbers(u8 incremental, i32 base) {
    i32 selected_rows = 0;
    for (i32 e = 0; e < entry_list.count; e++)
        if (entry_list.items[e].selections.count != 0) selected_rows++;
    i64 largest = base == 0 ? selected_rows - 1 : selected_rows;
    i32 width = largest > 0 ? decimal_digits(largest) : 1;

    i64 counter = base;
    i64 position = -1;  // the row's place among the shown rows: its index in the view
    for (i32 e = 0; e < entry_list.count; e++) {
        FileEntry* entry = &entry_list.items[e];
        if (!entry_hidden(*entry)) position++;
        if (entry->selections.count == 0) continue;
        i64 number = incremental ? counter++ : position + base;
        i32 digits = decimal_digits(number);
        if (digits < width) digits = width;  // wider numbers are written in full
        char text[24];
        i64 v = number;
        for (i32 k = digits - 1; k >= 0; k--) {
            text[k] = (char)('0' + v % 10);
            v /= 10;
        }
        entry_replace_selections(entry, digits, text);
    }
}

void toggle_lock_extensions() {
    lock_extensions = !lock_extensions;
    if (lock_extensions) {
        for (i32 e = 0; e < entry_list.count; e++) {
            FileEntry* entry = &entry_list.items[e];
            i32 limit = extension_limit(&entry->new_name);
            for (i32 i = 0; i < entry->selections.count; i++) {
                Selection* s = &entry->selections.items[i];
                if (s->anchor > limit) s->anchor = limit;
                if (s->caret > limit) s->caret = limit;
            }
            if (entry->selections.count > 0) selections_normalize(entry);
        }
    }
}

// Selecting in a long list runs in pieces of rows on the worker threads:
// the names and selections of the rows lie scattered over the heap.
static const i32 SELECT_PIECE = 4096;

static void extension_piece(void*, i32 piece) {
    const PieceRange rows = os_piece_range(piece, entry_list.count, SELECT_PIECE);
    for (i32 e = rows.begin; e < rows.end; e++) {
        FileEntry* entry = &entry_list.items[e];
        if (entry_hidden(*entry)) continue;
        i32 len = (i32)entry->new_name.len;
        i32 dot = extension_limit(&entry->new_name);
        Selection s = {dot < len ? dot + 1 : len, len};
        entry->selections.count = 0;
        entry_add_selection(entry, s);
    }
}

bool select_extensions() {
    if (lock_extensions) return false;
    os_parallel_run(os_piece_count(entry_list.count, SELECT_PIECE), extension_piece, nullptr);
    return true;
}

struct Occurrences {
    Str text;
    u8 add;
};

static void occurrence_piece(void* context, i32 piece) {
    const Occurrences* job = (const Occurrences*)context;
    const Str text = job->text;
    const PieceRange rows = os_piece_range(piece, entry_list.count, SELECT_PIECE);
    for (i32 e = rows.begin; e < rows.end; e++) {
        FileEntry* entry = &entry_list.items[e];
        if (entry_hidden(*entry)) continue;
        if (!job->add) entry->selections.count = 0;
        const StrBuf* name = &entry->new_name;
        // With the extensions locked only matches in front of the extension
        // count, so typing over them cannot change it.
        const i64 reach = edit_limit(name);
        // Matches do not overlap: the next try starts after a match.
        for (i64 p = 0; p + text.len <= reach;) {
            const char* at = (const char*)memchr(name->data + p, text.data[0], (size_t)(reach - text.len - p + 1));
            if (!at) break;
            p = at - name->data;
            if (memcmp(at, text.data, (size_t)text.len) == 0) {
                Selection s = {(i32)p, (i32)(p + text.len)};
                entry_add_selection(entry, s);
                p += text.len;
            } else {
                p++;
            }
        }
        if (entry->selections.count > 0) selections_normalize(entry);
    }
}

bool select_occurrences(Str text, u8 add) {
    if (text.len <= 0) return false;
    Occurrences job = {text, add};
    os_parallel_run(os_piece_count(entry_list.count, SELECT_PIECE), occurrence_piece, &job);
    return true;
}

bool text_append_mapped(StrBuf* out, Str text, u8 kind) {
    if (text.len <= 0) return true;
    const i64 before = out->len, room = (i64)UNICODE_GROWTH * text.len;
    strbuf_append(out, room, nullptr);
    if (out->len != before + room) {
        out->len = before;
        if (out->data) out->data[before] = 0;
        return false;
    }
    char* at = out->data + before;
    i64 n = 0;
    switch (kind) {
    case TEXT_UPPER:
        n = utf8_case(text.data, text.len, UNICODE_UPPER, at, room, nullptr);
        break;
    case TEXT_LOWER:
        n = utf8_case(text.data, text.len, UNICODE_LOWER, at, room, nullptr);
        break;
    case TEXT_TITLE:
        n = utf8_title_case(text.data, text.len, at, room, nullptr);
        break;
    case TEXT_NFC:
        n = utf8_nfc(text.data, text.len, at, room);
        break;
    case TEXT_NFD:
        n = utf8_nfd(text.data, text.len, at, room);
        break;
    case TEXT_NO_ACCENTS:
        n = utf8_remove_accents(text.data, text.len, at, room);
        break;
    default:
        memcpy(at, text.data, (size_t)text.len);
        n = text.len;
    }
    if (n > room) n = room;  // cannot happen: no map grows text past UNICODE_GROWTH
    out->len = before + n;
    out->data[out->len] = 0;
    return true;
}
