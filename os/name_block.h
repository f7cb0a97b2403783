// name_block.h - the names of a folder gathered one after another, then put in
// the file manager's order and joined to their folder: what os_expand_argument
// answers, on both systems.
#pragma once

#include "os/os.h"

struct NameBlock {
    char* bytes;
    i64 size, capacity;
    i64* ends;  // where each name ends in bytes
    i32 count, room;
};

// False when there is no memory for the name (the block keeps the others).
bool name_block_add(NameBlock* block, const char* name, i64 len);
// With whole set, the names in natural_compare order, each after folder (which
// ends in its separator), into one os_alloc list ended by an empty string;
// without it (a name could not be kept), none: a list that lacks some files
// must not pass for the whole folder. Frees what the block holds.
void name_block_finish(NameBlock* block, bool whole, Str folder, char** paths, i32* count);
