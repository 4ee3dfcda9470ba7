// Switches from the settings file beside the module, and the profile rule for their numbers.
#include "imagemill/IniSwitch.h"

#include "plat/folders.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A function of this program, whose settings file is the program's path with ".ini".
void here() {}

fs::path settingsFile()
{
    return fs::path(plat::modulePath(reinterpret_cast<const void*>(&here))).replace_extension(".ini");
}

} // namespace

TEST(IniSwitch, ReadsTheModulesOwnSettingsFileOrGivesTheDefault)
{
    const void* module = reinterpret_cast<const void*>(&here);
    fs::remove(settingsFile());
    EXPECT_EQ(imagemill::ReadModuleIniInt(L"Trace", L"Lua", 0, module), 0);
    EXPECT_EQ(imagemill::ReadModuleIniInt(L"Trace", L"Lua", 5, module), 5);
    {
        std::ofstream(settingsFile()) << "[Trace]\nLua=1\nCalls= -3 \nProgress=x\nEmpty=\n";
    }
    EXPECT_EQ(imagemill::ReadModuleIniInt(L"Trace", L"Lua", 0, module), 1);
    EXPECT_EQ(imagemill::GetIniSwitch(L"Trace", L"Calls", 0, module), -3);
    EXPECT_EQ(imagemill::GetIniSwitch(L"Trace", L"Progress", 7, module), 0);
    EXPECT_EQ(imagemill::GetIniSwitch(L"Trace", L"Empty", 7, module), 7);
    EXPECT_EQ(imagemill::GetIniSwitch(L"Other", L"Lua", 7, module), 7);
    EXPECT_EQ(imagemill::GetIniSwitch(L"Trace", L"Lua", 7, nullptr), 7);
    fs::remove(settingsFile());
}

TEST(IniSwitch, ProfileNumbers)
{
    struct Case {
        const wchar_t* text;
        int value;
    } cases[] = {{L"12", 12},
                 {L"  12abc", 12},
                 {L"-8", -8},
                 {L"+4", 4},
                 {L"abc", 0},
                 {L"0x10", 0},
                 {L"", 0},
                 {L"99999999999", 2147483647},
                 {L"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(imagemill::profileInt(c.text), c.value) << c.text;
}
