#include "common/CriticalSection.h"
#include "common/CriticalSectionLock.h"
#include "common/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(CriticalSection, ReentrantAndCounted)
{
    CriticalSection cs;
    EXPECT_EQ(cs.GetCount(), 0);
    cs.Enter();
    cs.Enter();
    EXPECT_EQ(cs.GetCount(), 2);
    cs.Leave();
    cs.Leave();
    EXPECT_EQ(cs.GetCount(), 0);
}

TEST(CriticalSectionLock, LeavesWhenScopeEndsByException)
{
    CriticalSection cs;
    try {
        CriticalSectionLock lock(cs);
        EXPECT_EQ(cs.GetCount(), 1);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(cs.GetCount(), 0);
    // Another thread can take it now.
    bool entered = false;
    std::thread([&] {
        CriticalSectionLock lock(cs);
        entered = true;
    }).join();
    EXPECT_TRUE(entered);
}

TEST(CriticalSectionLock, ExcludesOtherThreads)
{
    CriticalSection cs;
    long total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CriticalSectionLock lock(cs);
                ++total;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(total, 40000);
}

namespace {
struct Counted {
    static inline std::atomic<int> made{0};
    Counted() { ++made; }
};
} // namespace

TEST(Singleton, CreatedOnceUnderRace)
{
    std::vector<std::thread> threads;
    std::vector<Counted*> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = Singleton<Counted>::Instance(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Counted::made.load(), 1);
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
    Singleton<Counted>::DestroyInstance();
    Singleton<Counted>::Instance();
    EXPECT_EQ(Counted::made.load(), 2);
    Singleton<Counted>::DestroyInstance();
}
