// template.cpp - parsing and filling the fill template (template.h has the
// language). A parsed template is a list of tokens over one buffer of text;
// filling walks the tokens once and appends, applying the case escapes to
// everything that follows them, literal text and values alike.
#include "rename/template.h"

#include <string.h>

#include "base/names.h"
#include "base/utf8.h"
#include "rename/format.h"
#include "rename/transforms.h"

// Zeroing the struct after the release leaves an empty template, so a second call frees no block
// twice. template_parse calls this before anything else, so a Template must be zeroed once before
// its first parse: random bytes would be freed as pointers.
void template_free(Template* t) {
    strbuf_free(&t->text);
    if (t->tokens) os_free(t->tokens);
    memset(t, 0, sizeof *t);
}

// Returns false so that a parser can leave with `return fail(...)`. The format has to contain one
// %.*s, which takes what_len and then what, and thus quotes a piece of the source that has no
// terminating zero. `at` counts bytes from the start of the whole source, not of the field being
// read.
static bool fail(Template* t, i64 at, const char* format, const char* what, i32 what_len) {
    t->error_offset = (i32)at;
    t->error_len = format_bounded(t->error, (i32)sizeof t->error, format, what_len, what);
    return false;
}

static bool push_token(Template* t, TemplateToken token) {
    // Capacity goes 16, 32, 64 and so on. The fields of t change only after the larger block is
    // there, so a failed growth leaves the tokens so far in place for template_free.
    if (t->count == t->capacity) {
        i32 capacity = t->capacity ? t->capacity * 2 : 16;
        void* grown = t->tokens ? os_realloc(t->tokens, (u32)capacity * (u32)sizeof(TemplateToken))
                                : os_alloc((u32)capacity * (u32)sizeof(TemplateToken));
        if (!grown) return false;
        t->tokens = (TemplateToken*)grown;
        t->capacity = capacity;
    }
    t->tokens[t->count++] = token;
    return true;
}

static TemplateToken token_of(u8 kind) {
    TemplateToken token;
    // Token kinds start at 1, so a zeroed token has no kind yet; parse_field uses that to notice
    // an unknown word.
    memset(&token, 0, sizeof token);
    token.kind = kind;
    return token;
}

// Appends bytes to the template's text and returns where they start.
static i32 keep_text(Template* t, const char* bytes, i64 n) {
    // Tokens hold offsets and not pointers, because a later append may move the buffer.
    const i32 at = (i32)t->text.len;
    strbuf_append(&t->text, n, bytes);
    return at;
}

// One byte of literal text: joins the literal token before it when there is one.
static bool push_literal(Template* t, char c) {
    if (t->count > 0) {
        TemplateToken* last = &t->tokens[t->count - 1];
        // A run can grow only while its bytes are the last ones in the buffer. "a\{b" gives one
        // token "a{b", while in "a$1b" the group token stands between, so "b" starts a token of
        // its own. One token per run also lets write_text map its case with the whole run as
        // context.
        if (last->kind == TOKEN_TEXT && last->text_start + last->text_len == (i32)t->text.len) {
            keep_text(t, &c, 1);
            last->text_len++;
            return true;
        }
    }
    TemplateToken token = token_of(TOKEN_TEXT);
    token.text_start = keep_text(t, &c, 1);
    token.text_len = 1;
    return push_token(t, token);
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }
static bool is_name_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A whole number of at most 9 digits with an optional '-': a start plus a
// step times any count of selections stays far inside 64 bits.
static bool parse_number(Str s, i64* out) {
    // Ten bytes are a '-' and nine digits; ten digits without a sign get past this test and are
    // refused by the one below. *out is written only on success, so a default in it survives a
    // refusal.
    if (s.len <= 0 || s.len > 10) return false;
    i64 i = 0, v = 0;
    bool negative = s.data[0] == '-';
    if (negative) i++;
    // A lone '-' ends here, as no digit follows it.
    if (i == s.len || s.len - i > 9) return false;
    for (; i < s.len; i++) {
        if (!is_digit(s.data[i])) return false;
        v = v * 10 + (s.data[i] - '0');
    }
    *out = negative ? -v : v;
    return true;
}

static bool str_is(Str s, const char* word) {
    // The length is compared first, so memcmp reads no further than either text reaches.
    return (i64)strlen(word) == s.len && memcmp(s.data, word, (size_t)s.len) == 0;
}

// Checks a date format: every % is followed by one of the known letters.
static bool check_format(Template* t, Str format, i64 at) {
    for (i64 i = 0; i < format.len; i++) {
        if (format.data[i] != '%') continue;
        if (i + 1 >= format.len) return fail(t, at + i, "%.*s at the end of a date format", "%", 1);
        switch (format.data[i + 1]) {
        case 'Y':
        case 'y':
        case 'm':
        case 'd':
        case 'H':
        case 'M':
        case 'S':
        case 'j':
        case '%':
            // Steps over the letter too, so that "%%Y" is read as an escaped percent and a plain
            // Y, not as a second field.
            i++;
            break;
        default:
            return fail(t, at + i, "Unknown date field %.*s (use %%Y %%y %%m %%d %%H %%M %%S %%j %%%%)",
                        format.data + i, 2);
        }
    }
    return true;
}

// Up to `most` numbers after ':' each, from s (which starts at a ':' or is empty).
static bool parse_fields(Template* t, Str s, i64 at, i64* values, i32 most, Str whole) {
    // The caller fills values with the defaults, and an empty field leaves its default alone:
    // ":10::3" sets start 10 and width 3 and keeps the step. A single ':' changes nothing, so {n:}
    // equals {n}.
    i32 n = 0;
    i64 i = 0;
    while (i < s.len) {
        // The check on n comes before any write to values[n], which keeps a field too many from
        // writing past the caller's array.
        if (s.data[i] != ':' || n == most)
            return fail(t, at + i, "Cannot read {%.*s}: {n:START:STEP:WIDTH}, {i:START:WIDTH}", whole.data,
                        (i32)whole.len);
        i64 j = i + 1;
        while (j < s.len && s.data[j] != ':') j++;
        if (j > i + 1 && !parse_number(Str{j - i - 1, s.data + i + 1}, &values[n]))
            return fail(t, at + i + 1, "Not a whole number of up to 9 digits in {%.*s}", whole.data, (i32)whole.len);
        n++;
        i = j;
    }
    return true;
}

// The inside of {...}, starting at source byte `at`.
static bool parse_field(Template* t, Str s, i64 at) {
    // Without a colon, head is the whole field and rest is empty. Only the first colon splits, so
    // a date format may contain more of them, as in {mtime:%H:%M}.
    i64 colon = 0;
    while (colon < s.len && s.data[colon] != ':') colon++;
    const Str head = {colon, s.data};
    const Str rest = {s.len - colon, s.data + colon};
    TemplateToken token = token_of(0);
    // The byte after the 'n' has to be looked at, or {name} would be taken for a counter.
    if (s.len > 0 && s.data[0] == 'n' && (s.len == 1 || s.data[1] == ':' || s.data[1] == '/')) {
        token.kind = TOKEN_COUNTER;
        i64 skip = 1;
        if (s.len > 1 && s.data[1] == '/') {
            token.flags |= TOKEN_PER_FOLDER;
            // The fields begin after the slash. {n/:10:5:3} hands ":10:5:3" on, which gives start
            // 10, step 5, width 3; in {n/x} the 'x' is not a colon and parse_fields refuses it.
            skip = 2;
        }
        // Defaults for start, step and width: a plain {n} counts 1, 2, 3 without padding.
        i64 values[3] = {1, 1, 1};
        if (!parse_fields(t, Str{s.len - skip, s.data + skip}, at + skip, values, 3, s)) return false;
        token.start = values[0];
        token.step = values[1];
        token.width = (i32)values[2];
        t->uses |= (token.flags & TOKEN_PER_FOLDER) ? TEMPLATE_USES_FOLDER_COUNTER : TEMPLATE_USES_COUNTER;
    } else if (str_is(head, "i")) {
        token.kind = TOKEN_INDEX;
        // The index takes two fields, so here the second value is the width and the third is not
        // used.
        i64 values[3] = {0, 1, 0};
        if (!parse_fields(t, rest, at + colon, values, 2, s)) return false;
        token.start = values[0];
        token.width = (i32)values[1];
    } else if (str_is(head, "mtime") || str_is(head, "exif.date")) {
        const bool exif = str_is(head, "exif.date");
        token.kind = exif ? TOKEN_EXIF_DATE : TOKEN_MTIME;
        // The format without its colon; {mtime} alone gets year, month and day. A colon with
        // nothing after it is refused on the next line, not given the default.
        Str format = rest.len > 1 ? Str{rest.len - 1, rest.data + 1} : Str{8, "%Y-%m-%d"};
        if (rest.len == 1) return fail(t, at + colon, "An empty date format in {%.*s}", s.data, (i32)s.len);
        if (!check_format(t, format, at + colon + 1)) return false;
        token.text_start = keep_text(t, format.data, format.len);
        token.text_len = (i32)format.len;
        t->uses |= exif ? TEMPLATE_USES_EXIF : TEMPLATE_USES_FILE_STAT;
    } else {
        // These words take no fields: they are compared with the whole inside of the braces, so
        // {size:3} is an unknown field.
        static const struct {
            const char* word;
            u8 kind, uses;
        } plain[] = {
            {"name", TOKEN_NAME, 0},
            {"ext", TOKEN_EXT, 0},
            {"old", TOKEN_OLD, 0},
            {"folder", TOKEN_FOLDER, 0},
            {"size", TOKEN_SIZE, TEMPLATE_USES_FILE_STAT},
            {"exif.model", TOKEN_EXIF_MODEL, TEMPLATE_USES_EXIF},
        };
        for (const auto& p : plain)
            if (str_is(s, p.word)) {
                token.kind = p.kind;
                t->uses |= p.uses;
            }
        if (!token.kind) return fail(t, at, "Unknown field {%.*s} (\\{ for a brace)", s.data, (i32)s.len);
    }
    // Counters and indexes pass their width through here, and the upper limit keeps a padded
    // number within the 48-byte buffer of write_number.
    if (token.width < 0 || token.width > TEMPLATE_WIDTH_LIMIT)
        return fail(t, at, "A width from 0 to 32 in {%.*s}", s.data, (i32)s.len);
    return push_token(t, token);
}

bool template_parse(Str source, Template* t) {
    // Frees the old text and tokens before source is read, so source must not point into the
    // template's own buffer.
    template_free(t);
    // Reserves room for the whole source at once and then sets the length back to 0; what is kept
    // of the source is copied in piece by piece.
    t->text = strbuf_from_bytes(source.len + 16, nullptr);
    t->text.len = 0;
    if (t->text.data) t->text.data[0] = 0;
    const char* s = source.data;
    const i64 n = source.len;
    for (i64 i = 0; i < n; i++) {
        const char c = s[i];
        if (c == '\\') {
            if (i + 1 >= n) return fail(t, i, "A %.*s at the end (\\\\ for the character)", "\\", 1);
            // From here on i stands on the character after the backslash, which is why the unknown
            // escape below reports i - 1.
            const char d = s[++i];
            u8 code = 0;
            switch (d) {
            case 'U':
                code = TEMPLATE_CASE_UPPER;
                break;
            case 'L':
                code = TEMPLATE_CASE_LOWER;
                break;
            case 'E':
                code = TEMPLATE_CASE_END;
                break;
            case 'u':
                code = TEMPLATE_CASE_UPPER_NEXT;
                break;
            case 'l':
                code = TEMPLATE_CASE_LOWER_NEXT;
                break;
            case '\\':
            case '$':
            case '{':
            case '}':
                if (!push_literal(t, d)) return fail(t, i, "%.*s", "no memory", 9);
                // Continues the loop over the source, not the switch: an escaped character is
                // literal text and must not reach the case token below.
                continue;
            default: {
                u32 code;
                // Takes the whole character, so that the message does not cut a multi-byte one in
                // half.
                const i32 len = utf8_next(s, n, i, &code);
                return fail(t, i - 1, "Unknown escape \\%.*s (\\U \\L \\E \\u \\l \\\\ \\$ \\{ \\})", s + i, len);
            }
            }
            TemplateToken token = token_of(TOKEN_CASE);
            token.number = code;
            if (!push_token(t, token)) return fail(t, i, "%.*s", "no memory", 9);
        } else if (c == '$') {
            TemplateToken token = token_of(TOKEN_GROUP);
            if (i + 1 < n && is_digit(s[i + 1])) {
                i64 j = i + 1;
                token.number = s[j] - '0';
                // Takes at most two digits: $123 is group 12 followed by a literal 3. With braces,
                // ${1}2 is group 1 and a literal 2.
                if (j + 1 < n && is_digit(s[j + 1])) token.number = token.number * 10 + (s[++j] - '0');
                i = j;
            } else if (i + 1 < n && s[i + 1] == '{') {
                i64 j = i + 2;
                while (j < n && s[j] != '}') j++;
                if (j >= n) return fail(t, i, "A %.*s without its } (\\$ for a dollar)", "${", 2);
                Str inside = {j - i - 2, s + i + 2};
                i64 number = 0;
                // One or two digits make a number. Three or more fail here and also fail as a
                // name, since a name cannot start with a digit, so ${123} is an error and not a
                // group called "123".
                bool digits = inside.len > 0 && inside.len <= 2;
                for (i64 k = 0; k < inside.len; k++) digits = digits && is_digit(inside.data[k]);
                if (digits && parse_number(inside, &number)) {
                    token.number = (i32)number;
                } else {
                    bool name = inside.len > 0 && !is_digit(inside.data[0]);
                    for (i64 k = 0; k < inside.len; k++) name = name && is_name_char(inside.data[k]);
                    if (!name) return fail(t, i, "Not a group: ${%.*s}", inside.data, (i32)inside.len);
                    // The number of a named group depends on the pattern, so only the name is kept
                    // here and template_fill looks it up.
                    token.number = -1;
                    token.text_start = keep_text(t, inside.data, inside.len);
                    token.text_len = (i32)inside.len;
                }
                // i stays on the last byte used; the loop's own i++ moves past it.
                i = j;
            } else {
                return fail(t, i, "A %.*s needs a group: $1, ${name} (\\$ for a dollar)", "$", 1);
            }
            t->uses |= TEMPLATE_USES_GROUPS;
            if (!push_token(t, token)) return fail(t, i, "%.*s", "no memory", 9);
        } else if (c == '{') {
            // Stops at a second '{' as well, so in "{a{n}" the first brace is reported instead of
            // a field called "a{n".
            i64 j = i + 1;
            while (j < n && s[j] != '}' && s[j] != '{') j++;
            if (j >= n || s[j] != '}') return fail(t, i, "A %.*s without its } (\\{ for a brace)", "{", 1);
            if (!parse_field(t, Str{j - i - 1, s + i + 1}, i + 1)) return false;
            i = j;
        } else {
            // A '}' that closes nothing also arrives here and is plain text, so \} is allowed but
            // not required.
            if (!push_literal(t, c)) return fail(t, i, "%.*s", "no memory", 9);
        }
    }
    if (!t->text.data && source.len > 0) return fail(t, 0, "%.*s", "no memory", 9);
    return true;
}

// ---------------------------------------------------------------------------
// Filling

void template_case(Str text, u8 upper, StrBuf* out) {
    // The case buttons' own mappings (full ones: "ß" upper-cases to "SS").
    text_append_mapped(out, text, upper ? TEXT_UPPER : TEXT_LOWER);
}

// Bytes no name may hold become '_' (a control byte goes): a value from a
// file (a camera model "A/B") cannot make a path of a name.

struct Writer {
    // Belongs to the caller and is only appended to; what it held before the fill stays in front.
    StrBuf* out;
    u8 mode;         // 0, TEMPLATE_CASE_UPPER or TEMPLATE_CASE_LOWER
    u8 next;         // 0, TEMPLATE_CASE_UPPER_NEXT or TEMPLATE_CASE_LOWER_NEXT
    StrBuf scratch;  // a value made safe, before its case is mapped
};

// Appends a text with what no name may hold made safe, then its case mapped
// as the escapes ask: a run under \U or \L is mapped whole, so a word keeps
// its context (a final sigma stays final).
static void write_text(Writer* w, Str text) {
    StrBuf* clean = &w->scratch;
    // The scratch buffer is reused by every write of one fill, so its content is gone at the next
    // call.
    strbuf_clear(clean);
    for (i64 i = 0; i < text.len;) {
        u32 code;
        const i32 step = utf8_next(text.data, text.len, i, &code);
        const u8 c = (u8)text.data[i];
        // Only single-byte steps are tested: a longer character is copied whole, so its bytes are
        // not mistaken for control bytes or refused ones.
        if (step == 1 && (c < 32 || c == 127)) {
            i++;
            continue;
        }
        if (step == 1 && name_char_refused(c)) strbuf_append(clean, 1, "_");
        else strbuf_append(clean, step, text.data + i);
        i += step;
    }
    Str rest = str_of(*clean);
    if (rest.len <= 0 || !rest.data) return;
    if (w->next) {
        u32 code;
        const i32 first = utf8_next(rest.data, rest.len, 0, &code);
        template_case(Str{first, rest.data}, w->next == TEMPLATE_CASE_UPPER_NEXT, w->out);
        w->next = 0;
        rest = Str{rest.len - first, rest.data + first};
    }
    if (rest.len <= 0) return;
    if (w->mode) template_case(rest, w->mode == TEMPLATE_CASE_UPPER, w->out);
    else strbuf_append(w->out, rest.len, rest.data);
}

static void write_number(Writer* w, i64 v, i32 width) {
    char buf[48];
    i32 n = format_bounded(buf, (i32)sizeof buf, "%0*lld", width, (long long)v);
    write_text(w, Str{n, buf});
}

static void write_date(Writer* w, Str format, const CivilTime* t) {
    // Days before each month in a year that is not a leap year; the leap day is added where %j is
    // filled.
    static const u16 month_start[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (i64 i = 0; i < format.len; i++) {
        if (format.data[i] != '%' || i + 1 >= format.len) {
            write_text(w, Str{1, format.data + i});
            continue;
        }
        switch (format.data[++i]) {
        case 'Y':
            write_number(w, t->year, 4);
            break;
        case 'y':
            // The remainder of a negative year is negative, so 100 is added and the remainder
            // taken again: 2024 gives 24, -5 gives 95.
            write_number(w, ((t->year % 100) + 100) % 100, 2);
            break;
        case 'm':
            write_number(w, t->month, 2);
            break;
        case 'd':
            write_number(w, t->day, 2);
            break;
        case 'H':
            write_number(w, t->hour, 2);
            break;
        case 'M':
            write_number(w, t->minute, 2);
            break;
        case 'S':
            write_number(w, t->second, 2);
            break;
        case 'j': {
            const bool leap = (t->year % 4 == 0 && t->year % 100 != 0) || t->year % 400 == 0;
            // A month outside 1 to 12 counts as January, which keeps the index inside the table.
            const i32 m = t->month >= 1 && t->month <= 12 ? t->month - 1 : 0;
            // The leap day counts from March on (m >= 2). 1 March is 59 + 1 = 60 in 2023, written
            // "060", and 61 in 2024.
            write_number(w, month_start[m] + t->day + (leap && m >= 2 ? 1 : 0), 3);
            break;
        }
        // check_format lets only the listed letters through, so the one that arrives here is %%.
        default:
            write_text(w, Str{1, "%"});
            break;
        }
    }
}

static Str slice(Str s, i64 lo, i64 hi) {
    // Offsets that do not fit the text give an empty result instead of a read outside it. The
    // result is a view into s, not a copy.
    if (lo < 0 || hi < lo || hi > s.len) return Str{0, ""};
    return Str{hi - lo, s.data + lo};
}

u8 template_fill(const Template* t, const TemplateValues* v, StrBuf* out) {
    // Each fill starts with no case in force, so a \U left open for one selection does not reach
    // the next.
    Writer w = {out, 0, 0, {0, nullptr, 0}};
    u8 missing = 0;
    const Str subject = v->subject;
    // Where the dot stands, or the length when there is no extension: "photo.jpg" gives 5, so
    // {name} is "photo" and {ext} is "jpg".
    const i64 stem_end = name_extension_start(subject);
    for (i32 k = 0; k < t->count; k++) {
        const TemplateToken& token = t->tokens[k];
        // The token's own bytes: literal text, a group name or a date format. It is empty for
        // kinds that keep no text.
        const Str own = {token.text_len, t->text.data + token.text_start};
        switch (token.kind) {
        case TOKEN_TEXT:
            write_text(&w, own);
            break;
        case TOKEN_CASE:
            if (token.number == TEMPLATE_CASE_END) w.mode = 0, w.next = 0;
            else if (token.number == TEMPLATE_CASE_UPPER || token.number == TEMPLATE_CASE_LOWER)
                w.mode = (u8)token.number;
            else w.next = (u8)token.number;
            break;
        case TOKEN_GROUP: {
            i32 number = token.number;
            // Without a lookup function a named group is -1, which none of the tests below accepts
            // as a group.
            if (number < 0) number = v->group_by_name ? v->group_by_name(own) : -1;
            const Selection s = v->selection;
            // A selection made backwards has its caret before its anchor, so the two are put in
            // order first.
            const i64 lo = s.anchor < s.caret ? s.anchor : s.caret, hi = s.anchor < s.caret ? s.caret : s.anchor;
            if (number == 0 && !v->groups) {
                write_text(&w, slice(subject, lo, hi));
            } else if (v->groups && number >= 0 && number < v->group_count && v->groups[2 * number] >= 0) {
                // Groups are pairs of offsets into subject: group 2 is at entries 4 and 5. With a
                // match, $0 comes from pair 0 and not from the selection. A start of -1 fails the
                // test above and ends up writing nothing and setting no bit.
                write_text(&w, slice(subject, v->groups[2 * number], v->groups[2 * number + 1]));
            } else if (!v->groups) {
                missing |= TEMPLATE_MISSING_MATCH;  // only $0 without a match of its own
            } else if (!(number >= 0 && number < v->group_count)) {
                missing |= TEMPLATE_MISSING_GROUP;  // no such group (an unset one is simply empty)
            }
            break;
        }
        case TOKEN_COUNTER: {
            const i64 ordinal = (token.flags & TOKEN_PER_FOLDER) ? v->folder_ordinal : v->ordinal;
            // Ordinals start at 0, so the first selection gets the start itself: {n:10:5} gives
            // 10, 15, 20.
            write_number(&w, token.start + token.step * ordinal, token.width);
            break;
        }
        case TOKEN_INDEX:
            write_number(&w, token.start + v->row_index, token.width);
            break;
        case TOKEN_NAME:
            write_text(&w, slice(subject, 0, stem_end));
            break;
        case TOKEN_EXT:
            write_text(&w, stem_end < subject.len ? slice(subject, stem_end + 1, subject.len) : Str{0, ""});
            break;
        case TOKEN_OLD:
            write_text(&w, v->old_name);
            break;
        case TOKEN_FOLDER:
            write_text(&w, v->folder);
            break;
        case TOKEN_MTIME:
        case TOKEN_SIZE:
            // Size and modification time come from the same look at the file, so one flag covers
            // both. A missing value sets its bit and the fill goes on, leaving a gap in the text.
            if (!v->file || !v->file->has_stat) {
                missing |= TEMPLATE_MISSING_FILE;
            } else if (token.kind == TOKEN_SIZE) {
                write_number(&w, v->file->size, 0);
            } else {
                write_date(&w, own, &v->file->mtime);
            }
            break;
        case TOKEN_EXIF_DATE:
            if (v->file && v->file->has_exif_date) write_date(&w, own, &v->file->exif_date);
            else missing |= v->file && v->file->known ? TEMPLATE_MISSING_EXIF_DATE : TEMPLATE_MISSING_FILE;
            break;
        case TOKEN_EXIF_MODEL:
            if (v->file && v->file->has_model) write_text(&w, Str{v->file->model_len, v->file->model});
            else missing |= v->file && v->file->known ? TEMPLATE_MISSING_EXIF_MODEL : TEMPLATE_MISSING_FILE;
            break;
        default:
            break;
        }
    }
    // The loop has no return of its own, so this is reached on every path; leaving earlier would
    // leak the scratch buffer.
    strbuf_free(&w.scratch);
    return missing;
}
