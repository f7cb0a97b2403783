// work.h - long work off the window's thread: Apply's moves run on a thread
// of their own while the window pumps, paints and answers.
//
// The work starts at once; the window's thread waits for it up to
// WORK_QUIET_MS, so short work ends in the same event and nothing flashes.
// Longer work goes on in the background: the top bar shows its progress and a
// Cancel button (Escape does the same), the rows may be scrolled and hovered,
// and every edit of the rows waits (app_event_callback lets none through)
// until the frame that takes the work's result in (work_poll).
#pragma once

#include "os/os.h"
#include "rename/entries.h"

enum : u8 {
    WORK_NONE = 0,
    WORK_APPLY = 1,      // apply_move_files, between apply_begin and apply_end
    WORK_DROP = 2,       // drop_walk: the look at a drop's paths and the walk of its folders
    WORK_FILE_DATA = 3,  // file_data_load_watched: the files the fill template reads
};

enum { WORK_QUIET_MS = 200 };

struct WorkState {
    u8 kind = WORK_NONE;  // the work under way in the background
    OsThread* thread = nullptr;
    i64 shown_done = -1;  // the count the top bar shows (-1: none yet)
    u8 stopping = 0;      // Cancel was pressed: the bar says so until the work ends
    // The stopped Apply's offers act only once the pointer has moved since
    // they came: a second click meant for Cancel, where they appear, does not
    // finish or take back.
    u8 offers_armed = 0;
    DropWalk drop = {};  // the drop whose folders are walked
    i32 drop_first = 0;  // the row count before it
    i32 apply_rows = 0;  // the row count before the Apply (companions left behind become rows)
    i64 task_done = 0;   // 1 once the task has ended its work (os_atomic_): its thread ends next
    u8 read_exif = 0;    // the file data read looks for EXIF blocks too
};

extern WorkState work;

// True while work runs in the background (the rows may not be edited).
bool work_running();
// "Apply changes": the checks, the plan and the journal here, the moves on a
// thread of their own, then the result (at once, or in a later frame).
void work_apply();
// "Finish" after a stopped Apply: the rows not renamed yet go on (they still
// want their new names). "Take back": the files that moved go back to their
// names from before, through the journal's undo of the stopped batch.
void work_finish_stopped();
void work_take_back_stopped();
// A drop: the look at its paths and the walk of its folders on a thread of
// its own, then the rows of the files looked at. Returns what the drop did
// when it ended here (all zero when it goes on in the background).
DropResult work_drop(const char* paths, u8 recursive);
// Enter in the fill line with a template that reads files: every row's file
// is read on a thread of its own, then the rows are filled (template_fill).
// Stopped, nothing is filled: the files read so far keep their data, the
// line stays open, and the next Enter reads the rest.
void work_read_file_data(bool exif);
// The pointer moved (app_event_callback): the offers may act.
void work_pointer_moved();
// Cancel (the button, Escape): the work stops after the move in progress, or
// the walk where it is (the files found so far become rows).
void work_cancel();
// The frame: takes in the result of work that has ended, repaints the count.
void work_poll();
// Waits up to `milliseconds` (-1: as long as it takes) for background work
// to end and takes its result in. True when none runs any more.
bool work_wait(i32 milliseconds);
// The text of the top bar while work runs ("Renaming 31,200 of 100,000",
// "Adding files: 412,000 of 1,000,000", "Reading folders: 12,000 files found",
// "Reading file data: 4,000 of 10,000 files").
// With widest set, the text with the total in place of the count: the bar
// after it stays in place while the count grows.
i32 work_text(char* out, i32 capacity, bool widest = false);
// How much the work has to do, for the bar (0: not known, as for a walk of
// folders); the count of what it has done is work_progress.done.
i64 work_total();
// Back to no work: any that runs is waited for and taken in first (tests).
void work_state_reset();
