// The worker pool: every task runs once, tasks really overlap, and calls made
// from a task or from a second thread finish instead of waiting on each other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "os/os.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

struct Tally {
    std::vector<std::atomic<int>> runs;
    explicit Tally(size_t n) : runs(n) {}
};

void count_run(void* context, i32 index) { static_cast<Tally*>(context)->runs[(size_t)index]++; }

}  // namespace

TEST(ParallelRun, EveryIndexRunsExactlyOnce) {
    const i32 counts[] = {0, 1, 2, 3, 8, 9, 100, 4096};
    for (i32 count : counts) {
        SCOPED_TRACE(count);
        Tally tally((size_t)count + 1);  // one slot past the end, which must stay untouched
        os_parallel_run(count, count_run, &tally);
        for (i32 i = 0; i < count; i++) ASSERT_EQ(tally.runs[(size_t)i].load(), 1) << i;
        EXPECT_EQ(tally.runs[(size_t)count].load(), 0);
    }
    Tally unused(1);
    os_parallel_run(-5, count_run, &unused);
    os_parallel_run(3, nullptr, &unused);
    EXPECT_EQ(unused.runs[0].load(), 0);
}

TEST(ParallelRun, ManyJobsInARowAllFinish) {
    // A lost wake-up would leave one of these jobs waiting for ever.
    Tally tally(8);
    for (int job = 0; job < 3000; job++) os_parallel_run(8, count_run, &tally);
    for (auto& r : tally.runs) EXPECT_EQ(r.load(), 3000);
}

TEST(ParallelRun, TasksOverlapWhenThereAreWorkers) {
    if (os_worker_count() < 2) GTEST_SKIP() << "one processor: tasks run one after another";
    // Task 0 waits for task 1 to have started; run one after another it would
    // give up after its time limit.
    struct Meet {
        std::atomic<bool> second_started{false};
        std::atomic<bool> met{false};
    } meet;
    os_parallel_run(
        2,
        [](void* c, i32 i) {
            Meet* m = static_cast<Meet*>(c);
            if (i == 1) {
                m->second_started = true;
                return;
            }
            auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!m->second_started && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
            m->met = m->second_started.load();
        },
        &meet);
    EXPECT_TRUE(meet.met);
}

TEST(ParallelRun, NestedAndConcurrentCallsFinish) {
    // A task that starts a job of its own, while a second thread runs jobs too.
    struct Nest {
        Tally inner{16 * 4};
    } nest;
    Tally other(4);
    std::thread second([&] {
        for (int job = 0; job < 200; job++) os_parallel_run(4, count_run, &other);
    });
    os_parallel_run(
        16,
        [](void* c, i32 i) {
            Nest* n = static_cast<Nest*>(c);
            struct Slice {
                Tally* t;
                i32 base;
            } slice = {&n->inner, i * 4};
            os_parallel_run(
                4,
                [](void* s, i32 j) {
                    Slice* sl = static_cast<Slice*>(s);
                    sl->t->runs[(size_t)(sl->base + j)]++;
                },
                &slice);
        },
        &nest);
    second.join();
    for (auto& r : nest.inner.runs) EXPECT_EQ(r.load(), 1);
    for (auto& r : other.runs) EXPECT_EQ(r.load(), 200);
    EXPECT_GE(os_worker_count(), 1);
}

#ifndef _WIN32
// A child made by fork() has only the thread that forked. The pool's lock may
// have been held by a worker at that moment; the child's jobs must still run
// (on its one thread) instead of waiting for ever. The Apply-killing tests
// fork while the pool is up.
TEST(ParallelRun, AChildMadeByForkRunsItsJobs) {
    Tally first(8);
    os_parallel_run(8, count_run, &first);  // the pool is up before the first fork
    std::atomic<bool> stop{false};
    Tally busy(64);
    // Jobs of tiny tasks keep the lock changing hands among the workers.
    std::thread jobs([&] {
        while (!stop) os_parallel_run(64, count_run, &busy);
    });
    int hung = 0, failed = 0;
    for (int round = 0; round < 20; round++) {
        const pid_t child = fork();
        if (child == 0) {
            Tally mine(100);
            os_parallel_run(100, count_run, &mine);
            for (auto& r : mine.runs)
                if (r.load() != 1) _exit(2);
            _exit(os_worker_count() == 1 ? 0 : 3);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                hung++;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) failed++;
    }
    stop = true;
    jobs.join();
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(failed, 0);
}
#endif
