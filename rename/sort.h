// sort.h - the four row orders of the name editor.
#pragma once

#include "os/os.h"

enum : u8 {
    SORT_ADDED = 0,      // by id, the order of adding
    SORT_OLD_NAME = 1,   // by current_name
    SORT_NEW_NAME = 2,   // by new_name
    SORT_EXTENSION = 3,  // by the extension of original_name
};

extern u8 sort_mode;  // any value above 3 makes sorting do nothing

void sort_entries();
// Sets the order and sorts by it. False when it was the order already: nothing happens.
bool set_sort_mode(u8 mode);
