#include "plat/named.h"

#include "plat/folders.h"

#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/localuser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

long long msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
        .count();
}

// The entries of /dev/shm and of the runtime folder that belong to this test's namespace.
std::vector<std::string> objectsOfThisTest()
{
    std::string prefix = "qvr." + std::string(std::getenv("QVR_OBJECT_NAMESPACE")) + ".";
    std::vector<std::string> found;
    for (const std::string& folder : {std::string("/dev/shm"), plat::userPrivateDir().string()})
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
                    found.emplace_back(e->d_name);
            closedir(d);
        }
    return found;
}

// A forked child that runs a function and exits with its result; killed if still running at the end.
class Child {
public:
    explicit Child(const std::function<int()>& body)
    {
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0)
            _exit(body());
    }
    ~Child()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The exit code, or -1 when the child did not end within 10 s or ended by a signal.
    int wait()
    {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    void killNow()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// A one-shot pipe for a child to say it is ready (or a parent to say go).
class Signal {
public:
    Signal()
    {
        if (pipe(fd_) != 0)
            fd_[0] = fd_[1] = -1;
    }
    ~Signal()
    {
        for (int f : fd_)
            if (f >= 0)
                ::close(f);
    }
    void notify(char c = 'x', int times = 1)
    {
        for (int i = 0; i < times; ++i)
            (void)!write(fd_[1], &c, 1);
    }
    char await()
    {
        char c = 0;
        return read(fd_[0], &c, 1) == 1 ? c : 0;
    }

private:
    int fd_[2];
};

class Named : public ::testing::Test {
protected:
    // Every object a test made is gone from /dev/shm once its handles are closed.
    void TearDown() override { EXPECT_TRUE(objectsOfThisTest().empty()); }
};

TEST_F(Named, NamesAreScopedPerUserEscapedAndBounded)
{
    const std::string ns = std::getenv("QVR_OBJECT_NAMESPACE");
    const std::string user = (plat::userPrivateDir() / ("qvr." + ns + ".m.")).string();
    struct Case {
        std::wstring name;
        std::string path;
    } cases[] = {
        {L"Foo", user + "Foo"},
        {L"Local\\Foo", user + "Foo"},
        {L"Global\\Foo", "/qvr." + ns + ".m.g.Foo"},
        {L"C_\\Prog/x.y", user + "C_%5CProg%2Fx%2Ey"},
        {L"Gr\u00FC\u00DF", user + "Gr%C3%BC%C3%9F"},
        {L"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::namedObjectPath('m', c.name), c.path);

    std::wstring longA(400, L'a'), longB = longA;
    longB.back() = L'b';
    auto a = plat::namedObjectPath('m', longA), b = plat::namedObjectPath('m', longB);
    EXPECT_LE(std::filesystem::path(a).filename().string().size(), 240u);
    EXPECT_NE(a, b);

    unsetenv("QVR_OBJECT_NAMESPACE");
    EXPECT_EQ(plat::namedObjectPath('e', L"Foo"), (plat::userPrivateDir() / "qvr.e.Foo").string());
    EXPECT_EQ(plat::namedObjectPath('e', L"Global\\Foo"), "/qvr.e.g.Foo");
    setenv("QVR_OBJECT_NAMESPACE", ns.c_str(), 1);
}

TEST_F(Named, MutexCreateOpenAndExistence)
{
    plat::NamedMutex missing;
    EXPECT_EQ(missing.open(L"M"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.wait(0), plat::MutexWait::failed);

    plat::NamedMutex first, second, third;
    ASSERT_EQ(first.create(L"M"), ERROR_SUCCESS);
    EXPECT_FALSE(first.alreadyExisted());
    ASSERT_EQ(second.create(L"M", true), ERROR_SUCCESS);
    EXPECT_TRUE(second.alreadyExisted());
    ASSERT_EQ(third.open(L"M"), ERROR_SUCCESS);
    // An existing mutex is not taken by initialOwner: another thread gets it at once.
    std::thread([&] {
        EXPECT_EQ(third.wait(0), plat::MutexWait::acquired);
        EXPECT_TRUE(third.release());
    }).join();

    // The last close removes the name: the next create makes a new one.
    first.close();
    second.close();
    third.close();
    EXPECT_TRUE(objectsOfThisTest().empty());
    ASSERT_EQ(first.create(L"M"), ERROR_SUCCESS);
    EXPECT_FALSE(first.alreadyExisted());
}

TEST_F(Named, MutexInitialOwnerHoldsNewMutex)
{
    plat::NamedMutex m;
    ASSERT_EQ(m.create(L"Owned", true), ERROR_SUCCESS);
    std::thread([&] {
        plat::NamedMutex other;
        ASSERT_EQ(other.open(L"Owned"), ERROR_SUCCESS);
        EXPECT_EQ(other.wait(0), plat::MutexWait::timedOut);
    }).join();
    EXPECT_TRUE(m.release());
    EXPECT_FALSE(m.release());
}

TEST_F(Named, MutexRecursionAndReleaseByNonOwner)
{
    plat::NamedMutex m, sameThreadOtherHandle;
    ASSERT_EQ(m.create(L"Rec"), ERROR_SUCCESS);
    ASSERT_EQ(sameThreadOtherHandle.open(L"Rec"), ERROR_SUCCESS);
    EXPECT_EQ(m.wait(0), plat::MutexWait::acquired);
    EXPECT_EQ(m.wait(100), plat::MutexWait::acquired);
    EXPECT_EQ(sameThreadOtherHandle.wait(0), plat::MutexWait::acquired); // the owner, through another handle

    auto tryFromOtherThread = [&] {
        plat::MutexWait got{};
        bool released = true;
        std::thread([&] {
            released = m.release();
            got = m.wait(0);
            if (got == plat::MutexWait::acquired)
                m.release();
        }).join();
        EXPECT_FALSE(released);
        return got;
    };
    EXPECT_EQ(tryFromOtherThread(), plat::MutexWait::timedOut);
    EXPECT_TRUE(m.release());
    EXPECT_TRUE(sameThreadOtherHandle.release());
    EXPECT_EQ(tryFromOtherThread(), plat::MutexWait::timedOut); // one level still held
    EXPECT_TRUE(m.release());
    EXPECT_FALSE(m.release());
    EXPECT_EQ(tryFromOtherThread(), plat::MutexWait::acquired);
}

TEST_F(Named, MutexWaitTimesOutAfterTheGivenTime)
{
    plat::NamedMutex m;
    ASSERT_EQ(m.create(L"Held"), ERROR_SUCCESS);
    Signal held, done;
    Child holder([&] {
        plat::NamedMutex c;
        if (c.open(L"Held") != ERROR_SUCCESS || c.wait(1000) != plat::MutexWait::acquired)
            return 1;
        held.notify();
        done.await();
        return c.release() ? 0 : 2;
    });
    ASSERT_EQ(held.await(), 'x');
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(m.wait(150), plat::MutexWait::timedOut);
    auto waited = msSince(t0);
    EXPECT_GE(waited, 145);
    EXPECT_LT(waited, 2000);
    EXPECT_EQ(m.wait(0), plat::MutexWait::timedOut);
    done.notify();
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_EQ(m.wait(1000), plat::MutexWait::acquired);
    EXPECT_TRUE(m.release());
}

TEST_F(Named, LongWaitsFollowTheClockInForce)
{
    plat::NamedMutex m;
    ASSERT_EQ(m.create(L"Slow"), ERROR_SUCCESS);
    Signal held, done;
    std::thread holder([&] {
        plat::NamedMutex c;
        c.open(L"Slow");
        c.wait(plat::kInfinite);
        held.notify();
        done.await();
        c.release();
    });
    held.await();
    {
        qvrtest::ScopedFakeClock fake;
        const auto start = fake->nowMs();
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(m.wait(5000), plat::MutexWait::timedOut);
        EXPECT_GE(fake->nowMs() - start, 5000u);
        plat::NamedEvent e;
        ASSERT_EQ(e.create(L"SlowEvent", false, false), ERROR_SUCCESS);
        EXPECT_EQ(e.wait(8000), plat::SignalWait::timedOut);
        EXPECT_GE(fake->nowMs() - start, 13000u);
        EXPECT_LT(msSince(t0), 2000);
    }
    done.notify();
    holder.join();
}

TEST_F(Named, MutexOfKilledProcessIsAbandonedToTheNextWaiter)
{
    plat::NamedMutex m;
    ASSERT_EQ(m.create(L"Global\\Killed"), ERROR_SUCCESS);
    Signal held;
    Child holder([&] {
        plat::NamedMutex c;
        if (c.open(L"Global\\Killed") != ERROR_SUCCESS || c.wait(1000) != plat::MutexWait::acquired ||
            c.wait(0) != plat::MutexWait::acquired)
            return 1;
        held.notify();
        pause();
        return 0;
    });
    ASSERT_EQ(held.await(), 'x');
    EXPECT_EQ(m.wait(0), plat::MutexWait::timedOut);
    holder.killNow();

    EXPECT_EQ(m.wait(1000), plat::MutexWait::abandoned);
    // The waiter owns it once, whatever the dead holder's count was.
    EXPECT_TRUE(m.release());
    EXPECT_FALSE(m.release());
    EXPECT_EQ(m.wait(0), plat::MutexWait::acquired);
    EXPECT_TRUE(m.release());
}

TEST_F(Named, MutexOfEndedThreadIsAbandoned)
{
    plat::NamedMutex m;
    ASSERT_EQ(m.create(L"ThreadEnd"), ERROR_SUCCESS);
    std::thread([] {
        plat::NamedMutex t;
        t.open(L"ThreadEnd");
        EXPECT_EQ(t.wait(0), plat::MutexWait::acquired);
        t.close(); // closing does not release it
    }).join();
    EXPECT_EQ(m.wait(1000), plat::MutexWait::abandoned);
    EXPECT_TRUE(m.release());
}

TEST_F(Named, MutexCreatedByManyProcessesAtOnceIsOne)
{
    constexpr int n = 6;
    Signal go, ready, finish;
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < n; ++i)
        children.push_back(std::make_unique<Child>([&] {
            go.await();
            plat::NamedMutex c;
            if (c.create(L"Race") != ERROR_SUCCESS)
                return 3;
            ready.notify(c.alreadyExisted() ? 'e' : 'n');
            finish.await();
            return 0;
        }));
    go.notify('x', n);
    int created = 0;
    for (int i = 0; i < n; ++i)
        created += ready.await() == 'n' ? 1 : 0;
    EXPECT_EQ(created, 1);
    finish.notify('x', n);
    for (auto& c : children)
        EXPECT_EQ(c->wait(), 0);
}

TEST_F(Named, MutexKeepsProcessesApart)
{
    constexpr int n = 4, rounds = 300;
    plat::SharedMemory counter;
    ASSERT_EQ(counter.create(L"Counter", sizeof(int)), ERROR_SUCCESS);
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < n; ++i)
        children.push_back(std::make_unique<Child>([] {
            plat::NamedMutex m;
            plat::SharedMemory c;
            if (m.create(L"Apart") != ERROR_SUCCESS || c.open(L"Counter") != ERROR_SUCCESS)
                return 1;
            auto* value = static_cast<volatile int*>(c.data());
            for (int r = 0; r < rounds; ++r) {
                if (m.wait(plat::kInfinite) != plat::MutexWait::acquired)
                    return 2;
                int v = *value;
                sched_yield();
                *value = v + 1;
                m.release();
            }
            return 0;
        }));
    for (auto& c : children)
        EXPECT_EQ(c->wait(), 0);
    EXPECT_EQ(*static_cast<int*>(counter.data()), n * rounds);
}

TEST_F(Named, EventStatesByKind)
{
    struct Case {
        bool manual, initial;
        plat::SignalWait first, second;
    } cases[] = {
        {false, false, plat::SignalWait::timedOut, plat::SignalWait::timedOut},
        {false, true, plat::SignalWait::signaled, plat::SignalWait::timedOut},
        {true, false, plat::SignalWait::timedOut, plat::SignalWait::timedOut},
        {true, true, plat::SignalWait::signaled, plat::SignalWait::signaled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
        plat::NamedEvent e;
        ASSERT_EQ(e.create(L"Kinds", c.manual, c.initial), ERROR_SUCCESS);
        EXPECT_EQ(e.wait(0), c.first);
        EXPECT_EQ(e.wait(0), c.second);
        // Opening an existing event keeps its kind and state, whatever the caller asks for.
        plat::NamedEvent again;
        ASSERT_EQ(again.create(L"Kinds", !c.manual, true), ERROR_SUCCESS);
        EXPECT_TRUE(again.alreadyExisted());
        EXPECT_EQ(again.wait(0), c.second);
        // Set: manual reset stays set, auto reset is taken by one wait.
        EXPECT_TRUE(again.set());
        EXPECT_EQ(e.wait(0), plat::SignalWait::signaled);
        EXPECT_EQ(again.wait(0), c.manual ? plat::SignalWait::signaled : plat::SignalWait::timedOut);
        EXPECT_TRUE(e.reset());
        EXPECT_EQ(e.wait(0), plat::SignalWait::timedOut);
    }
    plat::NamedEvent closed;
    EXPECT_EQ(closed.open(L"Kinds"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(closed.wait(0), plat::SignalWait::failed);
    EXPECT_FALSE(closed.set());
}

TEST_F(Named, AutoResetEventWakesOneOfTwoWaiters)
{
    plat::NamedEvent e;
    ASSERT_EQ(e.create(L"One", false, false), ERROR_SUCCESS);
    std::atomic<int> woken{0};
    auto waiter = [&] {
        plat::NamedEvent mine;
        mine.open(L"One");
        if (mine.wait(5000) == plat::SignalWait::signaled)
            ++woken;
    };
    std::thread a(waiter), b(waiter);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(e.set());
    for (int i = 0; i < 300 && woken.load() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(e.wait(0), plat::SignalWait::timedOut); // the wake took the signal
    EXPECT_TRUE(e.set());
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST_F(Named, ManualResetEventReleasesEveryWaiterAndTimesOut)
{
    plat::NamedEvent e;
    ASSERT_EQ(e.create(L"All", true, false), ERROR_SUCCESS);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(e.wait(120), plat::SignalWait::timedOut);
    EXPECT_GE(msSince(t0), 115);
    Child child([] {
        plat::NamedEvent mine;
        return mine.open(L"All") == ERROR_SUCCESS && mine.wait(5000) == plat::SignalWait::signaled ? 0 : 1;
    });
    std::atomic<int> woken{0};
    std::thread t([&] { woken += e.wait(5000) == plat::SignalWait::signaled; });
    std::this_thread::sleep_for(50ms);
    e.set();
    t.join();
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(e.wait(0), plat::SignalWait::signaled);
}

TEST_F(Named, SemaphoreCountsAndMaximum)
{
    plat::NamedSemaphore bad;
    for (auto [initial, maximum] : {std::pair{-1, 1}, {2, 1}, {0, 0}})
        EXPECT_EQ(bad.create(L"Bad", initial, maximum), ERROR_INVALID_PARAMETER) << initial << "/" << maximum;

    plat::NamedSemaphore s;
    ASSERT_EQ(s.create(L"Count", 2, 3), ERROR_SUCCESS);
    EXPECT_EQ(s.wait(0), plat::SignalWait::signaled);
    EXPECT_EQ(s.wait(0), plat::SignalWait::signaled);
    EXPECT_EQ(s.wait(0), plat::SignalWait::timedOut);
    LONG previous = -1;
    EXPECT_TRUE(s.release(1, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(s.release(3)); // 1 + 3 passes the maximum: nothing changes
    EXPECT_FALSE(s.release(0));
    EXPECT_TRUE(s.release(2, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(s.release(1));

    // An existing semaphore keeps its count and maximum.
    plat::NamedSemaphore again;
    ASSERT_EQ(again.create(L"Count", 0, 10), ERROR_SUCCESS);
    EXPECT_TRUE(again.alreadyExisted());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again.wait(0), plat::SignalWait::signaled);
    EXPECT_EQ(again.wait(0), plat::SignalWait::timedOut);
}

TEST_F(Named, SemaphoreReleasedByAnotherProcessWakesTheWaiter)
{
    plat::NamedSemaphore s;
    ASSERT_EQ(s.create(L"Wake", 0, 1), ERROR_SUCCESS);
    Child child([] {
        std::this_thread::sleep_for(50ms);
        plat::NamedSemaphore mine;
        return mine.open(L"Wake") == ERROR_SUCCESS && mine.release() ? 0 : 1;
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(s.wait(5000), plat::SignalWait::signaled);
    EXPECT_LT(msSince(t0), 4000);
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(Named, SharedMemorySizesAndExistence)
{
    plat::SharedMemory m;
    EXPECT_EQ(m.open(L"Block"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(m.create(L"Block", 0), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(m.create(L"Block", 1568), ERROR_SUCCESS);
    EXPECT_FALSE(m.alreadyExisted());
    EXPECT_EQ(m.size(), 1568u);
    const auto* bytes = static_cast<const unsigned char*>(m.data());
    EXPECT_TRUE(std::all_of(bytes, bytes + 1568, [](unsigned char b) { return b == 0; }));

    plat::SharedMemory whole, part, tooBig;
    ASSERT_EQ(whole.open(L"Block"), ERROR_SUCCESS);
    EXPECT_EQ(whole.size(), 1568u);
    ASSERT_EQ(part.create(L"Block", 100), ERROR_SUCCESS);
    EXPECT_TRUE(part.alreadyExisted());
    EXPECT_EQ(part.size(), 100u);
    EXPECT_EQ(tooBig.create(L"Block", 1569), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(tooBig.isOpen());
    static_cast<char*>(part.data())[99] = 'z';
    EXPECT_EQ(static_cast<char*>(whole.data())[99], 'z');

    m.close();
    whole.close();
    part.close();
    EXPECT_EQ(m.open(L"Block"), ERROR_FILE_NOT_FOUND); // gone with its last user
}

// The child side of SharedMemorySeenByAnotherProgram.
TEST(NamedChild, DISABLED_Block)
{
    ASSERT_EQ(qvrtest::childRole(), "block");
    plat::SharedMemory m;
    plat::NamedEvent written;
    ASSERT_EQ(m.open(L"Global\\Block"), ERROR_SUCCESS);
    ASSERT_EQ(written.open(L"Written"), ERROR_SUCCESS);
    ASSERT_EQ(m.size(), 1568u);
    auto* p = static_cast<char*>(m.data());
    ASSERT_STREQ(p + 8, "from the parent");
    std::strcpy(p + 512, "from the child");
    ASSERT_TRUE(written.set());
}

TEST_F(Named, SharedMemorySeenByAnotherProgram)
{
    plat::SharedMemory m;
    plat::NamedEvent written;
    ASSERT_EQ(m.create(L"Global\\Block", 1568), ERROR_SUCCESS);
    ASSERT_EQ(written.create(L"Written", false, false), ERROR_SUCCESS);
    std::strcpy(static_cast<char*>(m.data()) + 8, "from the parent");
    auto r = qvrtest::runSelf("NamedChild.DISABLED_Block", {{qvrtest::kChildRoleVar, "block"}}, 20000);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(written.wait(0), plat::SignalWait::signaled);
    EXPECT_STREQ(static_cast<char*>(m.data()) + 512, "from the child");
}

TEST_F(Named, UnnamedObjectsWork)
{
    plat::NamedEvent e;
    ASSERT_EQ(e.create(L"", false, false), ERROR_SUCCESS);
    EXPECT_FALSE(e.alreadyExisted());
    Child child([&] { return e.set() ? 0 : 1; });
    EXPECT_EQ(e.wait(5000), plat::SignalWait::signaled);
    EXPECT_EQ(child.wait(), 0);
    plat::NamedMutex m;
    ASSERT_EQ(m.create(L""), ERROR_SUCCESS);
    EXPECT_EQ(m.wait(0), plat::MutexWait::acquired);
    EXPECT_TRUE(m.release());
    plat::NamedEvent none;
    EXPECT_EQ(none.open(L""), ERROR_INVALID_PARAMETER);
}

TEST_F(Named, WaitForAnyOrAllOfSeveralEvents)
{
    plat::NamedEvent a, b, closed;
    ASSERT_EQ(a.create(L"A", false, false), ERROR_SUCCESS);
    ASSERT_EQ(b.create(L"B", true, false), ERROR_SUCCESS);
    EXPECT_EQ(plat::waitAny({&a, &b}, 0), -1);
    EXPECT_EQ(plat::waitAny({&a, &closed}, 0), -2);
    EXPECT_FALSE(plat::waitAll({&a, &closed}, 0));

    b.set();
    EXPECT_EQ(plat::waitAny({&a, &b}, 0), 1);
    a.set();
    EXPECT_EQ(plat::waitAny({&a, &b}, 0), 0); // the first set one, and it is taken
    EXPECT_EQ(a.wait(0), plat::SignalWait::timedOut);

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(plat::waitAll({&a, &b}, 100));
    EXPECT_GE(msSince(t0), 95);
    std::thread setter([] {
        std::this_thread::sleep_for(30ms);
        plat::NamedEvent mine;
        mine.open(L"A");
        mine.set();
    });
    EXPECT_TRUE(plat::waitAll({&a, &b}, 3000));
    setter.join();
    EXPECT_EQ(a.wait(0), plat::SignalWait::timedOut); // auto reset: taken by the wait
    EXPECT_EQ(b.wait(0), plat::SignalWait::signaled); // manual reset: still set
}

TEST_F(Named, ObjectsOfAKilledSoleUserAreGone)
{
    Signal made;
    Child owner([&] {
        plat::SharedMemory m;
        plat::NamedMutex mutex;
        if (m.create(L"Left", 16) != ERROR_SUCCESS || mutex.create(L"LeftM", true) != ERROR_SUCCESS)
            return 1;
        static_cast<char*>(m.data())[0] = 'x';
        made.notify();
        pause();
        return 0;
    });
    ASSERT_EQ(made.await(), 'x');
    owner.killNow();

    plat::SharedMemory m;
    EXPECT_EQ(m.open(L"Left"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(m.create(L"Left", 16), ERROR_SUCCESS);
    EXPECT_FALSE(m.alreadyExisted());
    EXPECT_EQ(static_cast<char*>(m.data())[0], 0);
    plat::NamedMutex mutex;
    ASSERT_EQ(mutex.create(L"LeftM"), ERROR_SUCCESS);
    EXPECT_FALSE(mutex.alreadyExisted());
    EXPECT_EQ(mutex.wait(0), plat::MutexWait::acquired);
    EXPECT_TRUE(mutex.release());
}

// Another local user who makes, first, every name in /dev/shm that a user's objects could be given,
// and tries the user's runtime folder, stops none of that user's objects.
TEST_F(Named, AnotherUsersNamesStopNoneOfAUsersObjects)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes the test's users";
    qvrtest::LocalUser user("qvrn"), other("qvro");
    ASSERT_TRUE(user.made()) << user.why();
    ASSERT_TRUE(other.made()) << other.why();
    // The user's home, in a folder both users may pass (the test's home is root's alone); the user's
    // private folder is made below it.
    std::string base = "/tmp/qvr-named-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    ::chmod(base.c_str(), 0711);
    const std::filesystem::path home = std::filesystem::path(base) / "home";
    std::filesystem::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), user.uid(), user.gid()), 0);
    ::chmod(home.c_str(), 0700);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::filesystem::path runtime = home / ".local" / "state" / "qvr" / host;
    const std::string ns = std::getenv("QVR_OBJECT_NAMESPACE");
    std::vector<std::string> squatted;
    for (const char kind : {'m', 'k'})
        for (const std::string& name : {"qvr." + ns + "." + kind + ".u" + std::to_string(user.uid()) + ".Store",
                                        "qvr." + ns + "." + kind + ".Store"})
            squatted.push_back(name);
    Child squatter([&] {
        if (!other.become())
            return 2;
        int made = 0;
        for (const std::string& name : squatted) {
            const int shm = ::open(("/dev/shm/" + name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
            made += shm >= 0;
            ::close(shm);
            const int own = ::open((runtime / name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
            if (own >= 0)
                return 3; // the user's folder took another user's name
        }
        return made == static_cast<int>(squatted.size()) ? 0 : 4;
    });
    EXPECT_EQ(squatter.wait(), 0);
    Child owner([&] {
        if (!user.become())
            return 2;
        ::setenv("HOME", home.c_str(), 1);
        plat::NamedMutex mutex;
        plat::SharedMemory block;
        if (mutex.create(L"Store") != ERROR_SUCCESS || mutex.wait(0) != plat::MutexWait::acquired)
            return 3;
        if (block.create(L"Store", 64) != ERROR_SUCCESS || block.alreadyExisted())
            return 4;
        return mutex.release() ? 0 : 5;
    });
    EXPECT_EQ(owner.wait(), 0);
    for (const std::string& name : squatted)
        ::unlink(("/dev/shm/" + name).c_str());
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

} // namespace
