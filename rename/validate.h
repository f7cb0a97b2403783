// validate.h - the two checks that paint rows red and stop Apply.
#pragma once

#include "os/os.h"

extern u8 any_duplicate_name;
extern u8 any_file_exists;

void check_duplicate_names();  // new names that clash within one folder
// A long list's duplicate check splits its rows by hash into sets checked side
// by side. 0 (the default) chooses the number by the list's length and the
// worker threads; tests set 2, 4 or 8 to check short lists in sets too.
extern i32 duplicate_check_sets;

// An edit pass over the rows hands the duplicate check that directly follows
// it the key of every row it changed, hashed while that row's name is still
// in the cache, so the check does not read those names again. begin opens the
// hand-over for `list` (nothing happens for any list but entry_list); every
// later change of a name, folder, row order or the row count before the check
// must not happen. The next check_duplicate_names closes it.
struct EntryList;
void duplicate_hints_begin(const EntryList* list);
void duplicate_hint_row(const EntryList* list, i32 row);  // after row's last change in the pass
void check_existing_files();   // new names taken on disk by a file outside the list
