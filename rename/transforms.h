// transforms.h - case buttons, numbering, extension lock and selection, search.
#pragma once

#include "rename/entries.h"

// Replaces every selection of the entry by the n bytes (text null: deletes them),
// leaving carets behind the insertions, then normalizes.
void entry_replace_selections(FileEntry* entry, i64 n, const char* text);
// Tab, space and !(),+-.;[]_: where Title Case starts a word and where Ctrl
// moves and deletes stop.
bool is_word_separator(u8 c);

void title_case(i64 n, char* bytes);
void search_select(Str text, u8 add);

void transform_lowercase();
void transform_uppercase();
void transform_titlecase();
// incremental: 1 counts selected rows, 0 uses the row index; base 0 or 1.
void insert_numbers(u8 incremental, i32 base);
void toggle_lock_extensions();
void select_extensions();

// Offset of the last '.' of the name, or its length when it has none (a leading
// dot counts, so ".bashrc" gives 0).
i32 extension_limit(const StrBuf* name);
// Where keyboard edits of the name must stay: extension_limit while the
// extensions are locked, the whole name otherwise.
i32 edit_limit(const StrBuf* name);

// A press on the search field: it takes the typing focus with its whole text selected.
void search_field_press();
// "Search" and Enter in the search field: search_select of the search text,
// adding to the selections while Ctrl is held.
void search_apply();
