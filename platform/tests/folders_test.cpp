#include "plat/folders.h"

#include "plat/named.h"
#include "qvrtest/home.h"
#include "qvrtest/localuser.h"

#include "envguard.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using plattest::EnvGuard;

namespace {

int localFunction()
{
    return 1;
}

} // namespace

TEST(Folders, FollowTheEnvironmentAtEachCall)
{
    auto& home = qvrtest::currentHome();
    EXPECT_EQ(plat::userDataDir(), home.dataHome());
    EXPECT_EQ(plat::userConfigDir(), home.configHome());
    EXPECT_EQ(plat::machineDataDir(), home.machineData());
    EXPECT_EQ(plat::machineConfigDir(), home.machineConfig());
    EXPECT_EQ(plat::tempDir(), home.tmp());
    EXPECT_EQ(plat::runtimeDir(), home.root() / "runtime");
    const fs::path missing = home.root() / "not-yet";
    EnvGuard data("XDG_DATA_HOME", missing.c_str());
    EXPECT_EQ(plat::userDataDir(), missing);
    EXPECT_FALSE(fs::exists(missing)); // nothing is created
}

TEST(Folders, DefaultsWhenUnsetOrRelative)
{
    EnvGuard h("HOME", "/home/someone");
    EnvGuard d("XDG_DATA_HOME", nullptr);
    EnvGuard c("XDG_CONFIG_HOME", "relative/ignored");
    EnvGuard md("QVR_MACHINE_DATA_DIR", nullptr);
    EnvGuard mc("QVR_MACHINE_CONFIG_DIR", "");
    EnvGuard t("TMPDIR", nullptr);
    EXPECT_EQ(plat::userDataDir(), fs::path("/home/someone/.local/share"));
    EXPECT_EQ(plat::userConfigDir(), fs::path("/home/someone/.config"));
    EXPECT_EQ(plat::machineDataDir(), fs::path("/var/lib/qvr"));
    EXPECT_EQ(plat::machineConfigDir(), fs::path("/etc/qvr"));
    EXPECT_EQ(plat::tempDir(), fs::path("/tmp"));
}

TEST(Folders, HomeFromTheEnvironmentElseThePasswordDatabase)
{
    {
        EnvGuard h("HOME", "/home/someone");
        EXPECT_EQ(plat::homeDir(), fs::path("/home/someone"));
    }
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EnvGuard h("HOME", "relative/home");
    EXPECT_EQ(plat::homeDir(), fs::path(pw->pw_dir));
}

// Without XDG_RUNTIME_DIR the runtime folder is the user's private folder below the home, where no
// other user makes a name first (not a name of the shared /tmp another user could take).
TEST(Folders, RuntimeFallbackIsPrivateAndBelowTheHome)
{
    EnvGuard r("XDG_RUNTIME_DIR", nullptr);
    const fs::path dir = plat::runtimeDir();
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(dir, plat::homeDir() / ".local" / "state" / "qvr" / host);
    EXPECT_EQ(plat::userPrivateDir(), dir);
    for (fs::path p = dir; p != plat::homeDir(); p = p.parent_path()) {
        struct stat st {};
        ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    EXPECT_EQ(plat::runtimeDir(), dir); // a second call reuses it
}

// The user's own named objects lie in one folder whatever the runtime folder a process was given
// (a desktop session, and a su or cron process of the same user).
TEST(Folders, NamedObjectsIgnoreTheRuntimeVariable)
{
    const std::string inSession = plat::namedObjectPath('m', L"CALDER_Storage_Call");
    EXPECT_EQ(fs::path(inSession).parent_path(), plat::userPrivateDir());
    EnvGuard r("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(plat::namedObjectPath('m', L"CALDER_Storage_Call"), inSession);
}

// A runtime folder the environment names is used only when it is this user's own and closed to
// others: another user's folder, a link, and a folder that cannot be made are refused, and told.
TEST(Folders, ARuntimeFolderNotTheUsersOwnIsRefused)
{
    const fs::path base = qvrtest::currentHome().root();
    const fs::path mine = base / "mine";
    ASSERT_TRUE(fs::create_directory(mine));
    ::chmod(mine.c_str(), 0755);
    const fs::path link = base / "link";
    fs::create_directory_symlink(mine, link);
    struct Case {
        fs::path folder;
        bool accepted;
    };
    std::vector<Case> cases{{mine, true}, {link, false}, {base / "no" / "such", false}};
    std::optional<qvrtest::LocalUser> other;
    if (::geteuid() == 0) {
        other.emplace("qvrx");
        ASSERT_TRUE(other->made()) << other->why();
        const fs::path theirs = base / "theirs";
        ASSERT_TRUE(fs::create_directory(theirs));
        ASSERT_EQ(::chown(theirs.c_str(), other->uid(), other->gid()), 0);
        ::chmod(theirs.c_str(), 0700);
        cases.push_back({theirs, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EnvGuard r("XDG_RUNTIME_DIR", c.folder.c_str());
        if (c.accepted) {
            EXPECT_EQ(plat::runtimeDir(), c.folder);
            continue;
        }
        try {
            plat::runtimeDir();
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.folder.string()), std::string::npos) << e.what();
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u); // closed to others when it was taken
}

TEST(Folders, ProgramAndModuleFolders)
{
    const fs::path prog = plat::programDir();
    ASSERT_FALSE(prog.empty());
    EXPECT_TRUE(fs::exists(prog / fs::read_symlink("/proc/self/exe").filename()));
    EXPECT_EQ(plat::moduleDir(reinterpret_cast<const void*>(&localFunction)), prog);
    // A shared library's folder is where that library lies.
    const fs::path libc = plat::moduleDir(reinterpret_cast<const void*>(&::getpid));
    ASSERT_FALSE(libc.empty());
    EXPECT_NE(libc, prog);
    EXPECT_TRUE(fs::is_directory(libc));
    int onTheStack = 0;
    EXPECT_TRUE(plat::moduleDir(&onTheStack).empty());
    EXPECT_TRUE(plat::moduleDir(nullptr).empty());
    // A loaded library is found by its file name alone.
    EXPECT_EQ(plat::loadedModuleDir("libc.so.6"), libc);
    EXPECT_TRUE(plat::loadedModuleDir("QVR.NoSuchLibrary.so").empty());
    EXPECT_TRUE(plat::loadedModuleDir("").empty());
    // The full path: the program's own file, and the library's file in its folder.
    EXPECT_EQ(plat::modulePath(reinterpret_cast<const void*>(&localFunction)),
              fs::read_symlink("/proc/self/exe"));
    const fs::path libcFile = plat::modulePath(reinterpret_cast<const void*>(&::getpid));
    EXPECT_TRUE(libcFile.is_absolute());
    EXPECT_TRUE(fs::exists(libcFile));
    EXPECT_TRUE(plat::modulePath(&onTheStack).empty());
}
