// row_edit.h - the one door through which every change of the rows goes.
//
// Keys, buttons, paste, search, row deletion, sorting, Revert, Restore, a
// drop, Apply, a loaded batch and undo itself all change the rows between
// row_edit_begin and row_edit_end. The door records the history step (and
// drops one that changed nothing), runs exactly the checks the change needs,
// marks what must be repainted and scrolls the names sideways to the carets.
// An edit is added by calling it between the two; the caller says what kind
// of edit it is and what it changed.
#pragma once

#include "os/os.h"

// What an edit is: it decides what the history keeps.
enum : u8 {
    ROW_EDIT_TYPING = 1,          // consecutive typing at the same carets is one step
    ROW_EDIT_BACKSPACE = 2,       // ... as are consecutive Backspaces
    ROW_EDIT_DELETE_FORWARD = 3,  // ... and Deletes
    ROW_EDIT_SELECTED = 4,        // a button, a paste, a cut: the rows with selections, a step of its own
    ROW_EDIT_ALL = 5,             // an edit of every row ("Select extensions")
    ROW_EDIT_REVERT = 6,          // new names back to the names on disk
    ROW_EDIT_RESTORE = 7,         // new names back to the original names
    ROW_EDIT_REMOVE = 8,          // rows removed through history_remove_rows, which keeps them itself
    ROW_EDIT_SORT = 9,            // a new order of the rows
    ROW_EDIT_CARETS = 10,         // carets and selections only: no step, and the next typing starts one
    ROW_EDIT_UNDO = 11,           // undo or redo: the history moves by itself
    ROW_EDIT_ADD = 12,            // rows added (a drop, a batch of the journal): no step
    ROW_EDIT_APPLY = 13,          // names on disk: after it, the history starts again
};

// What an edit changed (bits), for row_edit_end.
enum : u8 {
    ROWS_UNCHANGED = 0,
    ROWS_NAMES = 0x01,       // new names of rows: the duplicate check runs again
    ROWS_SELECTIONS = 0x02,  // carets and selections
    ROWS_LIST = 0x04,        // rows came or went: the duplicate check runs again
    ROWS_ORDER = 0x08,       // the order of the rows and the sort mode (kept in the settings)
    ROWS_DISK = 0x10,        // names on disk or names taken from the journal: both checks run again
    ROWS_KEEP_VIEW = 0x20,   // made with the mouse where the user looks: the names do not scroll to the carets
};

void row_edit_begin(u8 kind);
void row_edit_end(u8 changed);

// Typing, deleting and cutting change each row on its own, on the worker
// threads: the edit gives the door the change of one row, and the door runs
// it over the rows in pieces, keeping each piece for undo just before the
// edit changes it and letting the duplicate check look at each row it
// changed right after, while the rows are in the cache. An edit that does
// this begins with row_edit_begin_rows (the history waits for the first
// pass) and changes rows only in passes of row_edit_rows; `edit` returns
// whether it changed the row (false for a pass that only reads).
void row_edit_begin_rows(u8 kind);
void row_edit_rows(bool (*edit)(void* context, i32 row), void* context);
