// posix_parallel.cpp - a small pool of worker threads for work that splits into
// independent pieces, such as painting a large frame in bands or testing many
// dropped paths.
//
// The pool starts at the first call and lives as long as the process. Indices
// are handed out under one lock: callers give pieces large enough (a band, a few
// hundred paths) that the lock is never what they wait for.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "os/os.h"

namespace {

enum { MAX_WORKERS = 7 };  // with the caller, at most 8 threads share a job

struct Pool {
    pthread_mutex_t lock;
    pthread_cond_t wake;  // a new job was posted
    pthread_cond_t done;  // the last task of the job finished
    bool tried;           // workers were started (or could not be)
    i32 workers;
    bool busy;            // a job is running
    u64 job;              // number of the newest job
    OsTask task;
    void* context;
    i32 count;
    i32 next;      // next index to hand out
    i32 finished;  // tasks that have returned
};

Pool pool = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, PTHREAD_COND_INITIALIZER,
             false, 0, false, 0, nullptr, nullptr, 0, 0, 0};

// Runs tasks of the current job until none is left to hand out. Called and
// returns with the lock held.
void take_tasks() {
    while (pool.next < pool.count) {
        const i32 index = pool.next++;
        const OsTask task = pool.task;
        void* const context = pool.context;
        pthread_mutex_unlock(&pool.lock);
        task(context, index);
        pthread_mutex_lock(&pool.lock);
        if (++pool.finished == pool.count) pthread_cond_signal(&pool.done);
    }
}

void* worker_main(void*) {
    pthread_mutex_lock(&pool.lock);
    // From job 0 (none was ever posted): a worker that starts while the first
    // job is running still takes its share of it.
    u64 seen = 0;
    for (;;) {
        while (pool.job == seen) pthread_cond_wait(&pool.wake, &pool.lock);
        seen = pool.job;
        take_tasks();
    }
    return nullptr;
}

// Called with the lock held.
void start_workers() {
    pool.tried = true;
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    i32 wanted = processors > 1 ? (i32)(processors - 1) : 0;
    if (wanted > MAX_WORKERS) wanted = MAX_WORKERS;
    // Workers take no signals: they stay with the program's main thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    for (i32 i = 0; i < wanted; i++) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        const int failed = pthread_create(&thread, &attr, worker_main, nullptr);
        pthread_attr_destroy(&attr);
        if (failed) break;
        pool.workers++;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void os_parallel_run(i32 count, OsTask task, void* context) {
    if (count <= 0 || !task) return;
    pthread_mutex_lock(&pool.lock);
    if (!pool.tried) start_workers();
    if (pool.busy || pool.workers == 0 || count == 1) {
        pthread_mutex_unlock(&pool.lock);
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
    pthread_cond_broadcast(&pool.wake);
    take_tasks();
    while (pool.finished < pool.count) pthread_cond_wait(&pool.done, &pool.lock);
    pool.busy = false;
    pool.task = nullptr;
    pool.context = nullptr;
    pool.count = 0;
    pool.next = 0;
    pthread_mutex_unlock(&pool.lock);
}

i32 os_worker_count() {
    pthread_mutex_lock(&pool.lock);
    if (!pool.tried) start_workers();
    const i32 n = 1 + pool.workers;
    pthread_mutex_unlock(&pool.lock);
    return n;
}
