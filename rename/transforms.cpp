// transforms.cpp - edits that act on the selections of every row at once.
//
// A row takes part when its selection list is not empty. The case buttons
// rewrite selected bytes in place (ASCII letters only, so lengths never
// change); numbering and the text field go through entry_replace_selections,
// which keeps every other selection on the characters it covered.
#include "rename/transforms.h"

#include <string.h>

#include "base/geometry.h"
#include "base/names.h"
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
    if (!name->data) return;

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

bool is_word_separator(u8 c) {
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

void title_case(i64 n, char* bytes) {
    bool word_start = true;
    for (i64 i = 0; i < n; i++) {
        u8 c = (u8)bytes[i];
        if (c >= 'a' && c <= 'z') {
            if (word_start) bytes[i] = (char)(c - 0x20);
            word_start = false;
        } else if (c >= 'A' && c <= 'Z') {
            if (!word_start) bytes[i] = (char)(c + 0x20);
            word_start = false;
        } else if (c >= '0' && c <= '9') {
            word_start = false;
        } else if (is_word_separator(c)) {
            word_start = true;
        }
        // Any other byte (apostrophes, non-ASCII bytes...) leaves the flag alone.
    }
}

enum { CASE_LOWER, CASE_UPPER, CASE_TITLE };

static void transform_case(int mode) {
    for (i32 e = 0; e < entry_list.count; e++) {
        FileEntry* entry = &entry_list.items[e];
        for (i32 i = 0; i < entry->selections.count; i++) {
            Selection s = entry->selections.items[i];
            i64 lo = clamp_i32(sel_min(s), 0, (i32)entry->new_name.len);
            i64 hi = clamp_i32(sel_max(s), 0, (i32)entry->new_name.len);
            char* run = entry->new_name.data + lo;
            switch (mode) {
            case CASE_LOWER:
                for (i64 k = 0; k < hi - lo; k++)
                    if (run[k] >= 'A' && run[k] <= 'Z') run[k] = (char)(run[k] + 0x20);
                break;
            case CASE_UPPER:
                for (i64 k = 0; k < hi - lo; k++)
                    if (run[k] >= 'a' && run[k] <= 'z') run[k] = (char)(run[k] - 0x20);
                break;
            case CASE_TITLE:
                title_case(hi - lo, run);
                break;
            }
        }
    }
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
    check_duplicate_names();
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

bool select_extensions() {
    if (lock_extensions) return false;
    for (i32 e = 0; e < entry_list.count; e++) {
        FileEntry* entry = &entry_list.items[e];
        if (entry_hidden(*entry)) continue;
        i32 len = (i32)entry->new_name.len;
        i32 dot = extension_limit(&entry->new_name);
        Selection s = {dot < len ? dot + 1 : len, len};
        entry->selections.count = 0;
        array_push(&entry->selections, sizeof(Selection), &s);
    }
    return true;
}

bool select_occurrences(Str text, u8 add) {
    if (text.len <= 0) return false;
    for (i32 e = 0; e < entry_list.count; e++) {
        FileEntry* entry = &entry_list.items[e];
        if (entry_hidden(*entry)) continue;
        if (!add) entry->selections.count = 0;
        const StrBuf* name = &entry->new_name;
        // With the extensions locked only matches in front of the extension
        // count, so typing over them cannot change it.
        const i64 reach = edit_limit(name);
        if (text.len <= name->len) {
            // Matches do not overlap: the next try starts after a match.
            i64 p = 0;
            while (p + text.len <= reach) {
                if (memcmp(name->data + p, text.data, (size_t)text.len) == 0) {
                    Selection s = {(i32)p, (i32)(p + text.len)};
                    array_push(&entry->selections, sizeof(Selection), &s);
                    p += text.len;
                } else {
                    p++;
                }
            }
        }
        if (entry->selections.count > 0) selections_normalize(entry);
    }
    return true;
}
