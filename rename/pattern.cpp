// pattern.cpp - the plain and regex searches that make selections, and the
// table of the groups regex matches captured.
//
// PCRE2 works in UTF mode and accepts names with invalid UTF-8 (an invalid
// byte matches nothing but itself being skipped); patterns are compiled by
// the JIT where the system allows it, and every block PCRE2 takes comes from
// os_alloc. A plain search that ignores case compares the text and each name
// by Unicode's full case folding (base/unicode.h: "STRASSE" finds "Straße");
// a regex that ignores case folds as PCRE2 does, one character to one.
#include "rename/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <string.h>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rename/format.h"
#include "rename/transforms.h"

MatchTable match_table = {};

// A pathological pattern must not hold the window: each name gets this many
// steps of the matcher, then its search ends with what it found.
static const u32 MATCH_STEP_LIMIT = 1000000;

static void* pcre_alloc(PCRE2_SIZE size, void*) { return size < 0xFFFFFFF0u ? os_alloc((u32)size) : nullptr; }
static void pcre_free(void* block, void*) {
    if (block) os_free(block);
}

struct Compiled {
    pcre2_general_context* general;
    pcre2_compile_context* compile;
    pcre2_match_context* match;
    pcre2_code* code;
    pcre2_match_data* data;
};

static void compiled_free(Compiled* c) {
    if (c->data) pcre2_match_data_free(c->data);
    if (c->code) pcre2_code_free(c->code);
    if (c->match) pcre2_match_context_free(c->match);
    if (c->compile) pcre2_compile_context_free(c->compile);
    if (c->general) pcre2_general_context_free(c->general);
    memset(c, 0, sizeof *c);
}

static void set_error(SearchError* error, i32 offset, const char* text) {
    if (!error) return;
    error->offset = offset;
    error->len = format_bounded(error->text, (i32)sizeof error->text, "%s", text);
}

static bool compile(Str text, u8 options, Compiled* c, SearchError* error) {
    memset(c, 0, sizeof *c);
    c->general = pcre2_general_context_create(pcre_alloc, pcre_free, nullptr);
    if (c->general) c->compile = pcre2_compile_context_create(c->general);
    if (c->general) c->match = pcre2_match_context_create(c->general);
    if (!c->compile || !c->match) {
        set_error(error, 0, "no memory for the pattern");
        compiled_free(c);
        return false;
    }
    pcre2_set_match_limit(c->match, MATCH_STEP_LIMIT);
    u32 flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    // \w, \d and the POSIX classes take in every script's letters and digits.
    if (options & SEARCH_REGEX) flags |= PCRE2_UCP;
    else flags |= PCRE2_LITERAL;
    if (options & SEARCH_IGNORE_CASE) flags |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    c->code = pcre2_compile((PCRE2_SPTR)text.data, (PCRE2_SIZE)text.len, flags, &code, &offset, c->compile);
    if (!c->code) {
        PCRE2_UCHAR message[SEARCH_ERROR_CAPACITY];
        if (pcre2_get_error_message(code, message, sizeof message) < 0) message[0] = 0;
        if (error) {
            error->offset = (i32)offset;
            error->len = format_bounded(error->text, (i32)sizeof error->text, "Pattern error at %i: %s", (i32)offset,
                                        (const char*)message);
        }
        compiled_free(c);
        return false;
    }
    u32 captures = 0;
    pcre2_pattern_info(c->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    if (captures + 1 > MATCH_GROUP_LIMIT) {
        set_error(error, 0, "Pattern error: more than 99 groups");
        compiled_free(c);
        return false;
    }
    // Without the JIT (a system that forbids executable memory) the
    // interpreter gives the same matches, only slower.
    pcre2_jit_compile(c->code, PCRE2_JIT_COMPLETE);
    c->data = pcre2_match_data_create_from_pattern(c->code, c->general);
    if (!c->data) {
        set_error(error, 0, "no memory for the pattern");
        compiled_free(c);
        return false;
    }
    return true;
}

bool search_check_pattern(Str text, u8 options, SearchError* error) {
    if (text.len <= 0 || !(options & SEARCH_REGEX)) return true;
    Compiled c;
    if (!compile(text, options, &c, error)) return false;
    compiled_free(&c);
    return true;
}

void match_table_clear() {
    MatchTable* t = &match_table;
    if (t->row_ids) os_free(t->row_ids);
    if (t->row_first) os_free(t->row_first);
    if (t->spans) os_free(t->spans);
    if (t->names) os_free(t->names);
    *t = MatchTable{};
}

// Room for the table of `rows` rows; false (and an empty table) without memory.
static bool table_start(i32 rows, i32 groups) {
    match_table_clear();
    MatchTable* t = &match_table;
    if (rows <= 0) return false;
    t->row_ids = (i32*)os_alloc((u32)rows * 4u);
    t->row_first = (u32*)os_alloc((u32)(rows + 1) * 4u);
    if (!t->row_ids || !t->row_first) {
        match_table_clear();
        return false;
    }
    t->row_count = rows;
    t->group_count = groups;
    return true;
}

// Appends one match's spans; false when the table cannot grow (it is then cleared).
static bool table_push(const PCRE2_SIZE* ovector, u32 pairs) {
    MatchTable* t = &match_table;
    const u32 per_match = (u32)t->group_count * 2u;
    if (t->match_count == t->match_capacity) {
        u64 capacity = t->match_capacity ? (u64)t->match_capacity * 2 : 1024;
        if (capacity * per_match * 4u >= 0xFFFFFFF0u) return false;
        i32* grown = t->spans ? (i32*)os_realloc(t->spans, (u32)(capacity * per_match * 4u))
                              : (i32*)os_alloc((u32)(capacity * per_match * 4u));
        if (!grown) return false;
        t->spans = grown;
        t->match_capacity = (u32)capacity;
    }
    i32* out = t->spans + (u64)t->match_count * per_match;
    for (u32 g = 0; g < (u32)t->group_count; g++) {
        const bool set = g < pairs && ovector[2 * g] != PCRE2_UNSET;
        out[2 * g] = set ? (i32)ovector[2 * g] : -1;
        out[2 * g + 1] = set ? (i32)ovector[2 * g + 1] : -1;
    }
    t->match_count++;
    return true;
}

static void table_copy_names(const pcre2_code* code) {
    MatchTable* t = &match_table;
    u32 count = 0, size = 0;
    PCRE2_SPTR names = nullptr;
    pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &size);
    pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &names);
    if (count == 0 || size == 0 || !names) return;
    t->names = (u8*)os_alloc(count * size);
    if (!t->names) return;
    memcpy(t->names, names, (size_t)count * size);
    t->name_count = (i32)count;
    t->name_entry_size = (i32)size;
}

static void push_selection(FileEntry* entry, i32 lo, i32 hi) {
    Selection s = {lo, hi};
    entry_add_selection(entry, s);
}

// Every match in one name, in order. keep_groups: into match_table as well.
static void match_row(Compiled* c, FileEntry* entry, bool keep_groups) {
    const StrBuf* name = &entry->new_name;
    const PCRE2_SIZE length = (PCRE2_SIZE)edit_limit(name);
    PCRE2_SPTR subject = (PCRE2_SPTR)(name->data ? name->data : "");
    PCRE2_SIZE start = 0;
    u32 options = 0;
    for (;;) {
        int rc = pcre2_match(c->code, subject, length, start, options, c->data, c->match);
        if (rc == PCRE2_ERROR_NOMATCH && options != 0) {
            // No non-empty match where an empty one was: go on one character on.
            if (start >= length) break;
            u32 code;
            start += (PCRE2_SIZE)utf8_next(name->data, (i64)length, (i64)start, &code);
            options = 0;
            continue;
        }
        if (rc < 0) break;  // no more matches, or the step limit
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(c->data);
        const PCRE2_SIZE lo = ovector[0], hi = ovector[1];
        if (hi < lo) break;  // \K in a lookahead: no range to select
        push_selection(entry, (i32)lo, (i32)hi);
        if (keep_groups && !table_push(ovector, pcre2_get_ovector_count(c->data))) {
            match_table_clear();
            keep_groups = false;
        }
        // After an empty match the next one may not be empty at the same place.
        options = lo == hi ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        start = hi;
        if (start > length) break;
    }
}

// Room for n items of size bytes in *block (which grows, never shrinks).
static bool room_for(void** block, i64* capacity, i64 n, i64 size) {
    if (n <= *capacity) return true;
    const i64 bytes = n * size;
    if (bytes >= 0xFFFFFFF0ll) return false;
    void* grown = *block ? os_realloc(*block, (u32)bytes) : os_alloc((u32)bytes);
    if (!grown) return false;
    *block = grown;
    *capacity = n;
    return true;
}

// The plain search that ignores case: the text and each name (up to the
// extension while it is locked) case-folded, compared byte for byte; a match
// must start and end where characters of the name do. Matches do not overlap.
static u8 select_folded(Str text, u8 add) {
    char* needle = (char*)os_alloc((u32)(UNICODE_GROWTH * text.len + 1));
    if (!needle) return SEARCH_NOTHING;
    const i64 m = utf8_case(text.data, text.len, UNICODE_FOLD, needle, UNICODE_GROWTH * text.len, nullptr);
    void *folded = nullptr, *offsets = nullptr, *source = nullptr;
    i64 folded_cap = 0, offsets_cap = 0, source_cap = 0;
    for (i32 e = 0; e < entry_list.count; e++) {
        FileEntry* entry = &entry_list.items[e];
        if (!add) entry->selections.count = 0;
        const StrBuf* name = &entry->new_name;
        const i64 reach = edit_limit(name);
        const i64 most = UNICODE_GROWTH * reach;
        if (m <= 0 || !name->data || !room_for(&folded, &folded_cap, most + 1, 1) ||
            !room_for(&offsets, &offsets_cap, reach + 1, 4) || !room_for(&source, &source_cap, most + 1, 4))
            continue;
        i32* at = (i32*)offsets;
        i32* from = (i32*)source;  // the name's byte where a folded byte's character starts, -1 inside one
        for (i64 i = 0; i <= reach; i++) at[i] = -1;
        const i64 f = utf8_case(name->data, reach, UNICODE_FOLD, (char*)folded, most, at);
        if (f > most) continue;
        for (i64 k = 0; k <= f; k++) from[k] = -1;
        for (i64 i = reach; i >= 0; i--)  // the first character wins where several fold to nothing
            if (at[i] >= 0 && at[i] <= f) from[at[i]] = (i32)i;
        i64 p = 0;
        while (p + m <= f) {
            if (memcmp((char*)folded + p, needle, (size_t)m) == 0 && from[p] >= 0 && from[p + m] > from[p]) {
                push_selection(entry, from[p], from[p + m]);
                p += m;
            } else {
                p++;
            }
        }
        if (entry->selections.count > 0) selections_normalize(entry);
    }
    os_free(needle);
    if (folded) os_free(folded);
    if (offsets) os_free(offsets);
    if (source) os_free(source);
    return m > 0 ? SEARCH_SELECTED : SEARCH_NOTHING;
}

u8 search_select_matches(Str text, u8 options, u8 add, SearchError* error) {
    if (text.len <= 0) return SEARCH_NOTHING;
    if (!(options & SEARCH_REGEX)) {
        match_table_clear();
        if (options & SEARCH_IGNORE_CASE) return select_folded(text, add);
        return select_occurrences(text, add) ? SEARCH_SELECTED : SEARCH_NOTHING;
    }
    Compiled c;
    if (!compile(text, options, &c, error)) return SEARCH_BAD_PATTERN;
    u32 captures = 0;
    pcre2_pattern_info(c.code, PCRE2_INFO_CAPTURECOUNT, &captures);
    bool keep_groups = table_start(entry_list.count, (i32)captures + 1);
    if (keep_groups) table_copy_names(c.code);
    for (i32 e = 0; e < entry_list.count; e++) {
        FileEntry* entry = &entry_list.items[e];
        if (!add) entry->selections.count = 0;
        if (keep_groups) {
            match_table.row_ids[e] = entry->id;
            match_table.row_first[e] = match_table.match_count;
        }
        match_row(&c, entry, keep_groups);
        // The table is cleared when it cannot grow; the search goes on without it.
        if (keep_groups && match_table.row_count == 0) keep_groups = false;
        if (entry->selections.count > 0) selections_normalize(entry);
    }
    if (keep_groups) match_table.row_first[entry_list.count] = match_table.match_count;
    compiled_free(&c);
    return SEARCH_SELECTED;
}

const i32* match_groups(i32 row, Selection s) {
    const MatchTable* t = &match_table;
    if (row < 0 || row >= t->row_count || row >= entry_list.count) return nullptr;
    if (t->row_ids[row] != entry_list.items[row].id) return nullptr;
    const i32 lo = s.anchor < s.caret ? s.anchor : s.caret;
    const i32 hi = s.anchor < s.caret ? s.caret : s.anchor;
    const u32 per_match = (u32)t->group_count * 2u;
    for (u32 m = t->row_first[row]; m < t->row_first[row + 1]; m++) {
        const i32* spans = t->spans + (u64)m * per_match;
        if (spans[0] == lo && spans[1] == hi) return spans;
    }
    return nullptr;
}

i32 match_group_number(Str name) {
    const MatchTable* t = &match_table;
    for (i32 i = 0; i < t->name_count; i++) {
        const u8* entry = t->names + (i64)i * t->name_entry_size;
        const char* text = (const char*)entry + 2;
        const i64 len = (i64)strnlen(text, (size_t)(t->name_entry_size - 2));
        if (len == name.len && memcmp(text, name.data, (size_t)len) == 0) return (i32)(entry[0] << 8 | entry[1]);
    }
    return -1;
}
