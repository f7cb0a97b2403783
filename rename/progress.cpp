// progress.cpp - the count and the stop flag of long work (see progress.h).
#include "rename/progress.h"

// Keeps one global count and stop flag for two threads; progress_begin must reset them before each
// run, or an old stop request would still read as asked.
WorkProgress work_progress;

void progress_begin(i64 total) {
    os_atomic_store(&work_progress.done, 0);
    os_atomic_store(&work_progress.total, total);
    os_atomic_store(&work_progress.stop, 0);
    work_progress.last_wake = os_get_ticks();
}

void progress_step(i64 steps) {
    os_atomic_add(&work_progress.done, steps);
    const u64 now = os_get_ticks();
    // A step within 33 ms of the last wake is already counted; only the wake is skipped.
    if (os_ticks_to_microseconds(now - work_progress.last_wake) < 33000) return;
    work_progress.last_wake = now;
    os_wake_window();
}

void progress_ask_stop() { os_atomic_store(&work_progress.stop, 1); }

bool progress_stop_asked() { return os_atomic_load(&work_progress.stop) != 0; }
