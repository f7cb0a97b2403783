// work.cpp - long work off the window's thread (see work.h).
#include "ui/work.h"

#include "rename/apply.h"
#include "rename/companions.h"
#include "rename/entries.h"
#include "rename/file_data.h"
#include "rename/format.h"
#include "rename/journal.h"
#include "rename/messages.h"
#include "rename/name_rules.h"
#include "rename/progress.h"
#include "rename/sort.h"
#include "rename/validate.h"
#include "ui/elements.h"
#include "ui/fill_line.h"
#include "ui/layout.h"
#include "ui/row_edit.h"
#include "ui/ui_state.h"

WorkState work;

bool work_running() { return work.kind != WORK_NONE; }

// A task says it is done before it wakes the window: the thread itself may
// end a moment after the wake, and the frame then waits for that moment
// instead of going back to sleep with nothing left to wake it.
static void task_done() {
    os_atomic_store(&work.task_done, 1);
    os_wake_window();  // the frame takes the result in
}

static void move_files_task(void*, i32) {
    apply_move_files();
    task_done();
}

// The window's thread, once the moves have ended.
static void end_apply() {
    apply_end();
    if (apply_last_stopped > 0 && message_current()) {
        message_offer(MESSAGE_OFFER_STOPPED_APPLY);
        work.offers_armed = 0;
    }
    // Companions that no longer follow their rows' names came as rows of their own.
    row_edit_end(entry_list.count != work.apply_rows ? ROWS_DISK | ROWS_LIST : ROWS_DISK);
}

// The bar, the Cancel button and the offers come and go with the work.
static void top_bar_changed() {
    layout_all(ui.window_rect.w, ui.window_rect.h);
    dirty_add_view(SLOT_TOPBAR);
}

// Work that did not end in the quiet time: the top bar shows it from now on.
static void go_on_in_background(u8 kind, OsThread* thread) {
    work.kind = kind;
    work.thread = thread;
    work.shown_done = -1;
    work.stopping = 0;
    top_bar_changed();
}

void work_apply() {
    if (work_running()) return;
    row_edit_begin(ROW_EDIT_APPLY);
    work.apply_rows = entry_list.count;
    if (!apply_begin()) {
        // Undoing an Apply is not a matter of names in the list: after one
        // that ran, the history of edits starts again.
        const bool ran =
            !any_duplicate_name && !any_file_exists && !any_bad_name && !any_companion_clash && entry_list.count > 0;
        row_edit_end(ran ? ROWS_DISK : ROWS_NAMES);
        return;
    }
    progress_begin(apply_last_wanted);
    os_atomic_store(&work.task_done, 0);
    OsThread* thread = os_thread_start(move_files_task, nullptr);
    if (!thread) {
        apply_move_files();  // no thread to be had: the window waits, as it did before there were threads
        end_apply();
        return;
    }
    if (os_thread_wait(thread, WORK_QUIET_MS)) end_apply();
    else go_on_in_background(WORK_APPLY, thread);
}

void work_cancel() {
    if (!work_running() || work.stopping) return;
    progress_ask_stop();
    work.stopping = 1;
    dirty_add_view(SLOT_TOPBAR);
}

static void walk_task(void*, i32) {
    OsWalkWatch watch = {&work_progress.done, &work_progress.stop, os_get_ticks()};
    drop_walk(&work.drop, &watch);
    task_done();
}

// The window's thread, once the walk has ended: the rows of the files found.
static DropResult end_drop() {
    const DropResult result = drop_end(&work.drop);
    const bool added = entry_list.count != work.drop_first;
    if (added) sort_entries();
    // The heap keeps what a drop frees: the walk's lists go back to the
    // system before the checks make their tables, their old tables after.
    if (added) os_release_free_memory();
    row_edit_end(added ? ROWS_LIST : ROWS_UNCHANGED);
    if (added) os_release_free_memory();
    return result;
}

DropResult work_drop(const char* paths, u8 recursive) {
    if (work_running()) return DropResult{};
    row_edit_begin(ROW_EDIT_ADD);  // typing after a drop is a step of its own
    work.drop_first = entry_list.count;
    if (!drop_begin(&work.drop, paths, recursive)) return end_drop();
    progress_begin(0);
    os_atomic_store(&work.task_done, 0);
    OsThread* thread = os_thread_start(walk_task, nullptr);
    if (!thread) {
        drop_walk(&work.drop, nullptr);
        return end_drop();
    }
    if (os_thread_wait(thread, WORK_QUIET_MS)) return end_drop();
    go_on_in_background(WORK_DROP, thread);
    return DropResult{};
}

static void read_files_task(void*, i32) {
    OsWalkWatch watch = {&work_progress.done, &work_progress.stop, os_get_ticks()};
    file_data_load_watched(work.read_exif, &watch);
    task_done();
}

// The window's thread, once the reads have ended: the fill, or after a stop
// what was not done.
static void end_reads() {
    const i64 read = os_atomic_load(&work_progress.done), total = os_atomic_load(&work_progress.total);
    if (file_data_to_read(work.read_exif) == 0) {
        template_fill();
        return;
    }
    message_postf(MESSAGE_INFO, "Stopped reading file data after %'lli of %'lli files: nothing was filled",
                  (long long)read, (long long)total);
    dirty_add_view(SLOT_EDIT_RIGHT);  // the preview shows what was read
}

void work_read_file_data(bool exif) {
    if (work_running()) return;
    work.read_exif = exif ? 1 : 0;
    progress_begin(file_data_to_read(exif));
    os_atomic_store(&work.task_done, 0);
    OsThread* thread = os_thread_start(read_files_task, nullptr);
    if (!thread) {
        file_data_load(exif);
        end_reads();
        return;
    }
    if (os_thread_wait(thread, WORK_QUIET_MS)) end_reads();
    else go_on_in_background(WORK_FILE_DATA, thread);
}

// The work's thread has ended: its result comes into the rows.
static void take_in() {
    const u8 kind = work.kind;
    work.kind = WORK_NONE;
    work.thread = nullptr;
    work.stopping = 0;
    if (kind == WORK_APPLY) end_apply();
    if (kind == WORK_DROP) end_drop();
    if (kind == WORK_FILE_DATA) end_reads();
    top_bar_changed();
}

void work_poll() {
    if (!work_running()) return;
    const bool ended = os_atomic_load(&work.task_done) != 0;
    const i64 done = os_atomic_load(&work_progress.done);
    if (done != work.shown_done) {
        work.shown_done = done;
        dirty_add_view(SLOT_WINDOW_MOVE);
        // The last count is painted before the result is taken in (a large
        // drop's rows take a moment): the next turn takes it in.
        if (ended) {
            os_wake_window();
            return;
        }
    }
    if (os_thread_wait(work.thread, ended ? -1 : 0)) take_in();
}

bool work_wait(i32 milliseconds) {
    if (!work_running()) return true;
    if (!os_thread_wait(work.thread, milliseconds)) return false;
    take_in();
    return true;
}

i64 work_total() {
    if (work.kind != WORK_DROP) return os_atomic_load(&work_progress.total);
    return os_atomic_load(&work.drop.phase) == DROP_LOOKING ? os_atomic_load(&work.drop.total) : 0;
}

i32 work_text(char* out, i32 capacity, bool widest) {
    const i64 done = os_atomic_load(&work_progress.done), total = os_atomic_load(&work_progress.total);
    const i64 shown = widest || done > total ? total : done;
    if (work.kind == WORK_DROP && os_atomic_load(&work.drop.phase) == DROP_WALKING)
        return format_bounded(
            out, capacity,
            work.stopping ? "Stopping: keeping the %'lli files found" : "Reading folders: %'lli files found",
            (long long)done);
    if (work.kind == WORK_DROP) {
        const i64 paths = os_atomic_load(&work.drop.total);
        const i64 looked = widest || done > paths ? paths : done;
        if (work.stopping)
            return format_bounded(out, capacity, "Stopping after %'lli of %'lli files...", (long long)looked,
                                  (long long)paths);
        return format_bounded(out, capacity, "Adding files: %'lli of %'lli", (long long)looked, (long long)paths);
    }
    if (work.stopping)
        return format_bounded(out, capacity, "Stopping after %'lli of %'lli files...", (long long)shown,
                              (long long)total);
    if (work.kind == WORK_FILE_DATA)
        return format_bounded(out, capacity, "Reading file data: %'lli of %'lli files", (long long)shown,
                              (long long)total);
    return format_bounded(out, capacity, "Renaming %'lli of %'lli", (long long)shown, (long long)total);
}

void work_pointer_moved() { work.offers_armed = 1; }

void work_finish_stopped() {
    if (!work.offers_armed) return;
    message_dismiss();
    work_apply();
}

void work_take_back_stopped() {
    if (!work.offers_armed) return;
    message_dismiss();
    // The stopped batch is the journal's last finished one: its undo gives
    // the rows that moved their names from before (and the rest theirs).
    row_edit_begin(ROW_EDIT_ADD);
    const i32 loaded = journal_load_undo();
    row_edit_end(loaded > 0 ? ROWS_NAMES | ROWS_SELECTIONS | ROWS_LIST : ROWS_UNCHANGED);
    if (loaded > 0) work_apply();
}

void work_state_reset() {
    work_wait(-1);
    work = WorkState{};
}
