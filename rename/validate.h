// validate.h - the two checks that paint rows red and stop Apply, and the
// mark of look-alike names.
#pragma once

#include "rename/entries.h"

extern u8 any_duplicate_name;
extern u8 any_file_exists;
extern u8 any_lookalike_name;  // some row has ENTRY_LOOKALIKE_NAME

// New names that clash within one folder (red), and new names that do not
// clash but read as one (ENTRY_LOOKALIKE_NAME: equal after NFC, case-folded
// where the folder folds: "Café" typed here and "Café" from a Mac).
void check_duplicate_names();
void check_existing_files();  // new names taken on disk by a file outside the list
// The same, where vacated[i] = 1 says that row i's new name holds the file of
// a row that moves away (just seen there): it needs no look-up.
void check_existing_files_knowing(const u8* vacated);
// The same, where no_look_up[i] = 1 marks both: new names vacated, and new
// names find_free_names (rename/free_names.h) has seen free already.
void check_existing_files_listed(const u8* no_look_up);
// The same marks after an edit that changed only the new names of the rows
// marked in `changed` (one byte per row, nonzero: its new name may differ
// since the last check): only the names those rows left or took are looked
// at again. A full check when the kept state does not fit the list or
// `changed` is null.
void check_duplicate_names_of(const u8* changed);
// An edit that changes rows on the worker threads lets the next check look
// at each row as the edit leaves it, while its name is in the cache:
// check_note_begin before the edit, check_note_row(r) from row r's thread
// once the edit has changed it for the last time, then the check.
void check_note_begin();
void check_note_row(i32 row);
// Drops the notes (the check after the edit took them, or none came).
void check_note_end();
// After the rows changed order (none came or went, no name changed): the
// marks stay with their rows; the check learns the rows' new places.
void check_rows_moved();
// How many rows' new names differ from their current names, as the last
// check found (it keeps the count for the rows it looks at); -1 when the
// check's state does not describe the list (then count_changed_rows).
i32 rows_to_rename_known();
// The same when the order is known: the row now at p was at from[p].
void check_rows_reordered(const u32* from);

// Whether a and b are one name in the row's folder (its case rule), whole.
bool names_equal_in_folder(const FileEntry& e, Str a, Str b);
// Feeds a name to a row hash (rename/row_index.h) so that names equal by any
// folder's rule hash alike.
u64 row_hash_name(u64 h, Str name);
// Why a row is marked (clash, taken on disk, look-alike), for the pointer's
// hover text; null for a row without a mark.
const char* entry_mark_reason(const FileEntry& e);
