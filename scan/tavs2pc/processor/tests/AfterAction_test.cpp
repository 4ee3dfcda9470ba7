// The after-scan actions against the stand-in programs: the notification program, the office helper
// library, the profile's application and the desktop's opener, each recording what it was given.
#include "ProcessorFixtures.h"

#include "ProgramFolder.h"

#include "launchprobe/control.h"
#include "qvrtest/home.h"

#include <plat/folders.h>
#include <plat/registry.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using launchprobetest::LaunchLog;
using launchprobetest::Start;
using s2pctest::MakeProcessor;
using s2pctest::Profile;

namespace {

// A program folder with the notification program and the office helper, an opener on PATH, the
// office helper's log and a save folder with two pages.
class AfterAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path root = qvrtest::currentHome().root();
        programs = root / "programs";
        LaunchLog::install(programs / "Pingback.exe");
        LaunchLog::install(root / "bin" / "xdg-open");
        LaunchLog::install(root / "apps" / "viewer");
        fs::copy_file(QVR_ORVELOLE, programs / "ORVELOLE.so");
        s2pc::SetProgramFolder(programs);
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", ((root / "bin").string() + ":" + savedPath).c_str(), 1);
        officeLog = root / "office.log";
        ::setenv("QVR_ORVELOLE_LOG", officeLog.c_str(), 1);
        save = root / "Scans";
        fs::create_directories(save);
        for (const char* f : {"Scan_1.jpg", "Scan_1_001.jpg"})
            std::ofstream(save / f) << "page";
    }
    void TearDown() override
    {
        s2pc::SetProgramFolder({});
        ::setenv("PATH", savedPath.c_str(), 1);
        ::unsetenv("QVR_ORVELOLE_LOG");
    }

    // Runs the actions of a profile over the two pages; the processor goes with what it returns,
    // and with it what its actions left behind once their programs ended (the mail's list).
    auto Run(Profile p)
    {
        p.saveTo = save.string();
        p.decoration = "0";
        auto processor = MakeProcessor(p);
        EXPECT_EQ(processor->DestinationPath(), plat::fromUtf8(save.string()));
        processor->DoAfterAction({L"Scan_1.jpg", L"Scan_1_001.jpg"});
        return processor;
    }
    std::string OfficeCalls() const
    {
        std::ifstream in(officeLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Page(int n) const { return (save / (n == 0 ? "Scan_1.jpg" : "Scan_1_001.jpg")).string(); }

    LaunchLog log;
    fs::path programs, officeLog, save;
    std::string savedPath;
    const std::string kApps = "<app id=\"Word\"><name>Microsoft Word</name><location>" +
                              (qvrtest::currentHome().root() / "apps" / "viewer").string() +
                              "</location><cmdline>--page [IMG::PATH] --again=[IMG::PATH]</cmdline></app>"
                              "<app id=\"Brisko\"><name>Brisko</name></app>";
};

std::vector<std::string> Argv(const Start& s)
{
    std::vector<std::string> all{s.program};
    all.insert(all.end(), s.args.begin(), s.args.end());
    return all;
}

// The starts' argument vectors in order: programs that are not waited for log in any order.
std::vector<std::vector<std::string>> Sorted(const std::vector<Start>& starts)
{
    std::vector<std::vector<std::string>> all;
    for (const Start& s : starts)
        all.push_back(Argv(s));
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

TEST_F(AfterAction, TheNoticeWinsOverTheMailAndGoesToPingbackAlone)
{
    Run({.actionType = "NONE", .application = "Word", .notify = "1", .toEmail = "1", .apps = kApps});
    std::vector<Start> starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(Argv(starts[0]), (std::vector<std::string>{"Pingback.exe", "/f", save.string(), "/m",
                                                         "Complete Receiving\nClick to open the save location",
                                                         "/w", "0"}));
    EXPECT_EQ(OfficeCalls(), "");
}

TEST_F(AfterAction, TheMailListsEveryPageAndOpensNothing)
{
    // Kept while the list is read: the list goes with the run once the mail program ended.
    const auto first = Run({.actionType = "NONE", .application = "Word", .toEmail = "1", .apps = kApps});
    std::vector<Start> starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    const std::vector<std::string> argv = Argv(starts[0]);
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[0], "Pingback.exe");
    // A list of its own in the user's private runtime folder, never a name the shared temporary
    // folder holds.
    const std::string option = "/EmailNotify=";
    ASSERT_EQ(argv[1].rfind(option, 0), 0u) << argv[1];
    const std::filesystem::path list = argv[1].substr(option.size());
    EXPECT_EQ(list.parent_path(), plat::runtimeDir());
    EXPECT_EQ(list.filename().string().rfind("TavS2PC_Mail_Attachments-", 0), 0u) << list;
    EXPECT_FALSE(std::filesystem::exists(qvrtest::currentHome().tmp() / "TavS2PC_Mail_Attachments.txt"));
    struct stat st {};
    ASSERT_EQ(::lstat(list.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(list, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, plat::toUtf16LeBytes(L"\xFEFF" + plat::fromUtf8(Page(0)) + L"\r\n" + plat::fromUtf8(Page(1)) +
                                          L"\r\n"));
    EXPECT_EQ(OfficeCalls(), "");

    // A second mail has a list of its own: a file another program made first is not taken.
    const auto second = Run({.actionType = "NONE", .application = "Word", .toEmail = "1", .apps = kApps});
    starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(Argv(starts[1]).back(), argv[1]);
}

TEST_F(AfterAction, AnOfficeApplicationTakesBitmapsInOneCallAndOtherTypesGoToItsProgram)
{
    Run({.fileType = "FORMAT_BMP", .actionType = "NONE", .application = "word", .apps = kApps});
    EXPECT_EQ(OfficeCalls(), "1\t2\t0\t2\t" + Page(0) + "\t" + Page(1) + "\n");
    EXPECT_TRUE(log.read().empty());

    Run({.fileType = "FORMAT_PDF", .actionType = "NONE", .application = "word", .apps = kApps});
    std::vector<Start> starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    // The template's macro, twice in it, takes the path whole in both places, once per file.
    EXPECT_EQ(Sorted(starts), (std::vector<std::vector<std::string>>{
                                  {"viewer", "--page", Page(0), "--again=" + Page(0)},
                                  {"viewer", "--page", Page(1), "--again=" + Page(1)}}));
}

TEST_F(AfterAction, DefaultIdsOpenWithTheDesktopInAnyCase)
{
    struct Case {
        std::string type, application;
        std::size_t opened;
    } cases[] = {
        {"application", "DEFAULT_viewer", 2}, // another type: any id holding DEFAULT
        {"application", "Word", 0},           // another type without DEFAULT: nothing
        {"NONE", "Default", 2},               // NONE: a DEFAULT id that no entry holds
        {"NONE", "Brisko", 0},                // the maker's own viewer: nothing
    };
    for (const Case& c : cases) {
        std::filesystem::remove(qvrtest::currentHome().tmp() / "launches.log");
        Run({.fileType = "FORMAT_JPEG", .actionType = c.type, .application = c.application, .apps = kApps});
        std::vector<Start> starts = c.opened ? log.waitFor(c.opened) : log.read();
        ASSERT_EQ(starts.size(), c.opened) << c.type << " " << c.application;
        for (std::size_t i = 0; i < starts.size(); ++i)
            EXPECT_EQ(Argv(starts[i]), (std::vector<std::string>{"xdg-open", Page(static_cast<int>(i))}));
    }
}

// A file the desktop's opener could not open (a desktop browser run as root may refuse to start)
// is told in a notice on the save folder, one a file, rather than only traced.
TEST_F(AfterAction, AFileTheOpenerCouldNotOpenIsToldInANotice)
{
    std::ofstream(qvrtest::currentHome().root() / "bin" / "xdg-open", std::ios::trunc)
        << "#!/bin/sh\nexit 3\n";
    Run({.fileType = "FORMAT_JPEG",
         .actionType = "application",
         .application = "DEFAULT_viewer",
         .apps = kApps});
    std::vector<Start> starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    const auto notice = [&](int n) {
        return std::vector<std::string>{"Pingback.exe",
                                        "/f",
                                        save.string(),
                                        "/m",
                                        "The desktop could not open " + Page(n) +
                                            ". A desktop browser may refuse to start for the root user.",
                                        "/w",
                                        "0"};
    };
    EXPECT_EQ(Sorted(starts), (std::vector<std::vector<std::string>>{notice(0), notice(1)}));
}

TEST_F(AfterAction, TheOfficeSuiteLauncherComesFromItsAppPathsKey)
{
    const fs::path launcher = qvrtest::currentHome().root() / "apps" / "launcher";
    LaunchLog::install(launcher);
    const std::string apps = "<app id=\"bo\"><name>Brisko Office</name></app>";
    Run({.actionType = "NONE", .application = "bo", .apps = apps});
    EXPECT_TRUE(log.read().empty()) << "no key: nothing starts";
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE,
                         L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\MiboOCmdLauncher.exe"),
              0);
    key.setString(L"", plat::fromUtf8(launcher.string()));
    Run({.actionType = "NONE", .application = "bo", .apps = apps});
    std::vector<Start> starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(Sorted(starts), (std::vector<std::vector<std::string>>{{"launcher", "cmd=5", Page(0)},
                                                                      {"launcher", "cmd=5", Page(1)}}));
}

// A profile folder that cannot be written (read-only, a file of that name): the pages go to the
// documents folder, and the notice says that the profile's folder was not used and where they are,
// with the notice on and off.
TEST_F(AfterAction, TheNoticeSaysWhenTheProfilesFolderCouldNotBeUsed)
{
    const fs::path root = qvrtest::currentHome().root();
    std::ofstream(root / "afile") << "x";
    fs::create_directories(root / "readonly");
    fs::permissions(root / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root_user = ::geteuid() == 0; // root writes into a read-only folder
    std::size_t count = 0;
    for (const fs::path& folder : {root / "afile", root / "readonly"}) {
        if (folder == root / "readonly" && root_user)
            continue;
        for (const char* notify : {"1", "0"}) {
            SCOPED_TRACE(folder.string() + " notify " + notify);
            auto processor = MakeProcessor({.saveTo = folder.string(), .decoration = "0", .notify = notify});
            const std::wstring documents = processor->DestinationPath();
            ASSERT_NE(documents, plat::fromUtf8(folder.string()));
            processor->DoAfterAction({L"Scan_1.jpg"});
            std::vector<Start> starts = log.waitFor(++count);
            ASSERT_EQ(starts.size(), count);
            const std::vector<std::string> argv = Argv(starts.back());
            ASSERT_EQ(argv.size(), 7u);
            EXPECT_EQ(argv[2], plat::toUtf8(documents));
            EXPECT_NE(argv[4].find("The profile's folder " + folder.string() + " could not be used: the pages "
                                   "were saved in " + plat::toUtf8(documents) + "."),
                      std::string::npos)
                << argv[4];
            EXPECT_EQ(argv[4].find("Complete Receiving") != std::string::npos, std::string(notify) == "1");
        }
    }
    fs::permissions(root / "readonly", fs::perms::owner_all);
}

// A scan that failed after some pages (a full disk, a jam): the pages stay, and no action of the
// profile tells or uses them as a finished scan, the notice, the mail or the application; only
// where the pages went when the profile's folder could not be used.
TEST_F(AfterAction, AFailedScanToldNoSuccess)
{
    const Profile profiles[] = {
        {.notify = "1"},
        {.toEmail = "1"},
        {.actionType = "NONE", .application = "Word", .apps = kApps},
    };
    for (const Profile& p : profiles) {
        Profile q = p;
        q.saveTo = save.string();
        q.decoration = "0";
        MakeProcessor(q)->DoAfterAction({L"Scan_1.jpg", L"Scan_1_001.jpg"}, true);
    }
    const fs::path file = qvrtest::currentHome().root() / "afile";
    std::ofstream(file) << "x";
    auto moved = MakeProcessor({.saveTo = file.string(), .decoration = "0", .notify = "1"});
    moved->DoAfterAction({L"Scan_1.jpg"}, true);
    // The one start is the notice of where the pages went.
    std::vector<Start> starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    const std::vector<std::string> argv = Argv(starts[0]);
    ASSERT_EQ(argv.size(), 7u);
    EXPECT_NE(argv[4].find("could not be used"), std::string::npos) << argv[4];
    EXPECT_EQ(argv[4].find("Complete Receiving"), std::string::npos) << argv[4];
    // A finished scan after them is told as ever, and alone.
    Run({.notify = "1"});
    starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(Argv(starts[1])[4].find("Complete Receiving"), std::string::npos);
    EXPECT_EQ(OfficeCalls(), "");
}
