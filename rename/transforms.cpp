// transforms.cpp - edits that act on the selections of every row at once.
//
// A row takes part when its selection list is not empty. The case buttons
// rewrite selected bytes in place (ASCII letters only, so lengths never
// change); numbering and the text field go through entry_replace_selections,
// which keeps every other selection on the characters it covered.
#include "rename/transforms.h"

#include <string.h>

#include "app/app_state.h"
#include "os/input_state.h"
#include "rename/settings.h"
#include "rename/validate.h"
#include "ui/elements.h"

enum : u16 { SLOT_CHECKBOX_LOCK_EXTENSIONS = 27 };

static i32 sel_min(Selection s) { return s.anchor < s.caret ? s.anchor : s.caret; }
static i32 sel_max(Selection s) { return s.anchor < s.caret ? s.caret : s.anchor; }

static i32 clamp_i32(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

i32 extension_limit(const StrBuf* name) {
    for (i64 i = name->len - 1; i >= 0; i--) {
        if (name->data[i] == '.') return (i32)i;
    }
    return (i32)name->len;
}

i32 edit_limit(const StrBuf* name) {
    return lock_extensions ? extension_limit(name) : (i32)name->len;
}

void entry_replace_selections(FileEntry* entry, i64 n, const char* text) {
    StrBuf* name = &entry->new_name;
    SelectionList* list = &entry->selections;
    for (i32 i = 0; i < list->count; i++) {
        Selection s = list->items[i];
        i64 lo = sel_min(s), hi = sel_max(s);
        // Selections of an unnormalized list can point past a name that an
        // earlier step shortened, or before its start; clip the run to the
        // name so that a caret below 0 inserts at the front.
        if (lo < 0) lo = 0;
        if (lo > name->len) lo = name->len;
        if (hi > name->len) hi = name->len;
        if (hi < lo) hi = lo;
        i64 removed = hi - lo;
        if (removed > 0) {
            memmove(name->data + lo, name->data + hi, (size_t)(name->len - hi + 1));
            name->len -= removed;
        }
        i64 at = lo;
        i64 inserted = 0;
        if (text && n > 0) {
            i64 old_len = name->len;
            strbuf_append(name, n, nullptr);  // grows by the usual rule, bytes filled below
            if (name->len == old_len + n) {
                memmove(name->data + at + n, name->data + at, (size_t)(old_len - at));
                memcpy(name->data + at, text, (size_t)n);
                name->data[name->len] = 0;
                inserted = n;
            }
        }
        list->items[i].anchor = list->items[i].caret = (i32)(at + inserted);
        i64 delta = inserted - removed;
        if (delta != 0) {
            for (i32 j = 0; j < list->count; j++) {
                if (j == i) continue;
                Selection* o = &list->items[j];
                if (sel_min(*o) >= hi) {
                    o->anchor = (i32)(o->anchor + delta);
                    o->caret = (i32)(o->caret + delta);
                }
            }
        }
    }
    for (i32 i = 0; i < list->count; i++) {
        list->items[i].anchor = clamp_i32(list->items[i].anchor, 0, (i32)name->len);
        list->items[i].caret = clamp_i32(list->items[i].caret, 0, (i32)name->len);
    }
    if (list->count > 0) selections_normalize(entry);
}

bool is_word_separator(u8 c) {
    switch (c) {
    case '\t': case ' ': case '!': case '(': case ')': case '+': case ',':
    case '-': case '.': case ';': case '[': case ']': case '_':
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
    dirty_add_element(SLOT_EDIT_RIGHT);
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
    for (i32 e = 0; e < entry_list.count; e++) {
        FileEntry* entry = &entry_list.items[e];
        if (entry->selections.count == 0) continue;
        i64 number = incremental ? counter++ : (i64)e + base;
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
    dirty_add_element(SLOT_EDIT_RIGHT);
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
        dirty_add_element(SLOT_EDITOR);
    }
    dirty_add_element(SLOT_CHECKBOX_LOCK_EXTENSIONS);
    if (!portable_mode) settings_save();
}

void select_extensions() {
    if (lock_extensions) return;
    for (i32 e = 0; e < entry_list.count; e++) {
        FileEntry* entry = &entry_list.items[e];
        i32 len = (i32)entry->new_name.len;
        i32 dot = extension_limit(&entry->new_name);
        Selection s = {dot < len ? dot + 1 : len, len};
        entry->selections.count = 0;
        array_push(&entry->selections, sizeof(Selection), &s);
    }
    dirty_add_element(SLOT_EDIT_RIGHT);
}

void search_select(Str text, u8 add) {
    if (text.len > 0) {
        for (i32 e = 0; e < entry_list.count; e++) {
            FileEntry* entry = &entry_list.items[e];
            if (!add) entry->selections.count = 0;
            const StrBuf* name = &entry->new_name;
            // With the extensions locked only matches in front of the
            // extension count, so typing over them cannot change it.
            const i64 reach = edit_limit(name);
            if (text.len < name->len) {
                // Offsets are tried only while the match would end before the
                // last byte of the name, so a match at the very end is not found.
                i64 p = 0;
                while (p + text.len < name->len && p + text.len <= reach) {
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
        dirty_add_element(SLOT_EDIT_RIGHT);
    }
    search_selections.count = 0;
    dirty_add_element(text_focus);
    text_focus = SLOT_EDIT_RIGHT;
}

void search_field_press() {
    text_focus = SLOT_INPUT_SEARCH;
    search_selections.count = 0;
    Selection all = {0, (i32)search_text.len};
    array_push(&search_selections, sizeof(Selection), &all);
    dirty_add_element(SLOT_INPUT_SEARCH);
}

void search_apply() {
    search_select(str_of(search_text), input_held(OS_KEY_CONTROL) ? 1 : 0);
}
