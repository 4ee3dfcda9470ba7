#include "Config/IConfigMgr.h"

#include "ConfigStore.h"
#include "plat/named.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/required.h"
#include "qvrtest/smallfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const kDefaultShared =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<QVRConfig>\n"
    "  <section id=\"Logger\"><logsettings><dolog>1</dolog><settingfile>x.xml</settingfile></logsettings>"
    "</section>\n"
    "  <section id=\"requirements\"><reqmntlist>"
    "<reqmnts id=\"net\"><reqmnt type=\"DeviceType\" param=\"network\"/></reqmnts>"
    "<reqmnts id=\"scan\"><reqmnt type=\"DeviceCaps\" param=\"scan2pc\"/><reqmnt type=\"DeviceType\" "
    "param=\"usb\" operator=\"or\"/></reqmnts>"
    "</reqmntlist></section>\n"
    "</QVRConfig>\n";

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

fs::path programFolder()
{
    return qvrtest::currentHome().root() / "program";
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* f = std::getenv("QVR_TEST_PROGRAM_FOLDER"))
            ConfigStore::SetProgramFolder(f);
        else
            ConfigStore::SetProgramFolder(programFolder());
        if (qvrtest::childRole().empty())
            writeFile(programFolder() / "Config.xml", kDefaultShared);
        IConfigMgr::IUnInitConfigMgr();
    }
    void TearDown() override
    {
        IConfigMgr::IUnInitConfigMgr();
        ConfigStore::SetProgramFolder({});
    }
    std::map<std::string, std::string> childEnv(const std::string& role)
    {
        return {{"QVR_CHILD_ROLE", role}, {"QVR_TEST_PROGRAM_FOLDER", programFolder().string()}};
    }
};

long get(unsigned char sel, const wchar_t* section, const wchar_t* key, std::wstring& out)
{
    return IConfigMgr::IGetConfigData(sel, section, key, out);
}

long set(unsigned char sel, const wchar_t* section, const wchar_t* key, const std::wstring& value)
{
    std::wstring v = value;
    return IConfigMgr::ISetConfigData(sel, section, key, v);
}

} // namespace

TEST_F(ConfigTest, FreshProfileCreatesTheUserFileAndCopiesTheDefaultSharedFile)
{
    std::wstring v;
    EXPECT_EQ(get(1, L"Logger", L"logsettings", v), 1);
    ASSERT_TRUE(fs::exists(ConfigStore::UserFile()));
    ASSERT_TRUE(fs::exists(ConfigStore::SharedFile()));
    std::string user = readFile(ConfigStore::UserFile());
    EXPECT_NE(user.find("<QVRConfig/>"), std::string::npos) << user;
    ASSERT_EQ(get(0, L"Logger", L"logsettings", v), 0);
    EXPECT_EQ(v, L"<logsettings><dolog>1</dolog><settingfile>x.xml</settingfile></logsettings>");
}

TEST_F(ConfigTest, SelectorsSectionsAndKeysAreKeptApart)
{
    ASSERT_EQ(set(1, L"Logger", L"level", L"<level>4</level>"), 0);
    std::wstring v = L"untouched";
    EXPECT_EQ(get(0, L"Logger", L"level", v), 1);
    EXPECT_EQ(v, L"untouched");
    EXPECT_EQ(get(1, L"logger", L"level", v), 1);
    EXPECT_EQ(get(1, L"Logger", L"Level", v), 1);
    ASSERT_EQ(set(1, L"logger", L"level", L"<level>1</level>"), 0);
    ASSERT_EQ(get(1, L"Logger", L"level", v), 0);
    EXPECT_EQ(v, L"<level>4</level>");
    ASSERT_EQ(get(1, L"logger", L"level", v), 0);
    EXPECT_EQ(v, L"<level>1</level>");
}

TEST_F(ConfigTest, NewSectionIsAppendedLastAndWrittenToDisk)
{
    ASSERT_EQ(set(0, L"Alerts", L"mail", L"<mail to=\"a@b\">on</mail>"), 0);
    ASSERT_EQ(set(0, L"Alerts", L"sound", L"<sound/>"), 0);
    std::string shared = readFile(ConfigStore::SharedFile());
    std::size_t alerts = shared.find("<section id=\"Alerts\"><mail to=\"a@b\">on</mail><sound/></section>");
    ASSERT_NE(alerts, std::string::npos) << shared;
    EXPECT_GT(alerts, shared.find("id=\"requirements\""));
    EXPECT_NE(shared.find("</section></QVRConfig>", alerts), std::string::npos) << shared;
}

TEST_F(ConfigTest, ValueNamedOtherwiseOrBrokenLeavesTheElement)
{
    std::wstring v;
    EXPECT_EQ(set(0, L"Logger", L"logsettings", L"<other>1</other>"), 0);
    EXPECT_EQ(set(0, L"Logger", L"logsettings", L"<logsettings><dolog>"), 0);
    ASSERT_EQ(get(0, L"Logger", L"logsettings", v), 0);
    EXPECT_EQ(v, L"<logsettings><dolog>1</dolog><settingfile>x.xml</settingfile></logsettings>");
    EXPECT_EQ(set(1, L"New", L"key", L"<wrong/>"), 0);
    ASSERT_EQ(get(1, L"New", L"key", v), 0);
    EXPECT_EQ(v, L"<key/>");
    EXPECT_EQ(set(1, L"New", L"not a name", L"<x/>"), 1);
    EXPECT_EQ(readFile(ConfigStore::UserFile()).find("not a name"), std::string::npos);
}

TEST_F(ConfigTest, UnInitThenGetReloadsWhatWasSaved)
{
    ASSERT_EQ(set(1, L"Prefs", L"lang", L"<lang>de</lang>"), 0);
    // Another writer changes the file: gets keep what this process loaded until the store is rebuilt.
    std::string user = readFile(ConfigStore::UserFile());
    std::size_t at = user.find("<lang>de</lang>");
    ASSERT_NE(at, std::string::npos) << user;
    writeFile(ConfigStore::UserFile(), user.replace(at, 15, "<lang>fr</lang>"));
    std::wstring v;
    ASSERT_EQ(get(1, L"Prefs", L"lang", v), 0);
    EXPECT_EQ(v, L"<lang>de</lang>");
    ASSERT_EQ(IConfigMgr::IUnInitConfigMgr(), 0);
    ASSERT_EQ(get(1, L"Prefs", L"lang", v), 0);
    EXPECT_EQ(v, L"<lang>fr</lang>");
    EXPECT_EQ(IConfigMgr::IInitConfigMgr(), 0);
}

TEST_F(ConfigTest, DamagedUserFileIsKeptBesideTheNewOne)
{
    writeFile(ConfigStore::UserFile(), "<QVRConfig><section id=\"a\"><b>unfinished");
    std::wstring v;
    EXPECT_EQ(get(1, L"a", L"b", v), 1);
    fs::path kept = ConfigStore::UserFile();
    kept += ".damaged";
    EXPECT_EQ(readFile(kept), "<QVRConfig><section id=\"a\"><b>unfinished");
    EXPECT_NE(readFile(ConfigStore::UserFile()).find("<QVRConfig/>"), std::string::npos);
}

// On exFAT (a data folder on a memory card) no rename takes flags: the damaged file is kept all the
// same, never written over.
TEST_F(ConfigTest, DamagedUserFileIsKeptWhereRenamesTakeNoFlags)
{
    qvrtest::ExfatFolder card(ConfigStore::UserFile().parent_path());
    if (!card.mounted())
        QVRTEST_SKIP_UNLESS_CI("no exFAT folder: " + card.why());
    writeFile(ConfigStore::UserFile(), "<QVRConfig><section id=\"a\"><b>unfinished");
    std::wstring v;
    EXPECT_EQ(get(1, L"a", L"b", v), 1);
    fs::path kept = ConfigStore::UserFile();
    kept += ".damaged";
    EXPECT_EQ(readFile(kept), "<QVRConfig><section id=\"a\"><b>unfinished");
    EXPECT_NE(readFile(ConfigStore::UserFile()).find("<QVRConfig/>"), std::string::npos);
}

TEST_F(ConfigTest, SetReportsAFileThatCouldNotBeWritten)
{
    std::wstring v;
    ASSERT_EQ(get(1, L"x", L"y", v), 1); // creates the store and the user file
    std::string before = readFile(ConfigStore::UserFile());
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size() + 10;
    setrlimit(RLIMIT_FSIZE, &small);
    long r = set(1, L"Big", L"value", L"<value>" + std::wstring(500, L'v') + L"</value>");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(readFile(ConfigStore::UserFile()), before);
}

TEST_F(ConfigTest, SharedFileWithoutDefaultFailsTheSet)
{
    fs::remove(programFolder() / "Config.xml");
    fs::remove(ConfigStore::SharedFile());
    std::wstring v = L"<k/>";
    EXPECT_EQ(IConfigMgr::ISetConfigData(0, L"s", L"k", v), 1);
    EXPECT_FALSE(fs::exists(ConfigStore::SharedFile()));
    EXPECT_EQ(get(0, L"s", L"k", v), 1);
}

TEST_F(ConfigTest, RequirementSetsAreBuiltFromTheSharedFile)
{
    ConfigStore store;
    ASSERT_EQ(store.Init(), 0);
    const auto& sets = store.Requirements();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets.at(L"net")->GetItems().size(), 1u);
    ASSERT_EQ(sets.at(L"scan")->GetItems().size(), 2u);
    EXPECT_EQ(sets.at(L"scan")->GetItems()[1]->GetOperator(), L"or");
}

// A home and a program folder whose paths hold letters beyond ASCII and a blank, as a user's may.
TEST_F(ConfigTest, FoldersBeyondAsciiHoldTheFiles)
{
    const fs::path root = qvrtest::currentHome().root() / "J\xC3\xB6rg \xC3\x9C"
                                                          "bel";
    const fs::path program = root / "\xE5\x90\x8D\xE5\x89\x8D";
    writeFile(program / "Config.xml", kDefaultShared);
    ConfigStore::SetProgramFolder(program);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("QVR_MACHINE_DATA_DIR", (root / "machine").c_str(), 1);
    std::wstring mutex = plat::fromUtf8(program.string());
    std::replace(mutex.begin(), mutex.end(), L'/', L'_');
    EXPECT_EQ(ConfigStore::MutexName(), mutex + L"_QVRConfgMgr");
    ASSERT_EQ(set(1, L"Prefs", L"lang", L"<lang>de</lang>"), 0);
    std::wstring v;
    ASSERT_EQ(get(0, L"Logger", L"logsettings", v), 0);
    EXPECT_EQ(ConfigStore::UserFile().string().rfind((root / "data").string(), 0), 0u);
    EXPECT_NE(readFile(ConfigStore::UserFile()).find("<lang>de</lang>"), std::string::npos);
    EXPECT_TRUE(fs::exists(ConfigStore::SharedFile()));
}

TEST_F(ConfigTest, MutexNameFollowsTheProgramFolder)
{
    ConfigStore::SetProgramFolder("/opt/suite/bin");
    EXPECT_EQ(ConfigStore::MutexName(), L"_opt_suite_bin_QVRConfgMgr");
}

// Child side: holds the store's mutex until killed.
TEST_F(ConfigTest, DISABLED_HoldTheMutex)
{
    ASSERT_EQ(qvrtest::childRole(), "holder");
    plat::NamedMutex m;
    ASSERT_EQ(m.create(ConfigStore::MutexName()), ERROR_SUCCESS);
    ASSERT_EQ(m.wait(plat::kInfinite), plat::MutexWait::acquired);
    qvrtest::childSay("holding");
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST_F(ConfigTest, GetAndSetGiveUpWhileAnotherProcessHoldsTheMutex)
{
    std::wstring v;
    ASSERT_EQ(get(0, L"Logger", L"logsettings", v), 0);
    qvrtest::Child holder;
    ASSERT_TRUE(holder.startSelf("ConfigTest.DISABLED_HoldTheMutex", childEnv("holder")));
    ASSERT_TRUE(holder.waitForOutput("holding", 20000)) << holder.output();

    qvrtest::ScopedFakeClock clock;
    plat::TraceCapture cap;
    std::uint64_t start = clock->nowMs();
    v = L"unchanged";
    EXPECT_EQ(get(0, L"Logger", L"logsettings", v), 1);
    EXPECT_EQ(v, L"unchanged");
    EXPECT_GE(clock->nowMs() - start, 5000u);
    EXPECT_TRUE(cap.contains("[QVRConfig] GetConfigData wait Time out"));
    start = clock->nowMs();
    EXPECT_EQ(set(0, L"Logger", L"other", L"<other/>"), 1);
    EXPECT_GE(clock->nowMs() - start, 5000u);
    EXPECT_TRUE(cap.contains("[QVRConfig] SetConfigData wait Time out"));
    holder.kill();
    EXPECT_EQ(readFile(ConfigStore::SharedFile()).find("<other/>"), std::string::npos);
}

// Child side: sets one value in the user file.
TEST_F(ConfigTest, DISABLED_SetFromAnotherProcess)
{
    ASSERT_EQ(qvrtest::childRole(), "setter");
    ASSERT_EQ(set(1, L"Shared", L"fromchild", L"<fromchild>2</fromchild>"), 0);
}

TEST_F(ConfigTest, SetsOfTwoProcessesBothSurvive)
{
    ASSERT_EQ(set(1, L"Shared", L"fromparent", L"<fromparent>1</fromparent>"), 0);
    auto r = qvrtest::runSelf("ConfigTest.DISABLED_SetFromAnotherProcess", childEnv("setter"), 20000);
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_EQ(set(1, L"Shared", L"again", L"<again>3</again>"), 0);
    std::string user = readFile(ConfigStore::UserFile());
    EXPECT_NE(user.find("<fromparent>1</fromparent>"), std::string::npos) << user;
    EXPECT_NE(user.find("<fromchild>2</fromchild>"), std::string::npos) << user;
    EXPECT_NE(user.find("<again>3</again>"), std::string::npos) << user;
}

// Child side: takes the store's mutex and ends without releasing it.
TEST_F(ConfigTest, DISABLED_DieHoldingTheMutex)
{
    ASSERT_EQ(qvrtest::childRole(), "dier");
    static plat::NamedMutex m;
    ASSERT_EQ(m.create(ConfigStore::MutexName()), ERROR_SUCCESS);
    ASSERT_EQ(m.wait(plat::kInfinite), plat::MutexWait::acquired);
    _exit(0);
}

TEST_F(ConfigTest, AbandonedMutexFailsOneCallAndIsNotKept)
{
    std::wstring v;
    ASSERT_EQ(get(0, L"Logger", L"logsettings", v), 0);
    auto r = qvrtest::runSelf("ConfigTest.DISABLED_DieHoldingTheMutex", childEnv("dier"), 20000);
    ASSERT_TRUE(r.ok()) << r.describe();
    plat::TraceCapture cap;
    EXPECT_EQ(set(0, L"Logger", L"after", L"<after/>"), 1);
    EXPECT_TRUE(cap.contains("[QVRConfig] SetConfigData wait Abondoned"));
    ASSERT_EQ(set(0, L"Logger", L"after", L"<after/>"), 0);
    ASSERT_EQ(get(0, L"Logger", L"after", v), 0);
    EXPECT_EQ(v, L"<after/>");
    // Another thread can take the mutex: this one does not own it any more.
    std::thread([] {
        plat::NamedMutex m;
        ASSERT_EQ(m.create(ConfigStore::MutexName()), ERROR_SUCCESS);
        EXPECT_EQ(m.wait(0), plat::MutexWait::acquired);
        m.release();
    }).join();
}
