#include "plat/folders.h"

#include "qvrtest/home.h"

#include "envguard.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(Folders, RuntimeFallbackIsPrivate)
{
    EnvGuard r("XDG_RUNTIME_DIR", nullptr);
    const fs::path dir = plat::runtimeDir();
    EXPECT_EQ(dir, fs::path("/tmp") / ("qvr-runtime-" + std::to_string(getuid())));
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(plat::runtimeDir(), dir); // a second call reuses it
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
