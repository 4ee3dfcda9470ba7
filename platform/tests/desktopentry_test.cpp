#include "plat/desktopentry.h"

#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

TEST(DesktopEntry, ExecLinesQuoteReservedCharactersAndEscapeTheValue)
{
    struct Case {
        std::vector<std::string> argv;
        const char* exec;
    } cases[] = {
        {{"/opt/qvr/bin/Oldwatch", "/autorun"}, "/opt/qvr/bin/Oldwatch /autorun"},
        {{"/opt/my apps/prog", "50%"}, "\"/opt/my apps/prog\" 50%%"},
        {{"/p", "a\"b$c"}, "/p \"a\\\\\"b\\\\$c\""},
        {{"/p", "back\\slash"}, "/p \"back\\\\\\\\slash\""},
        {{"/p", ""}, "/p \"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::desktopExecValue(c.argv), c.exec) << c.argv.back();
    EXPECT_EQ(plat::desktopStringValue("a\tb\nc"), "a\\tb\\nc");
}

TEST(DesktopEntry, TheMachineAutostartFolderAndAnEntryInIt)
{
    const auto home = qvrtest::currentHome().tmp();
    setenv("XDG_CONFIG_DIRS", (home.string() + "/xdg:/etc/xdg").c_str(), 1);
    EXPECT_EQ(plat::machineAutostartDir(), home / "xdg" / "autostart");
    setenv("XDG_CONFIG_DIRS", "relative:/x", 1);
    EXPECT_EQ(plat::machineAutostartDir(), std::filesystem::path("/etc/xdg/autostart"));
    unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(plat::machineAutostartDir(), std::filesystem::path("/etc/xdg/autostart"));

    const auto folder = home / "auto";
    ASSERT_TRUE(
        plat::writeDesktopEntry(folder, "Mgr Class", {{"Type", "Application"}, {"Exec", "/p /autorun"}}));
    std::ifstream in(folder / "Mgr Class.desktop");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[Desktop Entry]\nType=Application\nExec=/p /autorun\n");
    std::string why;
    for (const char* bad : {"", ".", "..", "../x", "a/b"})
        EXPECT_FALSE(plat::writeDesktopEntry(folder, bad, {}, &why)) << bad;
    EXPECT_FALSE(plat::writeDesktopEntry(folder, "x", {{"Exec", "a\nb"}}, &why));
    EXPECT_FALSE(why.empty());
}
