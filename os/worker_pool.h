// worker_pool.h - the job logic behind os_parallel_run, written once in
// worker_pool.cpp. Each system's source (posix_parallel.cpp,
// win32_parallel.cpp) gives it one lock, two conditions and a way to start
// threads; nothing outside os/ includes this.
#pragma once

#include "os/os.h"

// Per system.
void pool_lock();
void pool_unlock();
void pool_wait_for_job();   // lock held: sleeps until pool_wake_workers (or spuriously)
void pool_wait_for_done();  // lock held: sleeps until pool_wake_caller (or spuriously)
void pool_wake_workers();
void pool_wake_caller();
i32 pool_processors();
// Starts up to `wanted` threads, each running pool_worker() and taking no
// signals; returns how many started. Called with the lock held.
i32 pool_start_threads(i32 wanted);

// Written once: the loop of every worker thread.
void pool_worker();
// Lock held, in a child made by fork(): the workers are not there, so every
// later job runs on the child's one thread.
void pool_forget_workers();
