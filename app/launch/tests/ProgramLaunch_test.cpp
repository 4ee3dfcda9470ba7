// Starting the user's programs: an executable with no arguments, a desktop entry's application, a program
// with its arguments in its folder.
#include "launch/ProgramLaunch.h"

#include "launchprobe/control.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using launchprobetest::LaunchLog;

TEST(ProgramLaunch, ProgramsAndDesktopEntriesStart)
{
    LaunchLog log;
    const fs::path root = qvrtest::currentHome().root();
    const fs::path program = root / "bin" / "tool";
    LaunchLog::install(program);
    const fs::path entry = root / "tool.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Tool\nExec=" << program.string()
                         << " --from-entry\n";
    EXPECT_TRUE(ProgramLaunch::Launch(program));
    EXPECT_TRUE(ProgramLaunch::Launch(entry));
    EXPECT_TRUE(ProgramLaunch::Start(program, {L"a b", L"\u00fc;$(x)"}, root));
    std::vector<launchprobetest::Start> starts = log.waitFor(3);
    ASSERT_EQ(starts.size(), 3u);
    // The program gets no arguments of ours; the entry's command line is its own; a started
    // program gets each argument whole, as written.
    bool plain = false, fromEntry = false, withArguments = false;
    for (const auto& s : starts) {
        plain |= s.program == "tool" && s.args.empty();
        fromEntry |= s.program == "tool" && s.args == std::vector<std::string>{"--from-entry"};
        withArguments |= s.program == "tool" && s.args == std::vector<std::string>{"a b", "\xc3\xbc;$(x)"};
    }
    EXPECT_TRUE(plain);
    EXPECT_TRUE(fromEntry);
    EXPECT_TRUE(withArguments);
    EXPECT_EQ(ProgramLaunch::EntryIcon(entry), L"");
    std::wstring name;
    EXPECT_TRUE(ProgramLaunch::FileDescription(entry, name));
    EXPECT_EQ(name, L"Tool");
    EXPECT_FALSE(ProgramLaunch::FileDescription(program, name));

    // What cannot start says so.
    const fs::path text = root / "notes.txt";
    std::ofstream(text) << "text";
    const fs::path broken = root / "broken.desktop";
    std::ofstream(broken) << "[Desktop Entry]\nType=Application\nName=Broken\nExec="
                          << (root / "gone").string() << "\n";
    EXPECT_FALSE(ProgramLaunch::Launch(text));
    EXPECT_FALSE(ProgramLaunch::Launch(root / "missing"));
    EXPECT_FALSE(ProgramLaunch::Launch(root / "missing.desktop"));
    EXPECT_FALSE(ProgramLaunch::Launch(broken));
    EXPECT_FALSE(ProgramLaunch::Start(root / "missing", {}, {}));
    EXPECT_TRUE(ProgramLaunch::DefaultApplication("").empty());
    EXPECT_FALSE(ProgramLaunch::OpenWithDesktop(""));
}
