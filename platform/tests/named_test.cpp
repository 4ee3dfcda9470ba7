#include "plat/named.h"

#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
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

// The entries of /dev/shm that belong to this test's namespace.
std::vector<std::string> objectsOfThisTest()
{
    std::string prefix = "qvr." + std::string(std::getenv("QVR_OBJECT_NAMESPACE")) + ".";
    std::vector<std::string> found;
    if (DIR* d = opendir("/dev/shm")) {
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
    const std::string user = "/qvr." + ns + ".m.u" + std::to_string(geteuid()) + ".";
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
    EXPECT_LE(a.size(), 240u);
    EXPECT_NE(a, b);

    unsetenv("QVR_OBJECT_NAMESPACE");
    EXPECT_EQ(plat::namedObjectPath('e', L"Foo"), "/qvr.e.u" + std::to_string(geteuid()) + ".Foo");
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

TEST_F(Named, MutexLongWaitFollowsTheClockInForce)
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

} // namespace
