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
    const int before = Counted::made.load();
    std::vector<std::thread> threads;
    std::vector<Counted*> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = Singleton<Counted>::Instance(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Counted::made.load(), before + 1);
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
    Singleton<Counted>::DestroyInstance();
    Singleton<Counted>::Instance();
    EXPECT_EQ(Counted::made.load(), before + 2);
    Singleton<Counted>::DestroyInstance();
}

namespace {
// A singleton whose every use reads and writes its own memory.
struct Busy {
    std::vector<int> cells = std::vector<int>(64, 0);
    std::atomic<long> touched{0};
    // Reads and writes every cell once.
    void touch()
    {
        long sum = 0;
        for (int& c : cells)
            sum += c;
        touched.fetch_add(sum >= 0 ? 1 : 0);
    }
};
} // namespace

TEST(Singleton, DestroyWaitsForUsesThatRaceIt)
{
    std::atomic<bool> stop{false};
    std::atomic<long> used{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                Singleton<Busy>::Use use;
                if (use) {
                    use->touch();
                    used.fetch_add(1);
                }
            }
        });
    for (int round = 0; round < 200; ++round) {
        Singleton<Busy>::Instance();
        // Destroy while the readers are using it.
        const long before = used.load();
        for (int spin = 0; spin < 100000 && used.load() < before + 2; ++spin)
            std::this_thread::yield();
        EXPECT_TRUE(Singleton<Busy>::DestroyInstance());
    }
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_GT(used.load(), 0);
    Singleton<Busy>::Use none;
    EXPECT_FALSE(none);
}

TEST(Singleton, AThreadHoldingAUseCannotDestroy)
{
    Busy* made = Singleton<Busy>::Instance();
    {
        Singleton<Busy>::Use use;
        EXPECT_EQ(use.get(), made);
        EXPECT_FALSE(Singleton<Busy>::DestroyInstance());
        EXPECT_EQ(use.get(), Singleton<Busy>::Instance());
    }
    EXPECT_TRUE(Singleton<Busy>::DestroyInstance());
}
