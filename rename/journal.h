// journal.h - the Apply journal: what a batch of renames is about to do,
// on disk before the first move, so that a crash leaves nothing unexplained,
// and the last finished batches, so that they can be taken back later.
//
// A batch is one file, "batch-<slot>.journal", in journal_folder; the last
// JOURNAL_SLOTS batches are kept (the oldest slot is written over, and an
// undo's batch takes the place of the batch it takes back). Each
// holds, for every row that is to move: its folder, its file's identity, its
// old name, the row number of its temporary name and its new name.
#pragma once

#include "os/os.h"

struct StrBuf;

enum { JOURNAL_SLOTS = 10 };

// Where the batches are kept, ending in '/'; empty (the default): no journal.
void journal_set_folder(Str folder);
Str journal_folder();

// Apply's side. journal_begin writes the batch of the rows marked in `moves`
// (nonzero: to be moved) and makes sure it is on disk; false when it could
// not be written (Apply then goes ahead without it and says so).
// journal_finish syncs the folders touched and marks the batch done.
bool journal_begin(const u8* moves, i32 n);
void journal_finish(const u8* moved, i32 n);

// At start-up: the rows of every batch that was not marked done, appended to
// the list: the current name is wherever the file is now (found by its
// identity among its old, temporary and new names, or another row's old name
// for a file that was trading its way round a cycle), the original name is the
// one before that Apply, the new name the intended one. A file found nowhere
// keeps its old name and is marked failed, so it is never touched. Returns
// how many rows were added. Those batches count as done once the next Apply
// has written its own journal.
i32 journal_recover();

// For "undo": the rows of the last finished batch that no later batch took
// back, with new names that are the names before it; a file whose identity is
// not found under its new name is marked failed. The next Apply records that
// it takes this batch back, so the undo after it reaches the batch before.
// Returns how many rows were added (0: nothing to undo).
i32 journal_load_undo();

// Test hook: forgets what the module remembers between calls (sequence
// numbers, recovered batches, the pending undo).
void journal_reset_memory();
