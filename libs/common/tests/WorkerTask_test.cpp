// The worker task: runs, cancels, restarts and the callback's state changes.
#include "common/WorkerTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// What the callback heard, and a way to wait for the end of a run.
struct Owner {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<DWORD, HRESULT>> changes;
    int ends = 0;
    CWorkerTask* restart = nullptr; // started again from the first end callback

    // Everything under the lock, the restart too (Start calls no callback), so nothing of the owner
    // is touched once a waiter has seen the change.
    static void Callback(void* owner, int kind, DWORD code, HRESULT result)
    {
        auto* self = static_cast<Owner*>(owner);
        std::lock_guard<std::mutex> g(self->lock);
        EXPECT_EQ(kind, CWorkerTask::KindStateChange);
        self->changes.emplace_back(code, result);
        if ((code >> 16) == CWorkerTask::StateIdle && ++self->ends == 1 && self->restart) {
            EXPECT_TRUE(self->restart->Start());
        }
        self->changed.notify_all();
    }
    // Waits until `n` runs ended (at most 5 s).
    bool WaitEnds(int n)
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(5), [&] { return ends >= n; });
    }
};

} // namespace

TEST(WorkerTask, ARunAndACancelledRun)
{
    Owner owner;
    std::atomic<int> runs{0};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> waitForCancel{false};
    CWorkerTask worker(
        [&](CWorkerTask& w) -> HRESULT {
            EXPECT_EQ(w.GetOwner(), &owner);
            if (!waitForCancel) {
                EXPECT_EQ(w.GetState(), CWorkerTask::StateRunning);
            }
            ++runs;
            while (waitForCancel && !w.IsCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawCancel = w.IsCancelled();
            return static_cast<HRESULT>(0x80040001);
        },
        &owner);
    worker.SetStateCallback(&Owner::Callback);
    EXPECT_EQ(worker.GetState(), CWorkerTask::StateNew);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(owner.WaitEnds(1));
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.GetState(), CWorkerTask::StateIdle);
    EXPECT_EQ(owner.changes,
              (std::vector<std::pair<DWORD, HRESULT>>{{0x20001, S_OK}, {0x10002, 0x80040001}}));

    owner.changes.clear();
    waitForCancel = true;
    ASSERT_TRUE(worker.Start());
    while (worker.GetState() != CWorkerTask::StateRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(worker.Start()) << "still running: no second thread";
    worker.Cancel();
    ASSERT_TRUE(owner.WaitEnds(2));
    worker.Join();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(worker.IsCancelled()) << "cleared at the end";
    EXPECT_EQ(owner.changes, (std::vector<std::pair<DWORD, HRESULT>>{
                                 {0x20001, S_OK}, {0x30002, S_OK}, {0x10003, 0x80040001}}));

    worker.SetProgress(1.5);
    EXPECT_EQ(worker.GetProgress(), 1.0);
    worker.SetProgress(-2);
    EXPECT_EQ(worker.GetProgress(), 0.0);
}

// A cancel while idle is forgotten by the next start; a run cancelled at once still ends with one
// change to idle, whether the cancel came before the task, during it or after it.
TEST(WorkerTask, CancelsBeforeTheRunAndARestartFromTheEnd)
{
    Owner owner;
    std::atomic<int> runs{0};
    CWorkerTask worker(
        [&](CWorkerTask&) -> HRESULT {
            ++runs;
            return S_OK;
        },
        &owner);
    worker.SetStateCallback(&Owner::Callback);
    worker.Cancel();
    EXPECT_EQ(worker.GetState(), CWorkerTask::StateCancelRequested);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(owner.WaitEnds(1));
    worker.Join();
    EXPECT_EQ(runs, 1);

    for (int i = 0; i < 20; ++i) {
        owner.ends = 0;
        const int before = runs;
        ASSERT_TRUE(worker.Start());
        worker.Cancel();
        ASSERT_TRUE(owner.WaitEnds(1));
        worker.Join();
        EXPECT_EQ(owner.ends, 1);
        EXPECT_LE(runs - before, 1);
    }

    // The end's callback starts the next run on the worker's own thread.
    owner.ends = 0;
    owner.restart = &worker;
    const int before = runs;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(owner.WaitEnds(2));
    worker.Join();
    EXPECT_EQ(runs - before, 2);
}
