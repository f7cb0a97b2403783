// worker_pool.cpp - a small pool of worker threads for work that splits into
// independent pieces, such as painting a large frame in bands or testing many
// dropped paths.
//
// The pool starts at the first call and lives as long as the process. Indices
// are handed out under one lock: callers give pieces large enough (a band, a few
// hundred paths) that the lock is never what they wait for.
#include "os/worker_pool.h"

namespace {

enum { MAX_WORKERS = 15 };  // with the caller, at most 16 threads share a job

struct Pool {
    bool tried;  // workers were started (or could not be)
    i32 workers;
    bool busy;  // a job is running
    u64 job;    // number of the newest job
    OsTask task;
    void* context;
    i32 count;
    i32 next;      // next index to hand out
    i32 finished;  // tasks that have returned
};

// Every field is read and written with the lock held.
Pool pool;

// Runs tasks of the current job until none is left to hand out. Called and
// returns with the lock held.
void take_tasks() {
    while (pool.next < pool.count) {
        const i32 index = pool.next++;
        const OsTask task = pool.task;
        void* const context = pool.context;
        pool_unlock();
        task(context, index);
        pool_lock();
        if (++pool.finished == pool.count) pool_wake_caller();
    }
}

// Called with the lock held.
void start_workers() {
    pool.tried = true;
    const i32 processors = pool_processors();
    i32 wanted = processors > 1 ? processors - 1 : 0;
    if (wanted > MAX_WORKERS) wanted = MAX_WORKERS;
    pool.workers = pool_start_threads(wanted);
}

}  // namespace

void pool_worker() {
    pool_lock();
    // From job 0 (none was ever posted): a worker that starts while the first
    // job is running still takes its share of it.
    u64 seen = 0;
    for (;;) {
        while (pool.job == seen) pool_wait_for_job();
        seen = pool.job;
        take_tasks();
    }
}

void pool_forget_workers() { pool.workers = 0; }

void os_parallel_run(i32 count, OsTask task, void* context) {
    if (count <= 0 || !task) return;
    pool_lock();
    if (!pool.tried) start_workers();
    if (pool.busy || pool.workers == 0 || count == 1) {
        pool_unlock();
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
    pool_wake_workers();
    take_tasks();
    while (pool.finished < pool.count) pool_wait_for_done();
    pool.busy = false;
    pool.task = nullptr;
    pool.context = nullptr;
    pool.count = 0;
    pool.next = 0;
    pool_unlock();
}

i32 os_worker_count() {
    pool_lock();
    if (!pool.tried) start_workers();
    const i32 n = 1 + pool.workers;
    pool_unlock();
    return n;
}
