// apply.h - renaming on disk, one move per file where it can be, and
// resetting new names.
#pragma once

#include "os/os.h"

// Each of the three re-runs the duplicate and existing-file checks; the rows
// that change are the whole name editor (Apply) or its new-name column.

void apply_changes();  // "Apply changes": apply_begin, apply_move_files, apply_end
// Apply in three parts, so that the moves can run on a thread of their own:
// apply_begin (the window's thread) runs the checks, makes the plan and
// writes the journal, and returns true when files are to move. apply_move_files
// moves them, counting in work_progress and stopping between two files when
// asked (rename/progress.h); it changes nothing of the rows but a file
// identity it learns, so the window may paint them meanwhile, but not edit
// them. apply_end (the window's thread again) gives the rows their names,
// marks the failed ones, finishes the journal and reports.
bool apply_begin();
void apply_move_files();
void apply_end();
void revert_changes();          // "Revert changes": new names := current names
void restore_original_names();  // "Restore original names": new names := dropped names

// Why a row was not renamed, beside the OS_MOVE_ codes of os_move_file.
enum : u8 {
    APPLY_FILE_CHANGED = 20,   // the file under the row's name is not the row's file
    APPLY_PATH_TOO_LONG = 21,  // a path of the row does not fit a path buffer
    APPLY_INTERRUPTED = 22,    // an Apply ended before it reached this row (crash, kill)
    APPLY_NOT_FOUND = 23,      // the file is under none of the names its batch knew
    APPLY_SWAPPED_BACK = 24,   // another file was put under the old name just before the move;
                               // the after-move check put it back
    APPLY_SWAPPED_STAYS = 25,  // ... and it could not be put back: it has the new name
    APPLY_JOURNAL_BUSY = 26,   // another instance holds the journal's lock: nothing moved
    APPLY_ROW_STAYED = 27,     // a companion whose row could not be renamed: it stays with the row
};

// A short English phrase for a reason code ("the new name is taken").
const char* apply_failure_text(u8 reason);
// Why a row is red (its new name is another row's, or taken on disk) or
// amber (its last move failed), for the top bar under the pointer; null for
// a row with nothing wrong.
struct FileEntry;
const char* apply_row_problem(const FileEntry& e);

// After an Apply: how many rows were to be renamed, and how many of those failed.
extern i32 apply_last_wanted;
extern i32 apply_last_failed;
extern i32 apply_last_stopped;  // ... and how many a stop left before their move

// Every file move of an Apply goes through this: move row `row`'s file from
// the name `from` to the name `to` in the row's folder, never replacing
// anything, and return an OS_MOVE_ or APPLY_ code. The program's own mover
// refuses a file that is not the row's: Apply looks at every row's file under
// its old name at once before the first move, and a file the row's own moves
// took on from there is the row's. Tests put a mover of their own here.
typedef i32 (*ApplyMover)(void* context, i32 row, Str from, Str to);
extern ApplyMover apply_mover;
extern void* apply_mover_context;
i32 apply_move_checked(void* context, i32 row, Str from, Str to);

// Every exchange of two files' names goes through this: row `row`'s file
// under `name` and row `other`'s under `other_name`, both in the rows' one
// folder, trade names in one step (os_swap_names), with the same codes as a
// move. The program's own swapper refuses files that are not the rows', as
// the mover does. Tests put their own here, beside their mover, with the same context.
typedef i32 (*ApplySwapper)(void* context, i32 row, Str name, i32 other, Str other_name);
extern ApplySwapper apply_swapper;
i32 apply_swap_checked(void* context, i32 row, Str name, i32 other, Str other_name);

// The temporary name a row's file takes to break a cycle of names; try is 0
// for the first choice, 1.. when that name is taken. Returns the length.
i32 apply_temp_name(char* buf, i32 capacity, i32 row, i32 attempt);
enum { APPLY_TEMP_ATTEMPTS = 8 };

// Puts a caret at the end of the new name of every row whose last move failed
// (before the extension's '.' when before_extension), and no other selection
// anywhere. Returns how many rows got one.
i32 select_failed_rows(bool before_extension);
