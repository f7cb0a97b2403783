// apply.cpp - renaming on disk, one move per file where it can be, and
// resetting new names.
//
// Apply first plans, then moves. A row's new name is either free, or it is
// the old name of another row that moves too; since no two rows of a folder
// want one name, the rows form chains (each waiting for the next to free its
// name) and cycles. A chain moves from its free end, each file straight to its
// new name. A cycle has no free end: its first file trades names with the
// next row's file, which so reaches its new name, then with the one after,
// and so on round the cycle; the last trade puts both files in place. Where
// the file system cannot trade names (FAT, Windows), one file of the cycle
// steps aside to a temporary name ("__TWK__TEMP__<row>") instead, the rest
// moves as a chain, and the file that stepped aside takes its new name last.
//
// Nothing is ever replaced (os_move_file refuses an existing target), and the
// program's mover knows before the first move whether the file at each old
// name is still the row's file (its identity, all files looked at in one pass
// on the workers), so a file that was swapped, replaced or rescued outside the
// program is never moved in its row's name. One swapped in during the moves
// is found by the check after them (below) and put back.
//
// A file whose new name is refused stays where it is, unless another row waits
// for its name: then it steps aside to a temporary name so that row can move,
// and only after every other move does it try to go back to its old name (if
// that is still free). Every row that was not renamed is marked, keeps its
// edits and is reported on standard output with its reason.
//
// A renamed row's companions (rename/companions.h) are files of the plan like
// the rows' own, after them, journaled with them, and moved once the rows
// have moved: each goes where its row went (to its new name when the row got
// its own; aside to a temporary name when the row's file is on its way, so
// that it never sits beside another row's file under a name of that row's;
// nowhere when the row stayed). The companions of a cycle of rows form a
// cycle of their own, moved as the rows' are.
#include "rename/apply.h"

#include <string.h>

#include "base/names.h"
#include "base/tuning.h"
#include "rename/companions.h"
#include "rename/entries.h"
#include "rename/format.h"
#include "rename/free_names.h"
#include "rename/journal.h"
#include "rename/messages.h"
#include "rename/name_rules.h"
#include "rename/progress.h"
#include "rename/row_index.h"
#include "rename/validate.h"

i32 apply_last_wanted;
i32 apply_last_failed;
i32 apply_last_stopped;
ApplyMover apply_mover = apply_move_checked;
ApplySwapper apply_swapper = apply_swap_checked;
void* apply_mover_context;

static void set_name(StrBuf* s, const char* bytes, i64 n) {
    strbuf_clear(s);
    strbuf_append(s, n, bytes);
}

static bool same_bytes(Str a, Str b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
}
static bool same_bytes(const StrBuf& a, const StrBuf& b) { return same_bytes(str_of(a), str_of(b)); }

i32 apply_temp_name(char* buf, i32 capacity, i32 row, i32 attempt) {
    if (attempt == 0) return format_bounded(buf, capacity, "__TWK__TEMP__%i", row);
    return format_bounded(buf, capacity, "__TWK__TEMP__%i_%i", row, attempt);
}

const char* apply_failure_text(u8 reason) {
    switch (reason) {
    case OS_MOVE_TARGET_TAKEN:
        return "the new name is taken";
    case OS_MOVE_SOURCE_MISSING:
        return "the file is not there any more";
    case OS_MOVE_DENIED:
        return "permission denied";
    case OS_MOVE_READ_ONLY:
        return "the file system is read-only";
    case OS_MOVE_NO_SPACE:
        return "the file system is full";
    case OS_MOVE_BAD_NAME:
        return "the file system refuses the new name";
    case OS_MOVE_BUSY:
        return "the file is in use";
    case OS_MOVE_STRAY_LINK:
        return "not moved, and a second link to the file could not be removed";
    case APPLY_FILE_CHANGED:
        return "another file has its name now";
    case APPLY_PATH_TOO_LONG:
        return "the path is too long";
    case APPLY_INTERRUPTED:
        return "an earlier Apply was interrupted before this file";
    case APPLY_NOT_FOUND:
        return "the file is under none of its names";
    case OS_MOVE_UNSUPPORTED:
        return "the file system has no safe rename";
    case APPLY_SWAPPED_BACK:
        return "another file took its place just before the move; that file was put back";
    case APPLY_SWAPPED_STAYS:
        return "another file took its place just before the move and has the new name now";
    case APPLY_JOURNAL_BUSY:
        return "another Tarnwick is renaming files with this journal";
    case APPLY_ROW_STAYED:
        return "the file it follows could not be renamed";
    }
    return "the system refused the move";
}

// The folders of the moves under way, held open while Apply moves files in
// them: a thousand moves in one folder walk its path once. A few at a time,
// for lists whose rows take turns between folders; the oldest gives way.
enum { OPEN_FOLDERS = 4 };
static OsFolder open_folders[OPEN_FOLDERS] = {OS_NO_FOLDER, OS_NO_FOLDER, OS_NO_FOLDER, OS_NO_FOLDER};
static u8 folder_keeps_ids[OPEN_FOLDERS];  // os_folder_keeps_ids of each
static i32 oldest_folder;

static void close_folders() {
    for (OsFolder& f : open_folders) {
        os_close_folder(&f);
        f = OS_NO_FOLDER;
    }
    oldest_folder = 0;
}

static const OsFolder* folder_of(i32 row) {
    const Str path = entry_directory(plan_row(row));
    for (const OsFolder& f : open_folders)
        if (f.path.len == path.len && memcmp(f.path.data, path.data, (size_t)path.len) == 0) return &f;
    OsFolder* f = &open_folders[oldest_folder];
    folder_keeps_ids[oldest_folder] = os_folder_keeps_ids(path);
    oldest_folder = (oldest_folder + 1) % OPEN_FOLDERS;
    os_close_folder(f);
    os_open_folder(f, path);
    return f;
}

// What the program's own mover knows of each file of the plan during an
// Apply, from one look at every file before the first move (check_files):
// the file under its old name is the plan's, or why not. A file the plan's
// own moves took on from there is still its file, so no move or trade looks
// again; the after-move check looks at every new name once all moves are
// done. Null outside the moves of an Apply, and not looked at for the files
// that wait for their rows (companions): a move looks first.
enum : u8 { FILE_NOT_LOOKED_AT = 0, FILE_IS_ROWS = 1, FILE_MISSING = 2, FILE_OTHER = 3 };
static u8* file_checks;

// 0 when what is under a name (its kind and identity `id`) is `file`, else
// why not. A file made without looking at the disk learns its identity here.
static i32 judge_row_file(OsFileId* file, u8 kind, OsFileId id) {
    if (kind == OS_PATH_MISSING) return OS_MOVE_SOURCE_MISSING;
    // A row's file is a file or a link to one; a folder or a FIFO under its
    // name is something else, even where it got the freed inode number.
    if (kind != OS_PATH_FILE && kind != OS_PATH_LINK) return APPLY_FILE_CHANGED;
    if (!os_file_id_known(*file)) *file = id;
    else if (!os_file_id_equal(*file, id)) return APPLY_FILE_CHANGED;
    return 0;
}

// 0 when the file under `name` is row `row`'s, else why not.
static i32 check_row_file(i32 row, Str name) {
    const u8 known = file_checks ? file_checks[row] : (u8)FILE_NOT_LOOKED_AT;
    switch (known) {
    case FILE_IS_ROWS:
        return 0;
    case FILE_MISSING:
        return OS_MOVE_SOURCE_MISSING;
    case FILE_OTHER:
        return APPLY_FILE_CHANGED;
    }
    OsFileId id;
    const u8 kind = os_name_identity(folder_of(row), name, &id);
    return judge_row_file(&plan_file(row), kind, id);
}

i32 apply_move_checked(void*, i32 row, Str from, Str to) {
    i32 code = check_row_file(row, from);
    if (code) return code;
    const OsFolder* folder = folder_of(row);
    // Where the system can, the move itself is pinned to the file just checked.
    code = os_move_name_pinned(folder, from, to, plan_file(row));
    if (code == OS_MOVE_OTHER_FILE) code = APPLY_FILE_CHANGED;
    // Where the id goes with the name's place (FAT on Windows), the file that
    // was just checked and moved has the id of its new place from now on, or
    // its next step (from a temporary name) would take it for another file.
    if (code == OS_MOVE_OK && !folder_keeps_ids[folder - open_folders]) os_name_identity(folder, to, &plan_file(row));
    return code;
}

i32 apply_swap_checked(void*, i32 row, Str name, i32 other, Str other_name) {
    i32 code = check_row_file(row, name);
    if (code == 0) code = check_row_file(other, other_name);
    return code ? code : os_swap_names(folder_of(row), name, other_name);
}

// Whether Apply does some of its work for n files on a thread of its own
// beside the workers' looks: for a batch large enough, where there are
// workers (none on one processor, nor in a child made by fork()).
static bool work_beside(i32 n) { return n >= tuning.apply_beside_from && os_worker_count() > 1; }

// Identities of names in the rows' folders, spread over the workers in pieces
// of this many rows; each piece holds the folder of its rows open (the rows
// of one folder follow each other), so a name costs one look-up in it.
static const i32 LOOK_PIECE = 256;

static u8 identity_in_folder(OsFolder* folder, const FileEntry& e, Str name, OsFileId* id) {
    os_reopen_folder(folder, entry_directory(e));
    return os_name_identity(folder, name, id);
}

// ---------------------------------------------------------------------------
// The plan and the moves

enum : u8 {
    ROW_STILL = 0,           // not to be moved
    ROW_PENDING = 1,         // to be moved, not yet tried
    ROW_DONE = 2,            // under its new name
    ROW_FAILED = 3,          // not renamed, under its old name
    ROW_AT_TEMP = 4,         // stepped aside to break a cycle, on its way
    ROW_FAILED_AT_TEMP = 5,  // not renamed, under its temporary name
    ROW_HELD = 6,            // a companion waiting for its row to move
    ROW_STOPPED = 7          // a row a stop left before its move, while its companions settle
};

enum : u8 { STEP_OLD_TO_NEW, STEP_OLD_TO_TEMP, STEP_TEMP_TO_NEW, STEP_TEMP_TO_OLD };

struct ApplyRun {
    i32* waits_on;    // the row whose old name this row's new name is, or -1
    i32* waiter;      // the row that waits for this row's old name, or -1
    i32* held;        // while its file is under another row's old name (on its
                      // way round a cycle): that row; else -1
    u8* state;        // ROW_
    u8* reason;       // why it failed
    u8* temp_try;     // which temporary name it has (apply_temp_name's attempt)
    u8* failed_step;  // the move that failed (STEP_)
    i32* came_from;   // for a row under its new name: the row whose old name its file
                      // left, CAME_FROM_TEMP, or CAME_BY_TRADE
};

enum { CAME_FROM_TEMP = -1, CAME_BY_TRADE = -2 };

static bool fits_path(const FileEntry& e, Str name) {
    return entry_directory(e).len + name.len <= OS_PATH_CAPACITY - 1;
}

// The name row r's file is under until it reaches a temporary or its new
// name: its own old name, or another row's on the way round a cycle. (The
// rows' current names change only after all the moves.)
static i32 name_holder(const ApplyRun* run, i32 r) { return run->held[r] >= 0 ? run->held[r] : r; }
static Str where_now(const ApplyRun* run, i32 r) { return str_of(plan_name(name_holder(run, r))); }

static i32 do_step(ApplyRun* run, i32 r, u8 step) {
    const FileEntry& e = plan_row(r);
    char temp[64];
    // Most steps go straight from the old name to the new one: the temporary
    // name is written only for the others.
    Str temp_name = {0, temp};
    if (step != STEP_OLD_TO_NEW) temp_name.len = apply_temp_name(temp, sizeof temp, r, run->temp_try[r]);
    bool from_temp = step == STEP_TEMP_TO_NEW || step == STEP_TEMP_TO_OLD;
    Str from = from_temp ? temp_name : where_now(run, r);
    Str to = step == STEP_OLD_TO_TEMP   ? temp_name
             : step == STEP_TEMP_TO_OLD ? str_of(plan_name(r))
                                        : str_of(plan_new_name(r));
    // The old and new names were checked to fit a path before; a temporary
    // name that does not fit is refused, never cut.
    if (!fits_path(e, from) || !fits_path(e, to)) return APPLY_PATH_TOO_LONG;
    return apply_mover(apply_mover_context, r, from, to);
}

// Moves row r's file to its first free temporary name. 0 or the reason.
static i32 step_aside(ApplyRun* run, i32 r) {
    i32 code = OS_MOVE_FAILED;
    for (i32 attempt = 0; attempt < APPLY_TEMP_ATTEMPTS; attempt++) {
        run->temp_try[r] = (u8)attempt;
        code = do_step(run, r, STEP_OLD_TO_TEMP);
        if (code == OS_MOVE_OK) run->held[r] = -1;
        if (code != OS_MOVE_TARGET_TAKEN) break;
    }
    return code;
}

static void fail(ApplyRun* run, i32 r, u8 state, i32 code, u8 step) {
    run->state[r] = state;
    run->reason[r] = (u8)code;
    run->failed_step[r] = step;
}

// Row r's file straight to its new name, whose old holder (if any) has moved.
static void move_direct(ApplyRun* run, i32 r) {
    if (run->state[r] != ROW_PENDING) return;
    const i32 holder = name_holder(run, r);
    i32 code = do_step(run, r, STEP_OLD_TO_NEW);
    if (code == OS_MOVE_OK) {
        run->state[r] = ROW_DONE;
        run->came_from[r] = holder;
        return;
    }
    // Another row wants this file's name: the file steps aside so that row
    // can move, and tries its old name again at the end. A file that is not
    // the row's own (or is gone) is never touched.
    bool someone_waits = run->waiter[name_holder(run, r)] >= 0;
    if (someone_waits && code != APPLY_FILE_CHANGED && code != OS_MOVE_SOURCE_MISSING && step_aside(run, r) == 0)
        fail(run, r, ROW_FAILED_AT_TEMP, code, STEP_OLD_TO_NEW);
    else fail(run, r, ROW_FAILED, code, STEP_OLD_TO_NEW);
}

// The rows of a folder share its path (and usually its bytes): its part of
// the hash is taken once for them.
struct NameHasher {
    const char* folder = nullptr;
    i64 folder_len = -1;
    u64 folder_hash = 0;
};

// Names are keys as the folder compares them: a case-only rename in a folder
// that ignores case wants its own name, a cycle of one, which takes a
// temporary name (Linux refuses to rename a file onto itself by another case).
static u32 name_hash(NameHasher* hasher, const FileEntry& e, const StrBuf& name) {
    const Str d = entry_directory(e);
    if (d.data != hasher->folder || d.len != hasher->folder_len) {
        hasher->folder = d.data;
        hasher->folder_len = d.len;
        hasher->folder_hash = row_hash_bytes(row_hash_begin(), d.data, d.len, false);
    }
    return row_hash_end(row_hash_name(hasher->folder_hash, str_of(name)));
}

static bool same_name(const FileEntry& e, const StrBuf& a, const StrBuf& b) {
    return names_equal_in_folder(e, str_of(a), str_of(b));
}

// Finds for every file to be moved (or held) the file whose old name it wants.
// False when there is no memory for the table.
static bool link_rows(ApplyRun* run, i32 n) {
    static RowIndex old_names;
    if (!row_index_reset(&old_names, n)) return false;
    auto to_move = [&](i32 r) { return run->state[r] == ROW_PENDING || run->state[r] == ROW_HELD; };
    NameHasher hasher;
    for (i32 r = 0; r < n; r++)
        if (to_move(r)) row_index_add(&old_names, name_hash(&hasher, plan_row(r), plan_name(r)), r);
    for (i32 r = 0; r < n; r++) {
        run->waits_on[r] = -1;
        run->waiter[r] = -1;
    }
    for (i32 r = 0; r < n; r++) {
        if (!to_move(r)) continue;
        const FileEntry& e = plan_row(r);
        const StrBuf& wanted = plan_new_name(r);
        i32 s = row_index_find(&old_names, name_hash(&hasher, e, wanted), [&](i32 row) {
            return same_bytes(entry_directory(plan_row(row)), entry_directory(e)) &&
                   same_name(e, plan_name(row), wanted);
        });
        // Two rows can want one name only when the duplicate check let them
        // (it looks at a name's first 512 bytes): the second just tries, and
        // the no-replace move refuses it.
        if (s < 0 || run->waiter[s] >= 0) continue;
        // A cycle of one: a case-only rename where case does not count.
        run->waits_on[r] = s;
        run->waiter[s] = r;
    }
    return true;
}

// With `aside`'s file under its temporary name, the rest of its cycle moves as
// a chain, then that file takes its new name. Rows of the cycle that are done
// already (by trades) are passed over.
static void finish_cycle(ApplyRun* run, i32 aside) {
    run->state[aside] = ROW_AT_TEMP;
    for (i32 r = run->waiter[aside]; r != aside; r = run->waiter[r]) {
        // A failed step aside is no failed rename: that file tries its move now.
        if (run->state[r] == ROW_FAILED && run->failed_step[r] == STEP_OLD_TO_TEMP) run->state[r] = ROW_PENDING;
        move_direct(run, r);
    }
    i32 code = do_step(run, aside, STEP_TEMP_TO_NEW);
    run->came_from[aside] = CAME_FROM_TEMP;
    if (code == OS_MOVE_OK) run->state[aside] = ROW_DONE;
    else fail(run, aside, ROW_FAILED_AT_TEMP, code, STEP_TEMP_TO_NEW);
}

// The cycle through `start`, broken with a temporary name: the first of its
// rows still to move whose file can step aside does, and the cycle finishes.
static void break_cycle(ApplyRun* run, i32 start) {
    i32 aside = start;
    do {
        if (run->state[aside] == ROW_PENDING) {
            i32 code = step_aside(run, aside);
            if (code == 0) {
                finish_cycle(run, aside);
                return;
            }
            fail(run, aside, ROW_FAILED, code, STEP_OLD_TO_TEMP);
        }
        aside = run->waiter[aside];
    } while (aside != start);
    // No file of the cycle could move: all failed.
}

// Trade row `first`'s file and `other`'s, under the names they are under now
// (old names of the cycle's rows, which fit a path).
static i32 trade(ApplyRun* run, i32 first, i32 other, Str other_name) {
    return apply_swapper(apply_mover_context, first, where_now(run, first), other, other_name);
}

// Takes first's trades back, the last first, until its file is under its own
// old name again and so is every file it put in place. False when a trade
// back fails: first's file is then where that left it.
static bool trade_back(ApplyRun* run, i32 first) {
    while (run->held[first] >= 0) {
        const i32 placed = run->held[first];
        const i32 before = run->waits_on[placed];  // placed's file is under before's old name
        if (trade(run, first, placed, str_of(plan_name(before))) != OS_MOVE_OK) return false;
        run->state[placed] = ROW_PENDING;
        run->held[first] = before == first ? -1 : before;
    }
    return true;
}

// The cycle through `first` by trades of names (os_swap_names): first's file
// trades with the file that wants its name, which is then in place, and
// takes that file's old name, which the next row of the cycle wants; and so
// on, until the last trade puts first's file under its own new name. Every
// name of the cycle stays taken throughout, and no temporary name is needed.
// False when the first trade fails, with nothing moved. When a later one
// fails, first's file steps aside from where it is, which leaves the cycle as
// if it had stepped aside at the start; where it cannot, the trades are taken
// back and the cycle is broken as it would have been from the start.
static bool trade_round(ApplyRun* run, i32 first) {
    if (run->waiter[first] == first) return false;  // a case-only rename: a name cannot trade with itself
    // A trade keeps the two names as they are written; where the folder
    // ignores case, a new name may differ from the old name it takes in case
    // alone, and only a move writes it.
    i32 r = first;
    do {
        if (!same_bytes(plan_new_name(r), plan_name(run->waits_on[r]))) return false;
        r = run->waiter[r];
    } while (r != first);
    for (r = run->waiter[first]; r != first; r = run->waiter[r]) {
        if (trade(run, first, r, str_of(plan_name(r))) == OS_MOVE_OK) {
            run->state[r] = ROW_DONE;
            run->came_from[r] = CAME_BY_TRADE;
            run->held[first] = r;
            continue;
        }
        if (run->held[first] < 0) return false;
        if (step_aside(run, first) == 0) finish_cycle(run, first);
        else {
            trade_back(run, first);  // if that fails, the cycle breaks from where the file is
            break_cycle(run, first);
        }
        return true;
    }
    run->state[first] = ROW_DONE;
    run->came_from[first] = CAME_BY_TRADE;
    run->held[first] = -1;
    return true;
}

// The look at every file to be moved, before the first move (see file_checks).
struct CheckJob {
    const ApplyRun* run;
    u8* checks;
    i32 n;
};

static void check_piece(void* context, i32 piece) {
    const CheckJob* job = (const CheckJob*)context;
    OsFolder folder = OS_NO_FOLDER;
    const PieceRange rows = os_piece_range(piece, job->n, LOOK_PIECE);
    for (i32 r = rows.begin; r < rows.end; r++) {
        job->checks[r] = FILE_NOT_LOOKED_AT;
        if (job->run->state[r] != ROW_PENDING) continue;
        OsFileId id;
        const u8 kind = identity_in_folder(&folder, plan_row(r), str_of(plan_name(r)), &id);
        const i32 code = judge_row_file(&plan_file(r), kind, id);
        u8 check = FILE_OTHER;
        if (code == 0) check = FILE_IS_ROWS;
        else if (code == OS_MOVE_SOURCE_MISSING) check = FILE_MISSING;
        job->checks[r] = check;
    }
    os_close_folder(&folder);
}

static void check_files(const ApplyRun* run, i32 n, u8* checks) {
    CheckJob job = {run, checks, n};
    os_parallel_run(os_piece_count(n, LOOK_PIECE), check_piece, &job);
}

// What needs no worker beside that look, on a thread of its own: the
// listings of the existing-file check (find_free_names) and the journal's
// batch in memory. The batch reads the files' identities, which the look
// fills in where a row does not know its own: it is built here only when
// every file of the batch knows it.
struct BesideLook {
    u8* no_look_up;   // the rows' new names vacated (as far as the plan knows), then those listed free
    const u8* moves;  // the journal's files
    i32 n;
    bool journal;  // build the batch
};

static void beside_look(void* context, i32) {
    const BesideLook* b = (const BesideLook*)context;
    find_free_names(b->no_look_up);
    if (b->journal) journal_prepare(b->moves, b->n);
}

// The rows of the cycle through `first` (for the progress count).
static i32 cycle_length(const ApplyRun* run, i32 first) {
    i32 length = 1;
    for (i32 r = run->waiter[first]; r >= 0 && r != first; r = run->waiter[r]) length++;
    return length;
}

// Asked to stop, the moves end between two files: a chain stops after its
// last move (the next file's new name is free, its file still under its old
// name), a cycle is always finished, so no file is left under a temporary or
// another row's name. Rows not reached stay ROW_PENDING.
static void run_moves(ApplyRun* run, i32 n, bool stoppable = true) {
    // Chains, from their free ends: each file moves into the name its
    // predecessor has just left.
    for (i32 head = 0; head < n; head++) {
        if (run->state[head] != ROW_PENDING || run->waits_on[head] >= 0) continue;
        for (i32 r = head; r >= 0; r = run->waiter[r]) {
            if (stoppable && progress_stop_asked()) break;
            move_direct(run, r);
            progress_step(1);
        }
    }
    // What is left lies on cycles: by trades where the file system can,
    // else (and for what a failed trade leaves) with a temporary name.
    for (i32 first = 0; first < n; first++) {
        if (run->state[first] != ROW_PENDING || (stoppable && progress_stop_asked())) continue;
        const i32 length = cycle_length(run, first);
        if (!trade_round(run, first)) break_cycle(run, first);
        progress_step(length);
    }
    // Only now, with every other move done, do files that stepped aside try
    // their old names again.
    for (i32 r = 0; r < n; r++)
        if (run->state[r] == ROW_FAILED_AT_TEMP && do_step(run, r, STEP_TEMP_TO_OLD) == OS_MOVE_OK)
            run->state[r] = ROW_FAILED;
}

// A file that waits, directly or through others, for a held one's name is
// held too: the moves start only at names that are free or freed.
static void hold_waiters(ApplyRun* run, i32 n) {
    for (i32 h = 0; h < n; h++)
        if (run->state[h] == ROW_HELD)
            for (i32 r = run->waiter[h]; r >= 0 && run->state[r] == ROW_PENDING; r = run->waiter[r])
                run->state[r] = ROW_HELD;
}

// Once its row has moved, each companion goes where the row went: to its new
// name beside the renamed row; nowhere beside a row still under its old
// name; aside to a temporary name when the row's file is anywhere else, since
// the row's old name may hold another row's file now. A row held because it
// wants a companion's name goes with the companions. They move as the rows
// did, in chains and cycles, round after round while some are still held
// (the companions of a row that was held wait for the next round).
//
// After a stop the companions of the rows that moved still follow them (a
// photo never leaves its sidecar behind), and the rows the stop left, with
// their companions, stay where they are.
static void follow_rows(ApplyRun* run, i32 rows, i32 n) {
    if (n == rows) return;  // no companion moves: nothing is held
    for (i32 r = 0; r < rows; r++)
        if (run->state[r] == ROW_PENDING) run->state[r] = ROW_STOPPED;
    for (;;) {
        for (i32 m = 0; m < n; m++) {
            if (run->state[m] != ROW_HELD) continue;
            const i32 row = plan_leader(m);
            const u8 went = row < 0 ? (u8)ROW_DONE : run->state[row];
            if (went == ROW_HELD || went == ROW_STOPPED) continue;  // the next round, or never
            if (went == ROW_DONE) run->state[m] = ROW_PENDING;
            else if (went == ROW_STILL || (went == ROW_FAILED && run->held[row] < 0))
                fail(run, m, ROW_FAILED, APPLY_ROW_STAYED, STEP_OLD_TO_NEW);
            else if (i32 code = step_aside(run, m)) fail(run, m, ROW_FAILED, code, STEP_OLD_TO_TEMP);
            else run->state[m] = ROW_AT_TEMP;  // not ROW_FAILED_AT_TEMP yet: run_moves would put it back
        }
        bool linked = link_rows(run, n);
        if (linked) hold_waiters(run, n);
        i32 pending = 0;
        for (i32 m = 0; m < n; m++) {
            if (!linked && (run->state[m] == ROW_PENDING || run->state[m] == ROW_HELD))
                fail(run, m, ROW_FAILED, OS_MOVE_FAILED, STEP_OLD_TO_NEW);
            pending += run->state[m] == ROW_PENDING;
        }
        if (pending == 0) break;
        run_moves(run, n, false);
    }
    for (i32 m = 0; m < n; m++) {
        // A stop left these (a companion, with its row): still to be moved.
        if (run->state[m] == ROW_STOPPED) run->state[m] = ROW_PENDING;
        if (run->state[m] == ROW_HELD && m >= rows && plan_leader(m) >= 0 && run->state[plan_leader(m)] == ROW_PENDING)
            run->state[m] = ROW_PENDING;
        if (run->state[m] == ROW_HELD) fail(run, m, ROW_FAILED, APPLY_ROW_STAYED, STEP_OLD_TO_NEW);
        if (m >= rows && run->state[m] == ROW_AT_TEMP)
            fail(run, m, ROW_FAILED_AT_TEMP, APPLY_ROW_STAYED, STEP_OLD_TO_TEMP);
    }
    // A companion that could not move while its row did is under a name of
    // the row's old stem, where another row's file may be now, or on its way
    // under another companion's name: it steps aside, and tries its new name
    // once more from there (the names the others freed may let it).
    for (i32 m = rows; m < n; m++) {
        const i32 row = plan_leader(m);
        if (run->state[m] != ROW_FAILED || run->reason[m] == APPLY_ROW_STAYED || run->state[row] != ROW_DONE) continue;
        if (run->held[m] < 0) {
            OsFileId id;
            const u8 kind = os_name_identity(folder_of(m), str_of(plan_name(row)), &id);
            if (kind == OS_PATH_MISSING || os_file_id_equal(id, plan_file(row))) continue;  // nobody else there
        }
        if (step_aside(run, m) == 0) run->state[m] = ROW_AT_TEMP;
    }
    for (i32 m = rows; m < n; m++) {
        if (run->state[m] != ROW_AT_TEMP) continue;
        const i32 code = do_step(run, m, STEP_TEMP_TO_NEW);
        run->came_from[m] = CAME_FROM_TEMP;
        if (code == OS_MOVE_OK) run->state[m] = ROW_DONE;
        else fail(run, m, ROW_FAILED_AT_TEMP, code, STEP_TEMP_TO_NEW);
    }
}

// ---------------------------------------------------------------------------
// After the moves

// Between the check that the file under a name is the row's and the move,
// another program can put a file of its own under that name (a rename over
// it); the move then gives that file the user's new name. Every new name is
// looked at again once all moves are done, spread over the workers as the
// existing-file check is: a file there that is not the row's is moved back
// to the name it came from (never replacing anything) where it can be.
struct VerifyJob {
    const ApplyRun* run;
    u8* wrong;  // 1 for a row under whose new name another file is
    i32 n;
};

static void verify_piece(void* context, i32 piece) {
    const VerifyJob* job = (const VerifyJob*)context;
    OsFolder folder = OS_NO_FOLDER;
    const PieceRange rows = os_piece_range(piece, job->n, LOOK_PIECE);
    for (i32 r = rows.begin; r < rows.end; r++) {
        const bool unstable = job->wrong[r] != 0;
        job->wrong[r] = 0;
        if (job->run->state[r] != ROW_DONE || unstable) continue;
        const FileEntry& e = plan_row(r);
        OsFileId id;
        const u8 kind = identity_in_folder(&folder, e, str_of(plan_new_name(r)), &id);
        // Gone since (moved on by the user or another program) is no stranger.
        if (kind == OS_PATH_MISSING) continue;
        job->wrong[r] = (kind != OS_PATH_FILE && kind != OS_PATH_LINK) || !os_file_id_equal(id, plan_file(r));
    }
    os_close_folder(&folder);
}

// Whether the file left its name (for the folders to sync, and the journal).
static bool file_moved(const ApplyRun* run, i32 r) {
    return run->state[r] == ROW_DONE || run->state[r] == ROW_FAILED_AT_TEMP || run->held[r] >= 0;
}

struct FolderSync {
    const u8* moved;
    i32 n;
};

static void sync_folders(void* context, i32) {
    const FolderSync* f = (const FolderSync*)context;
    journal_sync_folders(f->moved, f->n);
}

// True when the folders were synced after the last move.
static bool verify_moves(ApplyRun* run, i32 n, u8* wrong, u8* moved) {
    // Where a move gives a file a new identity (FAT on Windows), it cannot
    // be told afterwards: those rows are marked 1 to be passed over. Rows of
    // one folder follow each other: one question per folder.
    Str last = {-1, nullptr};
    u8 keeps = 1;
    for (i32 r = 0; r < n; r++) {
        const Str d = entry_directory(plan_row(r));
        if (run->state[r] == ROW_DONE && !same_bytes(last, d)) {
            keeps = os_folder_keeps_ids(d);
            last = d;
        }
        wrong[r] = !keeps;
    }
    // Meanwhile the folders the files moved in reach the disk, on a thread of
    // their own: the journal's batch is marked done only after that.
    for (i32 r = 0; r < n; r++) moved[r] = file_moved(run, r);
    FolderSync sync = {moved, n};
    OsThread* thread = work_beside(n) ? os_thread_start(sync_folders, &sync) : nullptr;
    VerifyJob job = {run, wrong, n};
    os_parallel_run(os_piece_count(n, LOOK_PIECE), verify_piece, &job);
    if (!thread) sync_folders(&sync, 0);
    os_thread_wait(thread, -1);
    bool synced = true;
    char from[OS_PATH_CAPACITY], to[OS_PATH_CAPACITY], temp[64];
    for (i32 r = 0; r < n; r++) {
        if (!wrong[r]) continue;
        synced = false;  // a file may be put back: journal_finish syncs again
        const FileEntry& e = plan_row(r);
        i32 code = APPLY_SWAPPED_STAYS;
        const i32 came = run->came_from[r];
        if (came != CAME_BY_TRADE) {
            Str back = came == CAME_FROM_TEMP ? Str{apply_temp_name(temp, sizeof temp, r, run->temp_try[r]), temp}
                                              : str_of(plan_name(came));
            i32 from_len = path_join(from, entry_directory(e), str_of(plan_new_name(r)));
            i32 to_len = path_join(to, entry_directory(e), back);
            if (from_len >= 0 && to_len >= 0 && os_move_file(Str{from_len, from}, Str{to_len, to}) == OS_MOVE_OK)
                code = APPLY_SWAPPED_BACK;
        }
        fail(run, r, ROW_FAILED, code, STEP_OLD_TO_NEW);
        run->held[r] = -1;
    }
    return synced;
}

static void print_escaped(const char* before, Str text) {
    char escaped[OS_PATH_CAPACITY * 4];
    format_escaped(escaped, sizeof escaped, text);
    os_print("%s%s", before, escaped);
}

static void report(const ApplyRun* run, i32 n) {
    i32 first_failed = -1;
    for (i32 r = 0; r < n; r++) {
        if (run->state[r] != ROW_FAILED && run->state[r] != ROW_FAILED_AT_TEMP) continue;
        if (first_failed < 0) first_failed = r;
        const FileEntry& e = plan_row(r);
        // Names are escaped: a file name must not drive the terminal.
        print_escaped("Not renamed: ", entry_directory(e));
        print_escaped("", str_of(plan_name(r)));
        print_escaped(" -> ", str_of(plan_new_name(r)));
        os_print(": %s", apply_failure_text(run->reason[r]));
        if (run->state[r] == ROW_FAILED_AT_TEMP) {
            char temp[64];
            apply_temp_name(temp, sizeof temp, r, run->temp_try[r]);
            os_print("; the file waits under %s", temp);
        }
        if (run->state[r] == ROW_FAILED && run->held[r] >= 0)
            print_escaped("; the file waits under ", str_of(plan_name(run->held[r])));
        if (run->reason[r] == OS_MOVE_STRAY_LINK) {
            char temp[64];
            apply_temp_name(temp, sizeof temp, r, run->temp_try[r]);
            Str stray =
                run->failed_step[r] == STEP_OLD_TO_TEMP ? Str{(i64)strlen(temp), temp} : str_of(plan_new_name(r));
            print_escaped(" (", entry_directory(e));
            print_escaped("", stray);
            os_print(")");
        }
        os_print("\n");
    }
    char done[32], wanted[32], failed[32], rest[32];
    format_count(done, sizeof done, apply_last_wanted - apply_last_failed - apply_last_stopped);
    format_count(wanted, sizeof wanted, apply_last_wanted);
    format_count(failed, sizeof failed, apply_last_failed);
    format_count(rest, sizeof rest, apply_last_stopped);  // for standard output
    if (apply_last_stopped) {
        // Stopped by the user: every file is under one of its row's names.
        os_print("Stopped: renamed %s of %s files; %s not yet, %s failed\n", done, wanted, rest, failed);
        // Short, to leave room for the offers beside it in the top bar.
        if (apply_last_failed) message_postf(MESSAGE_WARNING, "Stopped at %s of %s; %s failed", done, wanted, failed);
        else message_postf(MESSAGE_WARNING, "Stopped at %s of %s", done, wanted);
    } else if (apply_last_failed) {
        os_print("Renamed %s of %s files; %s failed\n", done, wanted, failed);
        char name[MESSAGE_TEXT_CAPACITY];
        format_escaped(name, 96, str_of(plan_name(first_failed)));
        message_postf(MESSAGE_ERROR, "Renamed %s of %s files; %s failed (%s: %s)", done, wanted, failed, name,
                      apply_failure_text(run->reason[first_failed]));
    } else {
        os_print("Renamed %s of %s files\n", done, wanted);
        message_postf(MESSAGE_INFO, "Renamed %s of %s files", done, wanted);
    }
}

const char* apply_row_problem(const FileEntry& e) {
    if (e.flags & ENTRY_DUPLICATE_NAME) return "another row has this new name";
    if (e.flags & ENTRY_FILE_EXISTS) return "a file with this new name exists";
    if (e.flags & ENTRY_MOVE_FAILED) return apply_failure_text(entry_failure(e));
    return nullptr;
}

// Red rows stop Apply before it starts: it says so, with their count.
static void refuse_red_rows() {
    i32 duplicates = 0, taken = 0;
    for (i32 i = 0; i < entry_list.count; i++) {
        duplicates += (entry_list.items[i].flags & ENTRY_DUPLICATE_NAME) != 0;
        taken += (entry_list.items[i].flags & (ENTRY_DUPLICATE_NAME | ENTRY_FILE_EXISTS)) == ENTRY_FILE_EXISTS;
    }
    char a[32], b[32];
    format_count(a, sizeof a, duplicates);
    format_count(b, sizeof b, taken);
    char text[MESSAGE_TEXT_CAPACITY];
    i32 len;
    if (duplicates && taken)
        len = format_bounded(text, sizeof text,
                             "Nothing renamed: %s rows share a new name and %s new names are taken on disk (red rows)",
                             a, b);
    else if (duplicates)
        len = format_bounded(text, sizeof text, "Nothing renamed: %s red rows share a new name with another row", a);
    else len = format_bounded(text, sizeof text, "Nothing renamed: %s red rows want names taken on disk", b);
    message_post(MESSAGE_WARNING, Str{len, text});
    os_print("%s\n", text);
}

// The Apply under way between apply_begin and apply_end: its plan and the
// files' states (one block), on whichever thread moves the files.
struct ApplyBatch {
    ApplyRun run;
    u8* block;
    u8* moves;    // which files the journal covers, then which moved
    u8* left;     // files of the journal not renamed; first, the after-move check's
    u8* checks;   // file_checks while the files move; then which files moved (for the folders' sync)
    bool synced;  // the folders the files moved in were synced after the last move
    i32 n;        // files of the plan: the rows', then the companions that move with them
    i32 rows;     // of which rows
};
static ApplyBatch batch;

// Bad names, red rows or a companion's taken name stop Apply before it
// starts, with a message; true then.
static bool refused() {
    if (any_bad_name) {
        // A move would change the name on its way or fail: none of the batch starts.
        i32 bad = 0;
        for (i32 i = 0; i < entry_list.count; i++) bad += (entry_list.items[i].flags & ENTRY_BAD_NAME) ? 1 : 0;
        message_postf(MESSAGE_ERROR, "Nothing renamed: %i new %s break%s Windows' rules (the red rows say why)", bad,
                      bad == 1 ? "name" : "names", bad == 1 ? "s" : "");
        os_print("Not renamed: %i new %s break Windows' rules for names\n", bad, bad == 1 ? "name" : "names");
        return true;
    }
    if (any_duplicate_name || any_file_exists) {
        refuse_red_rows();
        return true;
    }
    // A companion whose new name is taken would be left behind: nothing starts.
    if (check_companion_names()) {
        i32 red = 0;
        for (i32 i = 0; i < entry_list.count; i++) red += (entry_list.items[i].flags & ENTRY_COMPANION_CLASH) != 0;
        message_postf(MESSAGE_WARNING, "Nothing renamed: %i red %s companion files whose new names are taken", red,
                      red == 1 ? "row has" : "rows have");
        os_print("Not renamed: %i %s companion files whose new names are taken\n", red,
                 red == 1 ? "row has" : "rows have");
        return true;
    }
    return false;
}

static void no_memory_for_plan(i32 n) {
    os_print("Not renamed: no memory for the plan of %i files\n", n);
    message_postf(MESSAGE_ERROR, "Nothing renamed: no memory for the plan of %i files", n);
}

// Apply ends before the journal: what it made is freed, and a plan that
// could not be made says why unless a refusal already did.
static bool give_up(u8* block, bool no_memory) {
    if (no_memory) {
        check_existing_files();
        if (!refused()) no_memory_for_plan(entry_list.count);
    }
    companion_moves_free();
    if (block) os_free(block);
    return false;
}

bool apply_begin() {
    apply_last_stopped = 0;
    for (i32 i = 0; i < entry_list.count; i++) entry_list.items[i].flags &= ~(ENTRY_MOVE_FAILED | ENTRY_FAILURE_MASK);
    apply_last_wanted = apply_last_failed = 0;
    check_duplicate_names();
    if (entry_list.count == 0) return false;
    // The plan's files: the rows', then the companions that move with them.
    const i32 rows = entry_list.count;
    const i32 n = companion_moves_plan() ? plan_count() : -1;
    // One block for the run's arrays: 4 x i32 and 7 x u8 per file.
    u8* block = n > 0 ? (u8*)os_alloc((u32)n * 23) : nullptr;
    if (!block) return give_up(nullptr, true);
    ApplyRun& run = batch.run;
    run.waits_on = (i32*)block;
    run.waiter = run.waits_on + n;
    run.held = run.waiter + n;
    run.came_from = run.held + n;
    run.state = (u8*)(run.came_from + n);
    run.reason = run.state + n;
    run.temp_try = run.reason + n;
    run.failed_step = run.temp_try + n;
    u8* moves = batch.moves = run.failed_step + n;
    u8* left = batch.left = moves + n;
    u8* checks = batch.checks = left + n;

    i32 wanted = 0;
    for (i32 r = 0; r < n; r++) {
        const StrBuf& name = plan_name(r);
        const StrBuf& new_name = plan_new_name(r);
        run.held[r] = -1;
        run.came_from[r] = CAME_BY_TRADE;
        run.reason[r] = 0;
        run.temp_try[r] = 0;
        run.failed_step[r] = 0;
        run.state[r] = same_bytes(name, new_name) ? ROW_STILL : ROW_PENDING;
        if (run.state[r] == ROW_STILL) continue;
        wanted++;
        // Both names must fit a path buffer. A temporary name that does not fit
        // is refused when it is needed, before anything moves.
        i64 longest = name.len > new_name.len ? name.len : new_name.len;
        if (entry_directory(plan_row(r)).len + longest > OS_PATH_CAPACITY - 1)
            fail(&run, r, ROW_FAILED, APPLY_PATH_TOO_LONG, 0);
    }
    // The journal covers the companions; they wait for their rows to move (follow_rows).
    for (i32 r = 0; r < n; r++) moves[r] = run.state[r] == ROW_PENDING;
    for (i32 r = rows; r < n; r++)
        if (run.state[r] == ROW_PENDING) run.state[r] = ROW_HELD;
    if (!link_rows(&run, n)) return give_up(block, true);
    hold_waiters(&run, n);
    // The plan and the look at every file to move come before the
    // existing-file check: a new name under which the file of a row that
    // moves away was just seen needs no look-up of its own. The listings
    // beside that look take such a name as vacated; the ones the look then
    // does not find the moving file under are looked up after all.
    bool ids_known = true;
    for (i32 r = 0; r < n; r++) {
        left[r] = run.waits_on[r] >= 0;
        ids_known &= !moves[r] || os_file_id_known(plan_file(r));
    }
    BesideLook beside = {left, moves, n, ids_known};
    OsThread* thread = work_beside(n) ? os_thread_start(beside_look, &beside) : nullptr;
    if (!thread) find_free_names(left);
    check_files(&run, n, checks);
    os_thread_wait(thread, -1);
    for (i32 r = 0; r < n; r++)
        if (run.waits_on[r] >= 0 && checks[run.waits_on[r]] != FILE_IS_ROWS) left[r] = 0;  // not vacated: looked up
    check_existing_files_listed(left);
    if (refused()) {
        journal_forget_prepared();
        return give_up(block, false);
    }
    apply_last_wanted = wanted;
    // The journal is on disk before the first move.
    const u8 journal = journal_begin(moves, n);
    if (journal == JOURNAL_BUSY) {
        // Another instance is renaming with this journal: nothing moves now.
        for (i32 r = 0; r < rows; r++)
            if (run.state[r] != ROW_STILL) {
                entry_list.items[r].flags |= ENTRY_MOVE_FAILED | ((u32)APPLY_JOURNAL_BUSY << ENTRY_FAILURE_SHIFT);
                apply_last_failed++;
            }
        return give_up(block, false);
    }
    if (journal == JOURNAL_NONE && journal_folder().len > 0) {
        char where[OS_PATH_CAPACITY * 4];
        format_escaped(where, sizeof where, journal_folder());
        os_print("No journal of this Apply could be written in %s; renaming without one.\n", where);
        message_postf(MESSAGE_ERROR, "No journal of this Apply could be written in %s; renamed without one", where);
    } else if (journal == JOURNAL_WRITTEN && journal_rows_left_out > 0) {
        os_print("%i files whose names a journal cannot hold (control characters) are renamed without one.\n",
                 journal_rows_left_out);
        message_postf(MESSAGE_WARNING,
                      "%i files whose names the journal cannot hold (control characters) were renamed without it",
                      journal_rows_left_out);
    }
    batch.block = block;
    batch.n = n;
    batch.rows = rows;
    return true;
}

void apply_move_files() {
    file_checks = batch.checks;
    run_moves(&batch.run, batch.n);
    follow_rows(&batch.run, batch.rows, batch.n);
    file_checks = nullptr;
    close_folders();
    batch.synced = verify_moves(&batch.run, batch.n, batch.left, batch.checks);
}

void apply_end() {
    ApplyRun& run = batch.run;
    const i32 n = batch.n;
    u8* moves = batch.moves;
    u8* left = batch.left;
    char temp[64];
    for (i32 r = 0; r < n; r++) {
        // Rows a stop left before their move are not taken back either.
        left[r] = moves[r] &&
                  (run.state[r] == ROW_FAILED || run.state[r] == ROW_FAILED_AT_TEMP || run.state[r] == ROW_PENDING);
        apply_last_stopped += run.state[r] == ROW_PENDING;
        moves[r] = file_moved(&run, r);
    }

    // A file left under another file's old name (a trade round a cycle, then
    // every way on refused) is there now; taken before that file's name changes.
    for (i32 r = 0; r < n; r++)
        if (run.state[r] == ROW_FAILED && run.held[r] >= 0) {
            const StrBuf& there = plan_name(run.held[r]);
            set_name(&plan_name(r), there.data, there.len);
        }
    for (i32 r = 0; r < n; r++) {
        StrBuf* name = &plan_name(r);
        const bool failed = run.state[r] == ROW_FAILED || run.state[r] == ROW_FAILED_AT_TEMP;
        if (run.state[r] == ROW_DONE) set_name(name, plan_new_name(r).data, plan_new_name(r).len);
        if (run.state[r] == ROW_FAILED_AT_TEMP) {
            const i32 len = apply_temp_name(temp, sizeof temp, r, run.temp_try[r]);
            set_name(name, temp, len);
        }
        apply_last_failed += failed;
        // A companion's mark goes to the row it becomes (companions_settle).
        if (failed && r < batch.rows)
            entry_list.items[r].flags |= ENTRY_MOVE_FAILED | ((u32)run.reason[r] << ENTRY_FAILURE_SHIFT);
        if (!failed) run.reason[r] = 0;
    }
    journal_finish(moves, left, n, batch.synced);
    report(&run, n);
    companions_settle(run.reason + batch.rows);
    os_free(batch.block);
    batch = ApplyBatch{};
}

void apply_changes() {
    if (!apply_begin()) return;
    apply_move_files();
    apply_end();
}

i32 select_failed_rows(bool before_extension) {
    i32 count = 0;
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        e->selections.count = 0;
        if (!(e->flags & ENTRY_MOVE_FAILED) || entry_hidden(*e)) continue;
        const i32 end = (i32)(before_extension ? name_extension_start(str_of(e->new_name)) : e->new_name.len);
        Selection caret = {end, end};
        entry_add_selection(e, caret);
        count++;
    }
    return count;
}

// Sets every new name back to the original or the current name, empties the
// selections and looks at the disk again (the caller's edit runs the
// duplicate check).
static void reset_new_names(bool to_original) {
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        if (entry_hidden(*e)) continue;  // the filter keeps hidden rows out of every edit
        const StrBuf& source = to_original ? e->original_name : e->current_name;
        e->selections.count = 0;
        strbuf_share(&e->new_name, source);  // the same block as the name it takes, when that is shared
    }
    check_existing_files();
}

void revert_changes() { reset_new_names(false); }

void restore_original_names() { reset_new_names(true); }
