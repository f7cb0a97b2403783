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

void check_existing_files();   // new names taken on disk by a file outside the list
