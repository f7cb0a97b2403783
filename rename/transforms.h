// transforms.h - case buttons, numbering, extension lock and selection, search.
#pragma once

#include "rename/entries.h"

// 1 while the file extensions are locked: edits stay before the last dot.
extern u8 lock_extensions;

// Replaces every selection of the entry by the n bytes (text null: deletes them),
// leaving carets behind the insertions, then normalizes.
void entry_replace_selections(FileEntry* entry, i64 n, const char* text);
// Tab, space and !(),+-.;[]_: where Title Case starts a word and where Ctrl
// moves and deletes stop.
bool is_word_separator(u8 c);
// Selects every occurrence of text in every new name (add: keeps the selections
// there were). False when text is empty: nothing changes.
bool select_occurrences(Str text, u8 add);

// The case buttons, by full mappings without a locale (base/unicode.h): each
// row's selected text, or in a row with only carets its whole name (its stem
// while the extensions are locked). Selections stay on their text when the
// length changes ("ß" upper-cases to "SS"). The buttons' door
// (row_edit_end) runs the duplicate check after them.
void transform_lowercase();
void transform_uppercase();
void transform_titlecase();
// incremental: 1 counts selected rows, 0 uses the row index; base 0 or 1.
void insert_numbers(u8 incremental, i32 base);
// Turns the extension lock over; turning it on pulls every selection back
// before its name's extension.
void toggle_lock_extensions();
// Selects every extension. False while the extensions are locked: nothing changes.
bool select_extensions();

// Offset of the '.' that starts the name's extension, or its length when it
// has none (name_extension_start: ".bashrc" has none).
i32 extension_limit(const StrBuf* name);
// Where keyboard edits of the name must stay: extension_limit while the
// extensions are locked, the whole name otherwise.
i32 edit_limit(const StrBuf* name);

// Text maps for the template's escapes and functions: case by full mappings
// (the buttons' rules), Unicode normalization, accents removed.
enum : u8 {
    TEXT_UPPER = 0,
    TEXT_LOWER = 1,
    TEXT_TITLE = 2,
    TEXT_NFC = 3,         // composed, as names typed here are
    TEXT_NFD = 4,         // decomposed, as macOS wrote names
    TEXT_NO_ACCENTS = 5,  // "crème brûlée" gives "creme brulee", "ø" "o", "ß" "ss", "æ" "ae"
};
// Appends the text, mapped, to out. False (out as it was) when memory cannot be had.
bool text_append_mapped(StrBuf* out, Str text, u8 kind);
