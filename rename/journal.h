// journal.h - the Apply journal: what a batch of renames is about to do,
// on disk before the first move, so that a crash leaves nothing unexplained,
// and the last finished batches, so that they can be taken back later.
//
// A batch is one file, "batch-<slot>.journal", in journal_folder; the last
// JOURNAL_SLOTS batches are kept (the oldest finished slot is written over,
// and an undo's batch takes the place of the batch it takes back). Each
// holds, for every file that is to move (a row's, or a companion's that
// follows its row: each is a record of its own), its folder, its identity,
// its old name, the plan number of its temporary name and its new name, and
// a checksum over all of it. A batch is believed only whole: one whose
// checksum, sizes or fields do not hold, or that names a folder that is not
// absolute or a name a file could not be given by typing it, is refused.
//
// One writer at a time: the lock file "journal.lock" of the folder is held
// from the writing of a batch to its done mark, and while batches are read
// back, so a second instance neither writes the same slot nor takes a batch
// under way for an interrupted one.
#pragma once

#include "os/os.h"

struct StrBuf;

enum { JOURNAL_SLOTS = 10 };

// Where the batches are kept, ending in '/'; empty (the default): no journal.
void journal_set_folder(Str folder);
Str journal_folder();

// What journal_begin did.
enum : u8 {
    JOURNAL_NONE = 0,     // no batch could be written: Apply goes ahead without one (and says so)
    JOURNAL_WRITTEN = 1,  // the batch is on disk, the lock is held until journal_finish
    JOURNAL_BUSY = 2,     // another instance holds the lock: Apply must not start
};

// Apply's side. journal_begin writes the batch of the files of the plan
// (plan_name and the others, rename/companions.h) marked in `moves`
// (nonzero: to be moved) and makes sure it is on disk. Files whose folder or
// names a batch may not hold (a control character in a name, a folder with
// '..' steps) are left out of it and counted in journal_rows_left_out.
// journal_finish syncs the folders touched (unless `synced` says that
// journal_sync_folders did since the last move), and marks the batch done;
// after an undo, the files marked in `left` (in the batch, not taken back)
// are written as a batch of their own, under the names they have now, so
// that the next undo offers them again. It releases the lock.
u8 journal_begin(const u8* moves, i32 n);
// The same batch built beforehand, in memory only, while Apply looks at its
// files: journal_begin then writes it as it is (the plan must not change in
// between). It fills in an identity a file does not know, as the look at
// the files does, so it runs beside that look only when every file knows
// its own. journal_forget_prepared frees a batch that is not to be written.
void journal_prepare(const u8* moves, i32 n);
void journal_forget_prepared();
void journal_finish(const u8* moved, const u8* left, i32 n, bool synced);
// Every folder a file of the plan marked in `moved` moved in, once, waited
// for until its names are on disk. Any thread; it touches no journal state.
void journal_sync_folders(const u8* moved, i32 n);
extern i32 journal_rows_left_out;

// At start-up: the files of every batch that was not marked done, appended
// to the list as rows (a companion too: half way through, it may not follow
// its row's name): the current name is wherever the file is now (found by its
// identity among its old, temporary and new names, or another row's old name
// for a file that was trading its way round a cycle), the original name is the
// one before that Apply, the new name the intended one. A file found nowhere
// keeps its old name and is marked failed, so it is never touched. Returns
// how many rows were added. Those batches count as done once the next Apply
// has written its own journal. While another instance holds the lock,
// nothing is read (its batch is under way, not interrupted).
i32 journal_recover();

// For "undo": the rows of the last finished batch that no later batch took
// back, with new names that are the names before it (a companion of a listed
// row follows that row instead); a file whose identity is
// not found under its new name is marked failed. The next Apply records that
// it takes this batch back, so the undo after it reaches the batch before.
// Returns how many rows were added (0: nothing to undo, -1: another instance
// holds the lock).
i32 journal_load_undo();

// Why a batch is refused (0: it holds).
enum : u8 {
    JOURNAL_BATCH_OK = 0,
    JOURNAL_BATCH_NOT_OURS = 1,  // no batch of this program
    JOURNAL_BATCH_VERSION = 2,   // another format version
    JOURNAL_BATCH_SIZE = 3,      // its size is not the one its header gives, or too large
    JOURNAL_BATCH_CHECKSUM = 4,  // its bytes are not the ones written
    JOURNAL_BATCH_HEADER = 5,    // a field of its header is out of range
    JOURNAL_BATCH_ROWS = 6,      // its rows do not fill it as its row count says
    JOURNAL_BATCH_FOLDER = 7,    // a folder that is not absolute, or has '.' or '..' steps
    JOURNAL_BATCH_NAME = 8,      // a name no file could be given by typing it
    JOURNAL_BATCH_TEMP_ROW = 9,  // a temporary name's row out of range
};
const char* journal_batch_text(u8 reason);
// Checks a whole batch file's bytes: every field, every row, the checksum.
u8 journal_check_batch(const u8* data, i64 size);
// Writes a batch's checksum into its header (the batch's own bytes are not
// checked). For tests and the fuzz target, which make batches of their own.
void journal_seal_batch(u8* data, i64 size);
// The rules a folder and a name of a batch must obey (for tests).
bool journal_folder_ok(Str folder);
bool journal_name_ok(Str name, Str folder);

// Test hook: forgets what the module remembers between calls (sequence
// numbers, recovered batches, the pending undo) and lets go of the lock.
void journal_reset_memory();
