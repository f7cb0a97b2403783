// validate.h - the two checks that paint rows red and stop Apply.
#pragma once

#include "os/os.h"

extern u8 any_duplicate_name;
extern u8 any_file_exists;

void check_duplicate_names();  // new names that clash within one folder
void check_existing_files();   // new names taken on disk by a file outside the list
