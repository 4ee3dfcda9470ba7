// Starting the user's programs: an executable with no arguments, a desktop entry's application.
#include "controls/ProgramInfo.h"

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
    EXPECT_TRUE(ProgramInfo::Launch(program));
    EXPECT_TRUE(ProgramInfo::Launch(entry));
    std::vector<launchprobetest::Start> starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    // The program gets no arguments of ours; the entry's command line is its own.
    bool plain = false, fromEntry = false;
    for (const auto& s : starts) {
        plain |= s.program == "tool" && s.args.empty();
        fromEntry |= s.program == "tool" && s.args == std::vector<std::string>{"--from-entry"};
    }
    EXPECT_TRUE(plain);
    EXPECT_TRUE(fromEntry);
    std::wstring name;
    EXPECT_TRUE(ProgramInfo::FileDescription(entry, name));
    EXPECT_EQ(name, L"Tool");
    EXPECT_FALSE(ProgramInfo::FileDescription(program, name));

    // What cannot start says so.
    const fs::path text = root / "notes.txt";
    std::ofstream(text) << "text";
    const fs::path broken = root / "broken.desktop";
    std::ofstream(broken) << "[Desktop Entry]\nType=Application\nName=Broken\nExec="
                          << (root / "gone").string() << "\n";
    EXPECT_FALSE(ProgramInfo::Launch(text));
    EXPECT_FALSE(ProgramInfo::Launch(root / "missing"));
    EXPECT_FALSE(ProgramInfo::Launch(root / "missing.desktop"));
    EXPECT_FALSE(ProgramInfo::Launch(broken));
}
