// history.h - undo and redo of everything that changes the rows.
//
// A step keeps only what it changed: the name and selections of each row it
// edited (by row id, so drops and sorts in between do not confuse it), the
// rows it removed, or the row order before a sort. Undoing a step swaps the
// kept state with the rows' state, so the same record then redoes it. The
// history never touches the disk; after an Apply it starts again.
#pragma once

#include "rename/entries.h"

// What an edit is, for merging: consecutive edits of one of the first three
// groups at the same carets make one step, as typing does in code editors.
enum : u8 {
    HISTORY_TYPING = 1,
    HISTORY_BACKSPACE = 2,
    HISTORY_DELETE_FORWARD = 3,
    HISTORY_EDIT = 4,  // paste, cut, a button: always a step of its own
};

// Which rows an edit may change.
enum : u8 {
    HISTORY_ROWS_SELECTED = 0,      // rows with a selection (typing, buttons)
    HISTORY_ROWS_ALL = 1,           // every row ("Select extensions")
    HISTORY_ROWS_NOT_CURRENT = 2,   // rows with a selection or a new name other than the current one
    HISTORY_ROWS_NOT_ORIGINAL = 3,  // ... other than the original one
};
// Call before an edit of the rows `which` names: keeps each such row's name
// and selections, or nothing when the last step is of the same mergeable
// group and no history_break came since. No such row: no step. True when it
// opened a step of its own.
bool history_record_rows(u8 group, u8 which);
// The same in three parts, for an edit that runs over the rows in pieces of
// HISTORY_PIECE_ROWS on the worker threads and keeps each piece just before
// it changes it, while its rows are in the cache: history_begin_rows decides
// (true: the pieces are to be kept), history_keep_piece keeps piece p's rows
// (from any thread, each piece once, before the edit changes them), and
// history_end_rows ends the step (true when it opened one).
enum { HISTORY_PIECE_ROWS = 1024 };
bool history_begin_rows(u8 group, u8 which);
void history_keep_piece(i32 piece);
bool history_end_rows();
// The rows the last history_record_rows, undo or redo was about, one byte
// per row (nonzero: the edit or the step may have changed it); null when not
// known or when rows came, went or moved since.
const u8* history_touched_rows();
// Call after the edit: a step that changed no row is dropped.
void history_drop_if_unchanged();
// Removes rows [start, start + n) of entry_list as one step (the rows are kept
// for undo, not freed).
void history_remove_rows(i32 start, i32 n);
// Removes the rows at these entry indices (ascending, each once) as one step
// that undo puts back where they were.
void history_remove_row_set(const i32* rows, i32 n);
// Call before sorting the rows into a new order: keeps the order and sort_mode.
void history_record_order();
// The carets moved, a click, a drop: the next edit starts a new step.
void history_break();

// What an undo or redo changed, for the caller to repaint.
enum : u8 {
    HISTORY_NOTHING = 0,
    HISTORY_CHANGED_ROWS = 1,   // names and selections of rows
    HISTORY_CHANGED_LIST = 2,   // rows came back or went again
    HISTORY_CHANGED_ORDER = 3,  // the order and sort_mode
};
u8 history_undo();
u8 history_redo();
// Forgets every step (after an Apply, and at start-up).
void history_clear();

i32 history_undo_count();
i32 history_redo_count();
// Bytes the history holds: its records, the names and selections it keeps.
i64 history_bytes();
// The most the history keeps (256 MiB): past it a new step drops the oldest
// ones. 100 steps that each changed every row of 100,000 would hold about a
// gigabyte otherwise. Tests make it small.
extern i64 history_limit_bytes;
