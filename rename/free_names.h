// free_names.h - new names that a listing of their folder shows free, for the
// existing-file check: where many rows of one folder want new names, one
// listing of the folder answers for all of them instead of a look-up each.
#pragma once

#include "os/os.h"

// Sets free_rows[i] = 1 for each row whose new name differs from its current
// name and is in the listing of its folder under no spelling; other rows keep
// their mark, and rows marked already are not counted as rows to test (their
// names are not looked up). Only folders that tell names apart
// byte for byte are listed (a name that is not listed is then not there),
// and only for runs of many rows of one folder, where listing it costs less.
void find_free_names(u8* free_rows);
