// posix_threads.cpp - threads of their own for long tasks (os_thread_start)
// on pthreads, and os_sleep.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include "os/os.h"

// The handle belongs to the caller until os_thread_wait returns 1, which frees it.
struct OsThread {
    pthread_t id;
    pthread_mutex_t lock;
    pthread_cond_t ended_signal;  // on the monotonic clock: a change of the date does not stretch a wait
    bool ended;
    OsTask task;
    void* context;
};

static void* thread_main(void* arg) {
    OsThread* t = (OsThread*)arg;
    t->task(t->context, 0);
    // The flag changes under the lock, so a waiter cannot miss the broadcast between its test and
    // its sleep.
    pthread_mutex_lock(&t->lock);
    t->ended = true;
    pthread_cond_broadcast(&t->ended_signal);
    pthread_mutex_unlock(&t->lock);
    return nullptr;
}

OsThread* os_thread_start(OsTask task, void* context) {
    OsThread* t = (OsThread*)os_alloc_zeroed(sizeof(OsThread));
    if (!t) return nullptr;
    t->task = task;
    t->context = context;
    pthread_mutex_init(&t->lock, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&t->ended_signal, &attr);
    pthread_condattr_destroy(&attr);
    // The thread takes no signals: they stay with the program's main thread.
    sigset_t all, old;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so signals are blocked before pthread_create and
    // the old mask restored after it, even on failure.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const int failed = pthread_create(&t->id, nullptr, thread_main, t);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (failed) {
        pthread_cond_destroy(&t->ended_signal);
        pthread_mutex_destroy(&t->lock);
        os_free(t);
        return nullptr;
    }
    return t;
}

// Negative waits without limit, 0 only polls. After 0 the handle stays valid; after 1 it is gone.
i32 os_thread_wait(OsThread* t, i32 milliseconds) {
    if (!t) return 1;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (milliseconds > 0) {
        deadline.tv_sec += milliseconds / 1000;
        deadline.tv_nsec += (long)(milliseconds % 1000) * 1000000L;
        // With tv_nsec at 700000000, 1500 ms gives 1200000000, carried to one more second and
        // 200000000. Uncarried, the timed wait would fail with EINVAL and the loop below would
        // spin.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec++;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    pthread_mutex_lock(&t->lock);
    while (!t->ended) {
        if (milliseconds < 0) pthread_cond_wait(&t->ended_signal, &t->lock);
        else if (milliseconds == 0 || pthread_cond_timedwait(&t->ended_signal, &t->lock, &deadline) == ETIMEDOUT) break;
    }
    const bool ended = t->ended;
    pthread_mutex_unlock(&t->lock);
    if (!ended) return 0;
    // The thread may still be inside its final unlock; joining first keeps the mutex alive until
    // it has left.
    pthread_join(t->id, nullptr);
    pthread_cond_destroy(&t->ended_signal);
    pthread_mutex_destroy(&t->lock);
    os_free(t);
    return 1;
}

void os_sleep(u32 milliseconds) {
    timespec rest = {(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in rest, so the retry sleeps only the
    // remainder.
    while (nanosleep(&rest, &rest) < 0 && errno == EINTR) {}
}
