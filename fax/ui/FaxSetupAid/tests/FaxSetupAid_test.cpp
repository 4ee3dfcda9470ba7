// The installer helper: shortcut texts from a module's language files, the installer's stack and
// plug-in calls, the fax port's address through a recording port monitor library, and the print
// scheduler's restart against the service manager's stand-in.
#include "SetupAid.h"
#include "faxsetupaid/InstallerStack.h"

#include <plat/folders.h>
#include <plat/library.h>

#include "qvrtest/fakeclock.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/systemd1stub.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using faxsetupaid::StackItem;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string languageFile(const std::string& strings)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources><strings>" + strings + "</strings></resources>\n";
}

// A module with English, German and Chinese language files, and a shortcut to it.
struct ShortcutFixture {
    fs::path folder = plat::tempDir() / "setupaid-shortcut";
    fs::path module = folder / "FaxDialogs.so";
    fs::path shortcut = folder / "fax.desktop";

    ShortcutFixture()
    {
        writeFile(folder / "FaxDialogs.xml", languageFile("<string id=\"105\">Send by Fax</string>"));
        writeFile(folder / "FaxDialogs.de.xml", languageFile("<string id=\"105\">Faxen</string>"));
        writeFile(folder / "FaxDialogs.zh-cn.xml", languageFile("<string id=\"7\">other</string>"));
        writeFile(folder / "Other.fr.xml", languageFile("<string id=\"105\">Autre</string>"));
        writeFile(shortcut, "[Desktop Entry]\nType=Application\nName=fax\nName[de]=alt\nComment[fr]=x\n"
                            "Exec=fax\n\n[Desktop Action a]\nName=A\n");
    }
};

} // namespace

TEST(FaxSetupAid, ShortcutTextsComeFromTheModulesLanguageFiles)
{
    ShortcutFixture f;
    EXPECT_TRUE(faxsetupaid::setShortcutLocalizedName(f.shortcut, f.module, -105));
    const std::string named = readFile(f.shortcut);
    EXPECT_EQ(named, "[Desktop Entry]\nType=Application\nComment[fr]=x\nExec=fax\n"
                     + std::string(named.find("Name=Send by Fax\nName[de]=Faxen\n") != std::string::npos
                                       ? "Name=Send by Fax\nName[de]=Faxen\n"
                                       : "Name[de]=Faxen\nName=Send by Fax\n")
                     + "\n[Desktop Action a]\nName=A\n");

    // Id 0 empties the description; another group's keys stay.
    EXPECT_TRUE(faxsetupaid::setShortcutLocalizedDescription(f.shortcut, f.module, 0));
    const std::string described = readFile(f.shortcut);
    EXPECT_EQ(described.find("Comment[fr]"), std::string::npos);
    EXPECT_NE(described.find("\nComment=\n"), std::string::npos);
    EXPECT_NE(described.find("[Desktop Action a]\nName=A\n"), std::string::npos);

    // A missing shortcut, a file that is no desktop entry and a string no file holds change nothing.
    EXPECT_FALSE(faxsetupaid::setShortcutLocalizedDescription(f.folder / "missing.desktop", f.module, 105));
    EXPECT_FALSE(fs::exists(f.folder / "missing.desktop"));
    writeFile(f.folder / "plain.txt", "Name=x\n");
    EXPECT_FALSE(faxsetupaid::setShortcutLocalizedName(f.folder / "plain.txt", f.module, 105));
    EXPECT_EQ(readFile(f.folder / "plain.txt"), "Name=x\n");
    EXPECT_FALSE(faxsetupaid::setShortcutLocalizedName(f.shortcut, f.module, 999));
    EXPECT_EQ(readFile(f.shortcut), described);
}

TEST(FaxSetupAid, TheInstallersStackPopsTextsAndNumbers)
{
    struct Case {
        std::u16string text;
        int number;
    };
    const std::vector<Case> cases = {{u"105", 105},  {u"-105", -105}, {u"0x1F", 31}, {u"017", 15},
                                     {u"12ab", 12},  {u"name", 0},    {u"", 0},      {u"0", 0},
                                     {u"+7", 7},     {u"08", 8}};
    for (const Case& c : cases) {
        StackItem* top = nullptr;
        faxsetupaid::pushString(&top, c.text, 64);
        faxsetupaid::storeInstallerContext(nullptr, 64, nullptr, &top);
        EXPECT_EQ(faxsetupaid::popInt(), c.number) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(top, nullptr);
    }
    // A text is cut to one character less than its buffer; an empty stack gives empty texts and 0.
    StackItem* top = nullptr;
    faxsetupaid::pushString(&top, std::u16string(300, u'a'), 1024);
    faxsetupaid::storeInstallerContext(nullptr, 1024, nullptr, &top);
    std::u16string text;
    EXPECT_TRUE(faxsetupaid::popString(text, 260));
    EXPECT_EQ(text.size(), 259u);
    EXPECT_FALSE(faxsetupaid::popString(text, 260));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(faxsetupaid::popInt(), 0);
    faxsetupaid::storeInstallerContext(nullptr, 0, nullptr, nullptr);
}

namespace {

using PluginCall = faxsetupaid::PluginCall;

// A copy of the library in a folder of its own (without a port monitor library beside it) and an
// installer folder whose "drv" holds the recording one.
struct LibraryFixture {
    fs::path folder = plat::tempDir() / "setupaid-lib";
    fs::path installer = plat::tempDir() / "setupaid-installer";
    fs::path record = plat::tempDir() / "port-calls.txt";
    plat::SharedLibrary library;
    static constexpr int kStringSize = 1024;
    std::vector<char16_t> variables = std::vector<char16_t>(kStringSize * 25, u'\0');
    StackItem* top = nullptr;

    LibraryFixture()
    {
        fs::create_directories(folder);
        fs::create_directories(installer / "drv");
        fs::copy_file(FAX_SETUPAID, folder / "FaxSetupAid.so", fs::copy_options::overwrite_existing);
        fs::copy_file(FAX_FAKEPORT, installer / "drv" / "Portwarden.so", fs::copy_options::overwrite_existing);
        ::setenv("QVR_FAKEPORT_RECORD", record.c_str(), 1);
        library.load(folder / "FaxSetupAid.so");
        const std::u16string dir = installer.u16string();
        std::copy(dir.begin(), dir.end(), variables.begin() + faxsetupaid::kExeDirVariable * kStringSize);
    }
    ~LibraryFixture()
    {
        faxsetupaid::freeStack(&top);
        ::unsetenv("QVR_FAKEPORT_RECORD");
    }
    void call(const char* name)
    {
        const auto fn = library.function<PluginCall>(name);
        ASSERT_NE(fn, nullptr) << name;
        fn(nullptr, kStringSize, variables.data(), &top, nullptr);
    }
    std::string calls()
    {
        const std::string text = readFile(record);
        fs::remove(record);
        return text;
    }
};

} // namespace

TEST(FaxSetupAid, PluginCallsAndPlainEntries)
{
    LibraryFixture f;
    ASSERT_TRUE(f.library) << f.library.error();

    using BoolCall = BOOL (*)();
    EXPECT_EQ(f.library.function<BoolCall>("DisableFsRedirection")(), TRUE);
    EXPECT_EQ(f.library.function<BoolCall>("EnableFsRedirection")(), FALSE);
    f.call("NS_DisableFsRedirection");
    f.call("NS_EnableFsRedirection");

    // An empty address loads and unloads the installer's port monitor library and calls nothing.
    faxsetupaid::pushString(&f.top, u"", f.kStringSize);
    f.call("NS_SetPortIpV4");
    EXPECT_EQ(f.calls(), "load\nunload\n");
    EXPECT_EQ(f.top, nullptr);
    faxsetupaid::pushString(&f.top, u"192.0.2.7", f.kStringSize);
    f.call("NS_SetPortIpV4");
    EXPECT_EQ(f.calls(), "load\nSetIpAddress CALDER PC Fax Port|192.0.2.7\nunload\n");

    // The plain entry takes the library beside it by its full path only: none there gives -1.
    const auto setPort = f.library.function<int (*)(const char*)>("SetPortIpV4");
    EXPECT_EQ(setPort("192.0.2.7"), -1);
    EXPECT_EQ(f.calls(), "");
    EXPECT_EQ(faxsetupaid::setPortIpV4(L"192.0.2.8", f.installer / "drv" / "Portwarden.so"), 0);
    EXPECT_EQ(faxsetupaid::setPortIpV4(L"fail", f.installer / "drv" / "Portwarden.so"), -1);
    EXPECT_EQ(faxsetupaid::setPortIpV4(L"192.0.2.8", "Portwarden.so"), -1);
    EXPECT_EQ(f.calls(), "load\nSetIpAddress CALDER PC Fax Port|192.0.2.8\nunload\nload\n"
                         "SetIpAddress CALDER PC Fax Port|fail\nunload\n");

    // Two items: the id from the top one, the second as module, an empty shortcut path.
    ShortcutFixture s;
    const std::string before = readFile(s.shortcut);
    faxsetupaid::pushString(&f.top, s.module.u16string(), f.kStringSize);
    faxsetupaid::pushString(&f.top, u"105", f.kStringSize);
    f.call("NS_SetShortcutLocalizedName");
    EXPECT_EQ(f.top, nullptr);
    EXPECT_EQ(readFile(s.shortcut), before);
    // Three items, pushed in reverse: shortcut, module, id.
    for (const std::u16string& item : {s.shortcut.u16string(), s.module.u16string(), std::u16string(u"0x69")})
        faxsetupaid::pushString(&f.top, item, f.kStringSize);
    f.call("NS_SetShortcutLocalizedDescription");
    EXPECT_NE(readFile(s.shortcut).find("Comment[de]=Faxen\n"), std::string::npos);
    const auto setName = f.library.function<BOOL (*)(const char*, const char*, int)>("SetShortcutLocalizedName");
    EXPECT_EQ(setName(s.shortcut.c_str(), s.module.c_str(), 105), TRUE);
    EXPECT_EQ(setName((s.folder / "none.desktop").c_str(), s.module.c_str(), 105), FALSE);
}

TEST(FaxSetupAid, ThePrintSchedulerRestartsWithTheUnitsThatNeedIt)
{
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::Systemd1Stub systemd;
    ASSERT_TRUE(systemd.started()) << systemd.error();
    qvrtest::ScopedFakeClock clock;

    // Nothing is touched while the scheduler is unknown.
    EXPECT_EQ(faxsetupaid::restartPrintSpooler(), FALSE);
    EXPECT_EQ(systemd.calls(), (std::vector<std::string>{"GetUnit cups.service"}));

    for (const char* unit : {"cups.service", "faxrelay.service", "faxportd.service"}) {
        systemd.addUnit(unit);
        systemd.setActiveState(unit, "active");
    }
    systemd.setRequiredBy("cups.service", {"faxrelay.service", "idle.service"}, {"faxportd.service"});
    systemd.addUnit("idle.service");
    const auto startsAndStops = [&] {
        std::vector<std::string> out;
        for (const std::string& c : systemd.calls())
            if (c.rfind("StartUnit", 0) == 0 || c.rfind("StopUnit", 0) == 0)
                out.push_back(c);
        return out;
    };
    const std::vector<std::string> before = startsAndStops();
    EXPECT_EQ(faxsetupaid::restartPrintSpooler(), TRUE);
    std::vector<std::string> calls = startsAndStops();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before.size()));
    EXPECT_EQ(calls, (std::vector<std::string>{"StopUnit faxrelay.service", "StopUnit faxportd.service",
                                               "StopUnit cups.service", "StartUnit cups.service",
                                               "StartUnit faxportd.service", "StartUnit faxrelay.service"}));
    EXPECT_EQ(systemd.activeState("idle.service"), "inactive");

    // A unit that never stops: the scheduler keeps running, all are started, 30 s went by.
    systemd.ignoreStops("faxrelay.service");
    const std::uint64_t start = clock->nowMs();
    const std::size_t done = startsAndStops().size();
    EXPECT_EQ(faxsetupaid::restartPrintSpooler(), FALSE);
    calls = startsAndStops();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(done));
    EXPECT_EQ(calls, (std::vector<std::string>{"StopUnit faxrelay.service", "StartUnit cups.service",
                                               "StartUnit faxportd.service", "StartUnit faxrelay.service"}));
    EXPECT_GE(clock->nowMs() - start, faxsetupaid::kStopTimeoutMs);
    EXPECT_LT(clock->nowMs() - start, faxsetupaid::kStopTimeoutMs + 1000);
    EXPECT_EQ(systemd.activeState("cups.service"), "active");
}
