// win32_parallel.cpp - the lock, conditions and threads of the worker pool
// (worker_pool.cpp) on Windows: an SRW lock and condition variables.
#include "os/win32_layer.h"
#include "os/worker_pool.h"

static SRWLOCK pool_srw = SRWLOCK_INIT;
static CONDITION_VARIABLE job_posted = CONDITION_VARIABLE_INIT;
static CONDITION_VARIABLE job_done = CONDITION_VARIABLE_INIT;

void pool_lock() { AcquireSRWLockExclusive(&pool_srw); }
void pool_unlock() { ReleaseSRWLockExclusive(&pool_srw); }
void pool_wait_for_job() { SleepConditionVariableSRW(&job_posted, &pool_srw, INFINITE, 0); }
void pool_wait_for_done() { SleepConditionVariableSRW(&job_done, &pool_srw, INFINITE, 0); }
void pool_wake_workers() { WakeAllConditionVariable(&job_posted); }
void pool_wake_caller() { WakeConditionVariable(&job_done); }

i32 pool_processors() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 && info.dwNumberOfProcessors < 0x10000 ? (i32)info.dwNumberOfProcessors : 1;
}

static DWORD WINAPI thread_main(LPVOID) {
    pool_worker();
    return 0;
}

// Windows delivers no signals to threads; console events go to a thread of
// their own.
i32 pool_start_threads(i32 wanted) {
    i32 started = 0;
    for (; started < wanted; started++) {
        HANDLE thread = CreateThread(nullptr, 0, thread_main, nullptr, 0, nullptr);
        if (!thread) break;
        CloseHandle(thread);  // the thread runs on; nothing waits for it
    }
    return started;
}
