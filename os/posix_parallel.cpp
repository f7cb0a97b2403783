// posix_parallel.cpp - the lock, conditions and threads of the worker pool
// (worker_pool.cpp) on pthreads.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "os/worker_pool.h"

static pthread_mutex_t pool_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t job_posted = PTHREAD_COND_INITIALIZER;
static pthread_cond_t job_done = PTHREAD_COND_INITIALIZER;

void pool_lock() { pthread_mutex_lock(&pool_mutex); }
void pool_unlock() { pthread_mutex_unlock(&pool_mutex); }
void pool_wait_for_job() { pthread_cond_wait(&job_posted, &pool_mutex); }
void pool_wait_for_done() { pthread_cond_wait(&job_done, &pool_mutex); }
void pool_wake_workers() { pthread_cond_broadcast(&job_posted); }
void pool_wake_caller() { pthread_cond_signal(&job_done); }

i32 pool_processors() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 && n < 0x10000 ? (i32)n : 1;
}

// fork() copies only the thread that calls it. The lock is taken around the
// fork, so that no worker holds it in the child's copy, and the child is told
// it has no workers. The handlers are in place before main, so before any
// thread could hold the lock.
static void lock_before_fork() { pthread_mutex_lock(&pool_mutex); }
static void unlock_in_parent() { pthread_mutex_unlock(&pool_mutex); }
static void unlock_in_child() {
    pool_forget_workers();
    pthread_mutex_unlock(&pool_mutex);
}
static const int fork_handlers = pthread_atfork(lock_before_fork, unlock_in_parent, unlock_in_child);

static void* thread_main(void*) {
    pool_worker();
    return nullptr;
}

i32 pool_start_threads(i32 wanted) {
    // Workers take no signals: they stay with the program's main thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    i32 started = 0;
    for (; started < wanted; started++) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        const int failed = pthread_create(&thread, &attr, thread_main, nullptr);
        pthread_attr_destroy(&attr);
        if (failed) break;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return started;
}
