// progress.h - how far long work on another thread has come, and the
// window's wish that it stop.
//
// The window's thread sets the total and starts the work; the work counts
// what it has done and looks at the stop flag between its steps (for Apply:
// between two moves, never inside one). Both sides read and write these
// through os_atomic_, so the window paints the count while the work runs.
#pragma once

#include "os/os.h"

struct WorkProgress {
    i64 done;
    i64 total;
    i64 stop;       // nonzero: stop at the next step
    u64 last_wake;  // when the work last woke the window (its own thread only)
};

extern WorkProgress work_progress;

// The window's thread, before the work starts.
void progress_begin(i64 total);
// The work: `steps` more done; wakes the window at most 30 times a second so
// it repaints the count.
void progress_step(i64 steps);
// The window's thread: asks the work to stop. The work: whether it was asked.
void progress_ask_stop();
bool progress_stop_asked();
