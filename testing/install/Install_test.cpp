// The suite as cmake --install leaves it: every program and library finds its libraries by itself,
// and the files the machine's services read are where they read them.
#include "qvrtest/child.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = "/opt/qvr";

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The build installed into `root` under the prefix: the folder of the prefix in it.
fs::path installInto(const fs::path& root, std::string& log)
{
    const qvrtest::ChildResult r = qvrtest::runChild(
        QVR_CMAKE, {"--install", QVR_BUILD_DIR, "--prefix", kPrefix}, {{"DESTDIR", root.string()}}, 120000);
    log = r.describe();
    return r.ok() ? root / fs::path(kPrefix).relative_path() : fs::path();
}

bool isElf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::string(magic, 4) == "\x7f" "ELF";
}

TEST(InstalledTree, EveryProgramAndLibraryFindsItsLibrariesAndTheServicesFilesAreThere)
{
    std::string log;
    const fs::path prefix = installInto(qvrtest::currentHome().root() / "root", log);
    ASSERT_FALSE(prefix.empty()) << log;

    // No library is found only through the loader's search path of the environment.
    int elves = 0;
    std::string unresolved;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(prefix)) {
        if (!e.is_regular_file() || e.is_symlink() || !isElf(e.path()))
            continue;
        ++elves;
        const qvrtest::ChildResult r =
            qvrtest::runChild("/usr/bin/env", {"-u", "LD_LIBRARY_PATH", "/usr/bin/ldd", e.path().string()}, {}, 30000);
        std::istringstream lines(r.out + r.err);
        for (std::string line; std::getline(lines, line);)
            if (line.find("not found") != std::string::npos)
                unresolved += e.path().lexically_relative(prefix).string() + ":" + line + "\n";
    }
    EXPECT_EQ(unresolved, "");
    for (const char* shipped : {"bin/FaxRelay", "bin/faxportd", "bin/FaxSheetHost", "bin/FaxDriverUI.so",
                                "lib/libplat.so", "lib/FaxCore.so", "lib/cups/filter/rastertocdrfax",
                                "lib/cups/backend/cdrfax"})
        EXPECT_TRUE(fs::is_regular_file(prefix / shipped)) << shipped;
    EXPECT_GT(elves, 0);

    // The services' user, their units naming the installed programs, the bus files and the agent's
    // autostart entry.
    EXPECT_NE(readFile(prefix / "lib/sysusers.d/qvrfax.conf").find("u qvrfax "), std::string::npos);
    for (const auto& [unit, program] : {std::pair{"faxrelay.service", "FaxRelay"}, {"faxportd.service", "faxportd"}}) {
        const std::string text = readFile(prefix / "lib/systemd/system" / unit);
        EXPECT_NE(text.find("\nExecStart=" + std::string(kPrefix) + "/bin/" + program + "\n"), std::string::npos)
            << unit << ":\n" << text;
        EXPECT_NE(text.find("\nUser=qvrfax\n"), std::string::npos) << unit;
    }
    EXPECT_NE(readFile(prefix / "share/qvr/autostart/calder-fax-watch-agent.desktop")
                  .find("\nExec=" + std::string(kPrefix) + "/bin/FaxWatchAgent\n"),
              std::string::npos);
    for (const char* busFile : {"share/dbus-1/system.d/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.conf",
                                "share/dbus-1/system-services/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.service",
                                "share/dbus-1/services/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.Face.service"})
        EXPECT_TRUE(fs::is_regular_file(prefix / busFile)) << busFile;
}

} // namespace
