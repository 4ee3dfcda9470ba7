#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/localuser.h"
#include "qvrtest/loopback.h"
#include "qvrtest/loopbacklocks.h"
#include "qvrtest/required.h"

#include "plat/registry.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(TempHome, PointsUserFoldersIntoItsRoot)
{
    auto& home = qvrtest::currentHome();
    EXPECT_EQ(std::getenv("XDG_DATA_HOME"), home.dataHome().string());
    EXPECT_EQ(std::getenv("QVR_MACHINE_DATA_DIR"), home.machineData().string());
    // Every folder a test could write to lies in the home.
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR",
                            "QVR_MACHINE_DATA_DIR", "QVR_MACHINE_CONFIG_DIR"}) {
        const char* value = std::getenv(var);
        ASSERT_NE(value, nullptr) << var;
        EXPECT_EQ(std::filesystem::path(value).parent_path(), home.root()) << var;
        EXPECT_TRUE(std::filesystem::is_directory(value)) << var;
    }
    // So does the registry store.
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\QVR\\Home"), LONG(ERROR_SUCCESS));
    ASSERT_EQ(key.setDword(L"Probe", 1), LONG(ERROR_SUCCESS));
    EXPECT_TRUE(std::filesystem::exists(home.configHome() / "qvr" / "registry" / "user.reg"));

    std::string outer = std::getenv("QVR_OBJECT_NAMESPACE");
    std::filesystem::path innerRoot;
    {
        qvrtest::TempHome inner;
        innerRoot = inner.root();
        EXPECT_NE(std::getenv("QVR_OBJECT_NAMESPACE"), outer);
        EXPECT_TRUE(std::filesystem::exists(inner.configHome()));
        EXPECT_EQ(&qvrtest::currentHome(), &inner);
    }
    EXPECT_EQ(std::getenv("QVR_OBJECT_NAMESPACE"), outer);
    // The outer home is current again and the inner one is gone.
    EXPECT_EQ(&qvrtest::currentHome(), &home);
    EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), home.configHome().string());
    EXPECT_FALSE(std::filesystem::exists(innerRoot));
}

TEST(Loopback, TwoReservationsDiffer)
{
    qvrtest::LoopbackAddress a, b;
    EXPECT_NE(a.ip(), b.ip());
    EXPECT_GT(qvrtest::freePort(a.ip()), 0);
}

// Two runs of a benchmark with many devices hold blocks of their own, away from the tests' addresses.
TEST(Loopback, TwoBlocksDifferAndKeepOffTheTestsAddresses)
{
    qvrtest::LoopbackBlock a, b;
    EXPECT_NE(a.secondOctet(), b.secondOctet());
    EXPECT_GE(a.secondOctet(), 128);
    EXPECT_EQ(a.ip(3, 4), "127." + std::to_string(a.secondOctet()) + ".3.4");
    EXPECT_GT(qvrtest::freePort(b.ip(0, 10), true), 0);
}

// The lock folder of another user's making, one open to others, and a link in the user's own folder
// are refused by the tests' helper and by scripts/run's alike: nothing is made through the link.
TEST(Loopback, LocksStayOutOfOtherUsersFoldersAndLinks)
{
    namespace fs = std::filesystem;
    const fs::path base = qvrtest::currentHome().tmp();
    const fs::path folder = base / ("qvr-loopback-locks-" + std::to_string(::geteuid()));
    const fs::path victim = base / "victim";
    // The shell's verdict on the folder and the lock file "5" in it: 0 when both were taken.
    const auto shell = [&] {
        return qvrtest::runChild(
                   "/bin/bash",
                   {"-c",
                    ". \"$0\" && locks=\"$(loopback_lock_folder \"$1\")\" && loopback_lock_open \"$locks\" 5",
                    LOOPBACK_LOCK_SCRIPT, base.string()})
            .exitCode;
    };
    struct Case {
        const char* what;
        mode_t mode;
        bool theirs;
        bool usable; // the folder is taken, the link in it refused
    };
    std::vector<Case> cases{{"own, open to others", 0777, false, false},
                            {"own, a link in it", 0700, false, true}};
    std::optional<qvrtest::LocalUser> other;
    if (::geteuid() == 0) {
        other.emplace("qvrl");
        ASSERT_TRUE(other->made()) << other->why();
        cases.push_back({"another user's", 0700, true, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        ASSERT_TRUE(fs::create_directory(folder));
        fs::create_symlink(victim, folder / "5");
        if (c.theirs) {
            ASSERT_EQ(::lchown(folder.c_str(), other->uid(), other->gid()), 0);
        }
        ::chmod(folder.c_str(), c.mode);
        if (c.usable) {
            EXPECT_EQ(qvrtest::loopbackLockFolder(base.string()), folder.string());
            EXPECT_LT(qvrtest::openLoopbackLock("5", base.string()), 0);
        } else {
            EXPECT_THROW(qvrtest::openLoopbackLock("5", base.string()), std::runtime_error);
        }
        EXPECT_NE(shell(), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << "made through the link";
    }
    // The user's own folder, made by the helper: mode 0700, its lock files made there.
    fs::remove_all(folder);
    const int fd = qvrtest::openLoopbackLock("6", base.string());
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(shell(), 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "5"));
}

// A socket left on an address makes it count as taken, listening TCP and bound UDP alike.
TEST(Loopback, AnAddressWithASocketCountsAsInUse)
{
    qvrtest::LoopbackAddress a;
    EXPECT_FALSE(qvrtest::loopbackInUse(a.lastOctet())) << a.ip();
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        ASSERT_GE(s, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        inet_pton(AF_INET, a.ip().c_str(), &at.sin_addr);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << a.ip();
        if (type == SOCK_STREAM) {
            EXPECT_FALSE(qvrtest::loopbackInUse(a.lastOctet())) << "bound, not yet listening";
            ASSERT_EQ(listen(s, 1), 0);
        }
        EXPECT_TRUE(qvrtest::loopbackInUse(a.lastOctet())) << type;
        close(s);
        EXPECT_FALSE(qvrtest::loopbackInUse(a.lastOctet())) << type;
    }
}

TEST(Loopback, AnotherUserReservesToo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    qvrtest::LoopbackAddress mine;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        try {
            qvrtest::LoopbackAddress theirs;
            _exit(theirs.ip() != mine.ip() ? 0 : 2);
        } catch (...) {
            _exit(1);
        }
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FakeClock, SleepsMoveTimeAtOnce)
{
    qvrtest::ScopedFakeClock fake(5000);
    plat::sleepMs(45000);
    EXPECT_EQ(plat::tickMs(), 50000u);
    EXPECT_EQ(fake->sleeps(), std::vector<std::uint64_t>{45000});
}

namespace {

// A test body whose tool is missing.
void missingTool()
{
    QVRTEST_SKIP_UNLESS_CI("the tool is missing");
}

} // namespace

TEST(Required, AMissingToolFailsUnderCi)
{
    const char* was = std::getenv("CI");
    const std::string saved = was ? was : "";
    setenv("CI", "true", 1);
    EXPECT_FATAL_FAILURE(missingTool(), "required under CI=true: the tool is missing");
    if (was)
        setenv("CI", saved.c_str(), 1);
    else
        unsetenv("CI");
}
