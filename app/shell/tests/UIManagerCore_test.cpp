#include "UIManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "Config/IConfigMgr.h"
#include "ConfigStore.h"
#include "DeviceIO/DeviceFetch.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "devsim/device.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/required.h"
#include "qvrtest/smallfs.h"
#include "uimanager/Dispatch.h"
#include "uimanager/ILogicClass.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

// Writes a text file, making its folders.
void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file's text; empty when missing.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder with both layouts and a shared configuration with the given "UI" entries.
struct Program {
    explicit Program(const std::string& uiEntries, bool layouts = true)
    {
        folder = qvrtest::currentHome().root() / "program";
        if (layouts) {
            writeFile(folder / "HTML Layouts" / "index.html", "ltr");
            writeFile(folder / "HTML Layouts" / "img" / "logo.png", "png");
            writeFile(folder / "HTML Layouts_RTL" / "index.html", "rtl");
        }
        writeFile(folder / "Config.xml",
                  "<QVRConfig><section id=\"UI\">" + uiEntries + "</section></QVRConfig>");
        ConfigStore::SetProgramFolder(folder);
        IConfigMgr::IUnInitConfigMgr();
        pages = plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts";
        ::setenv("QVR_TEST_PLUGIN_LOG", (qvrtest::currentHome().root() / "plugin.log").c_str(), 1);
    }
    ~Program()
    {
        IConfigMgr::IUnInitConfigMgr();
        ConfigStore::SetProgramFolder({});
    }
    // Sets the UI language in the shared configuration.
    void setLocale(const std::wstring& locale)
    {
        std::wstring v = L"<Localize><locale>" + locale + L"</locale></Localize>";
        ASSERT_EQ(IConfigMgr::ISetConfigData(0, L"UI", L"Localize", v), 0);
    }
    // The folder name recorded in "ScriptUpdater".
    std::wstring recordedLayout()
    {
        std::wstring entry, name;
        IConfigMgr::IGetConfigData(1, L"UI", L"ScriptUpdater", entry);
        MsXmlWrapper doc(entry, false);
        doc.SelectAttribute(L"//ScriptUpdater/scriptfolder", L"name", name);
        return name;
    }
    // One start and stop of a UI manager.
    void startOnce()
    {
        UIManager ui;
        ui.SetProgramFolder(folder);
        ASSERT_EQ(ui.Initialize(0), 1);
        ui.UnInitialize(0);
    }
    std::string log() { return readFile(qvrtest::currentHome().root() / "plugin.log"); }

    fs::path folder;
    fs::path pages;
};

// The answer of a page event.
std::wstring event(UIManager& ui, const wchar_t* id, const wchar_t* ev, const wchar_t* data,
                   int* rc = nullptr)
{
    std::vector<wchar_t> out(10240, 0);
    int r = ui.onExternalEvent(id, ev, data, out.data());
    if (rc != nullptr)
        *rc = r;
    return out.data();
}

// A built-in class that answers "builtin|<id>".
class BuiltIn : public ILogicClass {
public:
    int initLogicClass(IUIManager* m) override
    {
        manager = m;
        return m->RegisterLogicClass(L"BUILTIN", this);
    }
    int unInitLogicClass() override
    {
        ++uninits;
        return manager->UnRegisterLogicClass(L"builtin");
    }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* id, const wchar_t*, const wchar_t*, wchar_t* result) override
    {
        std::wstring t = L"builtin|" + std::wstring(id);
        std::wmemcpy(result, t.c_str(), t.size() + 1);
        return 1;
    }
    IUIManager* manager = nullptr;
    int uninits = 0;
};

} // namespace

TEST(UIManagerPlugins, LoadRouteAndUnloadInOrder)
{
    fs::path outside = qvrtest::currentHome().root() / "outside" / "b.so";
    fs::create_directories(outside.parent_path());
    fs::copy_file(QVR_TEST_PLUGIN_B, outside);
    Program p("<logicclasslibs>"
              "<library src=\"" QVR_TEST_PLUGIN_A "\"/>"
              "<library src=\"/nonexistent/QVR.Missing.so\"/>"
              "<library src=\"../outside/b.so\"/>"
              "<library/>"
              "<library src=\"" QVR_TEST_PLUGIN_NOINIT "\"/>"
              "<library src=\"" QVR_TEST_PLUGIN_B "\"/>"
              "</logicclasslibs>");
    UIManager ui;
    ui.SetProgramFolder(p.folder);
    BuiltIn builtIn;
    int destroyed = 0;
    ui.SetBuiltInLogicClasses({{[&] { return &builtIn; }, [&] { ++destroyed; }, true}});
    ASSERT_EQ(ui.Initialize(0), 1);
    EXPECT_EQ(g_loginMgr.load(), static_cast<ILoginMgr*>(&ui));

    // InitLib was handed the UI manager's interface.
    EXPECT_EQ(event(ui, L"aonly", L"manager", L""),
              std::to_wstring(reinterpret_cast<std::uintptr_t>(static_cast<IUIManager*>(&ui))));
    int rc = 0;
    EXPECT_EQ(event(ui, L"aonly.x", L"e", L"d", &rc), L"a|aonly.x|e|d");
    EXPECT_EQ(rc, 1);
    // The later plug-in wins a name; a built-in wins over both; a class registered in mixed case is
    // found in any case.
    EXPECT_EQ(event(ui, L"shared.q", L"e", L""), L"b|shared.q|e|");
    EXPECT_EQ(event(ui, L"Builtin.q", L"e", L""), L"builtin|Builtin.q");
    EXPECT_EQ(event(ui, L"pcscansettings.actcred", L"set", L"x"), L"b|pcscansettings.actcred|set|x");
    EXPECT_EQ(event(ui, L"PCSCANSETTINGS", L"get", L""), L"b|PCSCANSETTINGS|get|");
    // A library without InitLib is not called; one outside the program folder is refused.
    EXPECT_EQ(event(ui, L"noinitonly", L"e", L"", &rc), L"");
    EXPECT_EQ(rc, 0);

    // The page object reaches the class by "onevent" and by its full-width spelling.
    Dispatch* page = ui.GetDispatch();
    for (const wchar_t* name : {L"onevent", L"\xFF2F\xFF4E\xFF25\xFF56\xFF45\xFF4E\xFF54"}) {
        DISPID id = -7;
        ASSERT_EQ(page->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        ASSERT_EQ(id, 2);
        VARIANT args[3] = {VARIANT(L"<mode>1</mode>"), VARIANT(L"onchange"),
                           VARIANT(L"pcscansettings.actcred")};
        DISPPARAMS params{args, nullptr, 3, 0};
        VARIANT result;
        ASSERT_EQ(page->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
        EXPECT_EQ(result.vt, VT_BSTR);
        EXPECT_EQ(result.bstrVal.str(), L"b|pcscansettings.actcred|onchange|<mode>1</mode>");
    }

    // A name with a "." is reached by initializeScreen only.
    std::vector<wchar_t> pageBuf(260, 0);
    EXPECT_EQ(ui.initializeScreen(L"dotted.screen", pageBuf.data()), 1);
    EXPECT_EQ(std::wstring(pageBuf.data()), L"b:dotted.screen");
    EXPECT_EQ(ui.initializeScreen(L"nothere", pageBuf.data()), 0);
    event(ui, L"dotted.screen", L"e", L"", &rc);
    EXPECT_EQ(rc, 0);

    // Shown and hidden go to the class of the screen part.
    std::vector<wchar_t> out(1024, 0);
    EXPECT_EQ(ui.OnShown(L"aonly.sub", L"s", out.data()), 1);
    EXPECT_EQ(std::wstring(out.data()), L"a|show|s");
    EXPECT_EQ(ui.OnHidden(L"unknown", L"s", out.data()), 0);

    // Unloading: in load order, the prefetch worker ends before its library goes.
    EXPECT_EQ(ui.ResetPCScanPrefetch(), 1);
    EXPECT_EQ(ui.UnInitialize(0), 1);
    EXPECT_EQ(g_loginMgr.load(), nullptr);
    EXPECT_EQ(p.log(), "b-prefetch\na\nb\n");
    EXPECT_EQ(builtIn.uninits, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(event(ui, L"aonly.x", L"e", L"", &rc), L"");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ui.UnRegisterLogicClass(L"never"), 1);
}

TEST(UIManagerPages, FirstStartCopiesSecondCopiesNothing)
{
    Program p("<Localize><locale>en</locale></Localize>");
    UIManager ui;
    ui.SetProgramFolder(p.folder);
    ASSERT_FALSE(fs::exists(p.pages));
    ASSERT_EQ(ui.Initialize(0), 1);
    EXPECT_EQ(readFile(p.pages / "index.html"), "ltr");
    EXPECT_EQ(readFile(p.pages / "img" / "logo.png"), "png");
    EXPECT_EQ(p.recordedLayout(), L"HTML Layouts");
    std::string info = readFile(p.pages / "langinfo.xml");
    EXPECT_NE(info.find("<langinfo><langid>en</langid><longstring>0</longstring></langinfo>"),
              std::string::npos);
    ui.UnInitialize(0);

    writeFile(p.pages / "index.html", "changed");
    UIManager again;
    again.SetProgramFolder(p.folder);
    ASSERT_EQ(again.Initialize(0), 1);
    EXPECT_EQ(readFile(p.pages / "index.html"), "changed");
    again.UnInitialize(0);
}

TEST(UIManagerPages, RightToLeftLanguageCopiesItsLayoutAndKeepsUserFiles)
{
    Program p("<Localize><locale>en</locale></Localize>");
    p.startOnce();
    writeFile(p.pages / "cred.xml", "<cred/>");
    writeFile(p.pages / "CacheMgr.xml", "<cache/>");
    p.setLocale(L"hb");
    UIManager ui;
    ui.SetProgramFolder(p.folder);
    ASSERT_EQ(ui.Initialize(0), 1);
    EXPECT_EQ(readFile(p.pages / "index.html"), "rtl");
    EXPECT_FALSE(fs::exists(p.pages / "img")); // the other layout's files are gone
    EXPECT_EQ(readFile(p.pages / "cred.xml"), "<cred/>");
    EXPECT_EQ(readFile(p.pages / "CacheMgr.xml"), "<cache/>");
    EXPECT_EQ(p.recordedLayout(), L"HTML Layouts_RTL");
    EXPECT_NE(readFile(p.pages / "langinfo.xml").find("<langid>hb</langid><longstring>2</longstring>"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(p.pages) += ".new"));
    EXPECT_FALSE(fs::exists(fs::path(p.pages) += ".old"));
    ui.UnInitialize(0);
}

TEST(UIManagerPages, InstallModeRewritesOnlyTheRecord)
{
    Program p("<Localize><locale>en</locale></Localize>");
    p.startOnce();
    p.setLocale(L"HB");
    UIManager ui;
    ui.SetProgramFolder(p.folder);
    ASSERT_EQ(ui.Initialize(1), 1);
    EXPECT_EQ(readFile(p.pages / "index.html"), "ltr");
    EXPECT_EQ(p.recordedLayout(), L"HTML Layouts_RTL");
    ui.UnInitialize(0);
}

TEST(UIManagerPages, NoLayoutToCopyFailsAndKeepsWhatWasThere)
{
    Program p("<Localize><locale>en</locale></Localize>", false);
    UIManager ui;
    ui.SetProgramFolder(p.folder);
    EXPECT_EQ(ui.Initialize(0), 0);
    EXPECT_EQ(g_loginMgr.load(), nullptr);
    EXPECT_FALSE(fs::exists(p.pages / "index.html"));
    EXPECT_EQ(p.recordedLayout(), L"");

    // With pages from an earlier layout the program still starts, and the next start tries again.
    writeFile(p.pages / "index.html", "old");
    writeFile(p.pages / "cred.xml", "<cred/>");
    EXPECT_EQ(ui.Initialize(0), 1);
    EXPECT_EQ(readFile(p.pages / "index.html"), "old");
    EXPECT_EQ(readFile(p.pages / "cred.xml"), "<cred/>");
    EXPECT_EQ(p.recordedLayout(), L"");
    ui.UnInitialize(0);
}

// A data folder on a full disk: no pages, and the failure names the folder and the system's word.
TEST(UIManagerPages, APageFolderThatCannotBeMadeIsSaidWhy)
{
    Program p("<Localize><locale>en</locale></Localize>");
    qvrtest::SmallFolder full(p.pages.parent_path(), 64 * 1024);
    if (!full.mounted())
        QVRTEST_SKIP_UNLESS_CI("no small folder: " + full.why());
    ASSERT_TRUE(full.fill());
    UIManager ui;
    ui.SetProgramFolder(p.folder);
    EXPECT_EQ(ui.Initialize(0), 0);
    const std::wstring why = ui.InitializeFailure();
    EXPECT_NE(why.find(plat::fromUtf8(p.pages.string())), std::wstring::npos) << plat::toUtf8(why);
    EXPECT_NE(why.find(L"space"), std::wstring::npos) << plat::toUtf8(why);
}

// A home made read-only after a start: the pages are there but cannot be written (the settings
// pages are written beside them), so the start fails and says why rather than show blank pages.
TEST(UIManagerPages, APageFolderThatCannotBeWrittenIsSaidWhy)
{
    Program p("<Localize><locale>en</locale></Localize>");
    qvrtest::SmallFolder data(p.pages.parent_path(), 8 << 20);
    if (!data.mounted())
        QVRTEST_SKIP_UNLESS_CI("no small folder: " + data.why());
    {
        UIManager first;
        first.SetProgramFolder(p.folder);
        ASSERT_EQ(first.Initialize(0), 1);
        first.UnInitialize(0);
    }
    ASSERT_EQ(::mount(nullptr, data.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    UIManager ui;
    ui.SetProgramFolder(p.folder);
    EXPECT_EQ(ui.Initialize(0), 0);
    const std::wstring why = ui.InitializeFailure();
    EXPECT_NE(why.find(plat::fromUtf8(p.pages.string())), std::wstring::npos) << plat::toUtf8(why);
    EXPECT_NE(why.find(plat::fromUtf8(std::strerror(EROFS))), std::wstring::npos) << plat::toUtf8(why);
}

TEST(UIManagerPages, ShippedConfigurationHoldsTheEntries)
{
    MsXmlWrapper doc(L"" QVR_SHELL_CONFIG_XML, true);
    ASSERT_TRUE(doc.IsLoaded());
    std::wstring v;
    EXPECT_EQ(doc.SelectText(L"/QVRConfig/section[@id='UI']/Localize/locale", v), 0);
    EXPECT_EQ(v, L"en");
    for (const wchar_t* path : {L"/QVRConfig/section[@id='UI']/logicclasslibs/library/@src",
                                L"/QVRConfig/section[@id='UI']/appdata/title",
                                L"/QVRConfig/section[@id='requirements']/reqmntlist/reqmnts/@id",
                                L"/QVRConfig/section[@id='supported_versions']/QVRXML",
                                L"/QVRConfig/section[@id='Logger']/logsettings/dolog"}) {
        v.clear();
        doc.SelectText(path, v);
        EXPECT_FALSE(v.empty()) << path;
    }
}

TEST(UIManagerServices, AUIManagerIsTheServicesWhileItLives)
{
    IUIManagerServices* headless = IUIManagerServices::Instance();
    ASSERT_NE(headless, nullptr);
    EXPECT_EQ(dynamic_cast<UIManager*>(headless), nullptr);
    {
        UIManager ui;
        EXPECT_EQ(IUIManagerServices::Instance(), &ui);
    }
    EXPECT_EQ(IUIManagerServices::Instance(), headless);
}

namespace {

// A PC-scan class whose page build reads a device that never answers, as a silent device's
// capability read does; it keeps the prefetch events' data and how each read ended.
class SilentPrefetch : public ILogicClass {
public:
    explicit SilentPrefetch(std::string host) : host_(std::move(host)) {}
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t* ev, const wchar_t* data, wchar_t*) override
    {
        std::lock_guard<std::mutex> l(lock_);
        events_.push_back(std::wstring(ev) + L":" + data);
        return 1;
    }
    int initialize(const wchar_t*, wchar_t*) override
    {
        ++builds;
        QVR::DeviceIO::FetchRequest r;
        r.host = host_;
        r.target = "/QVR/CAP.XML";
        r.bounds.connectMs = 2000;
        r.bounds.idleMs = 30000;
        r.bounds.totalMs = 30000;
        QVR::DeviceIO::HttpReply reply;
        const QVR::DeviceIO::FetchResult f = QVR::DeviceIO::DeviceFetch(r, reply);
        std::lock_guard<std::mutex> l(lock_);
        reads_.push_back(f.text);
        return 0;
    }
    std::vector<std::wstring> events()
    {
        std::lock_guard<std::mutex> l(lock_);
        return events_;
    }
    std::vector<std::string> reads()
    {
        std::lock_guard<std::mutex> l(lock_);
        return reads_;
    }
    std::atomic<int> builds{0};

private:
    std::string host_;
    std::mutex lock_;
    std::vector<std::wstring> events_;
    std::vector<std::string> reads_;
};

// Whether the condition held within ten seconds.
template <class Condition> bool within10s(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

// A new selection's prefetch reset returns at once while the last one's build still waits on a
// silent device: that build's read is stopped and its page dropped, and the end stops the latest.
TEST(UIManagerPrefetch, AResetDoesNotWaitForTheLastPrefetchOnASilentDevice)
{
    using Clock = std::chrono::steady_clock;
    qvrtest::LoopbackAddress address;
    devsim::Device device(devsim::parseDescription("<device model=\"QVR T100\"><http>"
                                                   "<path name=\"/QVR/CAP.XML\" serve=\"silent\"/>"
                                                   "</http></device>",
                                                   "."),
                          devsim::Options::at(address.ip()));
    device.start();
    SilentPrefetch logic(address.ip());
    const Clock::time_point start = Clock::now();
    {
        UIManager ui;
        ui.RegisterLogicClass(L"pcscansettings", &logic);
        EXPECT_EQ(ui.ResetPCScanPrefetch(), 1);
        ASSERT_TRUE(within10s([&] { return logic.builds == 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Clock::time_point again = Clock::now();
        EXPECT_EQ(ui.ResetPCScanPrefetch(), 1);
        EXPECT_LT(Clock::now() - again, std::chrono::seconds(2)) << "the reset waited for the device";
        ASSERT_TRUE(within10s([&] { return logic.builds == 2; })) << "the first build's read was not stopped";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "the end waited for the device";
    EXPECT_EQ(logic.reads(), (std::vector<std::string>{"stopped", "stopped"}));
    EXPECT_EQ(logic.events(), (std::vector<std::wstring>{L"ResetPrefetch:change", L"ResetPrefetch:stopped",
                                                         L"ResetPrefetch:change", L"ResetPrefetch:stopped"}));
}
