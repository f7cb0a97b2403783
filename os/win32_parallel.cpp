// win32_parallel.cpp - a small pool of worker threads for work that splits into
// independent pieces, such as painting a large frame in bands or testing many
// dropped paths.
//
// The pool starts at the first call and lives as long as the process. Indices
// are handed out under one lock: callers give pieces large enough (a band, a few
// hundred paths) that the lock is never what they wait for.
#include "os/win32_layer.h"

namespace {

enum { MAX_WORKERS = 7 };  // with the caller, at most 8 threads share a job

struct Pool {
    SRWLOCK lock;
    CONDITION_VARIABLE wake;  // a new job was posted
    CONDITION_VARIABLE done;  // the last task of the job finished
    bool tried;               // workers were started (or could not be)
    i32 workers;
    bool busy;  // a job is running
    u64 job;    // number of the newest job
    OsTask task;
    void* context;
    i32 count;
    i32 next;      // next index to hand out
    i32 finished;  // tasks that have returned
};

Pool pool = {SRWLOCK_INIT, CONDITION_VARIABLE_INIT, CONDITION_VARIABLE_INIT, false, 0, false, 0,
             nullptr, nullptr, 0, 0, 0};

// Runs tasks of the current job until none is left to hand out. Called and
// returns with the lock held.
void take_tasks() {
    while (pool.next < pool.count) {
        const i32 index = pool.next++;
        const OsTask task = pool.task;
        void* const context = pool.context;
        ReleaseSRWLockExclusive(&pool.lock);
        task(context, index);
        AcquireSRWLockExclusive(&pool.lock);
        if (++pool.finished == pool.count) WakeConditionVariable(&pool.done);
    }
}

DWORD WINAPI worker_main(LPVOID) {
    AcquireSRWLockExclusive(&pool.lock);
    // From job 0 (none was ever posted): a worker that starts while the first
    // job is running still takes its share of it.
    u64 seen = 0;
    for (;;) {
        while (pool.job == seen) SleepConditionVariableSRW(&pool.wake, &pool.lock, INFINITE, 0);
        seen = pool.job;
        take_tasks();
    }
    return 0;
}

// Called with the lock held.
void start_workers() {
    pool.tried = true;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    i32 wanted = info.dwNumberOfProcessors > 1 ? (i32)info.dwNumberOfProcessors - 1 : 0;
    if (wanted > MAX_WORKERS) wanted = MAX_WORKERS;
    for (i32 i = 0; i < wanted; i++) {
        HANDLE thread = CreateThread(nullptr, 0, worker_main, nullptr, 0, nullptr);
        if (!thread) break;
        CloseHandle(thread);  // the thread runs on; nothing waits for it
        pool.workers++;
    }
}

}  // namespace

void os_parallel_run(i32 count, OsTask task, void* context) {
    if (count <= 0 || !task) return;
    AcquireSRWLockExclusive(&pool.lock);
    if (!pool.tried) start_workers();
    if (pool.busy || pool.workers == 0 || count == 1) {
        ReleaseSRWLockExclusive(&pool.lock);
        for (i32 i = 0; i < count; i++) task(context, i);
        return;
    }
    pool.busy = true;
    pool.task = task;
    pool.context = context;
    pool.count = count;
    pool.next = 0;
    pool.finished = 0;
    pool.job++;
    WakeAllConditionVariable(&pool.wake);
    take_tasks();
    while (pool.finished < pool.count) SleepConditionVariableSRW(&pool.done, &pool.lock, INFINITE, 0);
    pool.busy = false;
    pool.task = nullptr;
    pool.context = nullptr;
    pool.count = 0;
    pool.next = 0;
    ReleaseSRWLockExclusive(&pool.lock);
}

i32 os_worker_count() {
    AcquireSRWLockExclusive(&pool.lock);
    if (!pool.tried) start_workers();
    const i32 n = 1 + pool.workers;
    ReleaseSRWLockExclusive(&pool.lock);
    return n;
}
