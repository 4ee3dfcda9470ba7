// The context-menu handler: its menu for one and three fax printers, its command strings, its
// invocation records and the send through a fax user object that records its calls.
#include "CCtxMenu.h"
#include "Invoke.h"
#include "RecordingFaxAgent.h"
#include "Registration.h"

#include <plat/folders.h>
#include <plat/library.h>

#include "qvrtest/child.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using faxtest::g_script;
using namespace faxverb;

namespace {

struct Agent {
    Agent(std::vector<std::wstring> printers)
    {
        g_script = faxtest::AgentScript();
        g_script.printers = std::move(printers);
        plat::com::registerClass(CLSID_FaxAgent, &plat::com::createObject<faxtest::RecordingFaxAgent>);
    }
    ~Agent() { plat::com::unregisterClass(CLSID_FaxAgent); }
};

plat::com::ComPtr<CCtxMenu> handler()
{
    auto menu = plat::com::makeObject<CCtxMenu>();
    EXPECT_EQ(menu->FinalConstruct(), S_OK);
    return menu;
}

HRESULT invoke(CCtxMenu& menu, DWORD size, DWORD mask, const wchar_t* verb)
{
    CMINVOKECOMMANDINFOEX info{};
    info.cbSize = size;
    info.fMask = mask;
    info.lpVerbW = verb;
    return menu.InvokeCommand(&info);
}

} // namespace

TEST(FaxVerbMenu, OnePrinterOneItemSeveralASubmenu)
{
    {
        Agent a({L"Fax One"});
        auto menu = handler();
        ShellMenu shell;
        shell.items.push_back({L"Open", 1, nullptr});
        EXPECT_EQ(menu->QueryContextMenu(&shell, 1, 100, 200, 0), 1);
        ASSERT_EQ(shell.items.size(), 2u);
        EXPECT_EQ(shell.items[0].text, L"Fax One");
        EXPECT_EQ(shell.items[0].id, 100u);
    }
    Agent a({L"A", L"B", L"C"});
    auto menu = handler();
    ShellMenu shell;
    shell.items.push_back({L"Open", 1, nullptr});
    EXPECT_EQ(menu->QueryContextMenu(&shell, 1, 100, 200, 0), 4);
    ASSERT_EQ(shell.items.size(), 2u);
    EXPECT_EQ(shell.items[1].text, L"Send by fax");
    EXPECT_EQ(shell.items[1].id, 103u);
    ASSERT_NE(shell.items[1].submenu, nullptr);
    ASSERT_EQ(shell.items[1].submenu->items.size(), 3u);
    EXPECT_EQ(shell.items[1].submenu->items[2].text, L"C");

    EXPECT_EQ(menu->GetCommandString(3, GCS_VERBW, nullptr, nullptr, 0), E_INVALIDARG);
    wchar_t wide[32] = {};
    EXPECT_EQ(menu->GetCommandString(2, GCS_VERBW, nullptr, reinterpret_cast<char*>(wide), 32), S_OK);
    EXPECT_STREQ(wide, L"!rador2");
    wchar_t help[10];
    EXPECT_EQ(menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(help), 10), S_OK);
    EXPECT_STREQ(help, L"Send sele");
    char narrow[8];
    EXPECT_EQ(menu->GetCommandString(1, GCS_VERBA, nullptr, narrow, 8), S_OK);
    EXPECT_STREQ(narrow, "!rador1");

    // No fax printer: no handler.
    g_script.failEnum = true;
    EXPECT_EQ(plat::com::makeObject<CCtxMenu>()->FinalConstruct(), E_FAIL);
}

TEST(FaxVerbMenu, InvocationSendsTheSelectedFiles)
{
    Agent a({L"A", L"B"});
    auto menu = handler();
    const std::wstring longPath = L"/" + std::wstring(300, L'd') + L"/x.pdf";
    struct List : plat::com::ComObject<IShellFileList> {
        std::vector<std::wstring> files;
        HRESULT GetFiles(std::vector<std::wstring>& paths) override
        {
            paths = files;
            return S_OK;
        }
    };
    auto list = plat::com::makeObject<List>();
    list->files = {L"/f/one.pdf", L"/f/two.pdf", longPath};
    EXPECT_EQ(menu->Initialize(nullptr, list.get(), nullptr), S_OK);
    EXPECT_EQ(menu->Files().back(), longPath);

    // The plain record, a verb text and an offset beyond the printers are refused.
    EXPECT_EQ(invoke(*menu, sizeof(CMINVOKECOMMANDINFO), CMIC_MASK_UNICODE, VerbOfOffset(0)), E_FAIL);
    EXPECT_EQ(invoke(*menu, sizeof(CMINVOKECOMMANDINFOEX), 0, VerbOfOffset(0)), E_FAIL);
    EXPECT_EQ(invoke(*menu, sizeof(CMINVOKECOMMANDINFOEX), CMIC_MASK_UNICODE, L"!rador0"), E_FAIL);
    EXPECT_EQ(invoke(*menu, sizeof(CMINVOKECOMMANDINFOEX), CMIC_MASK_UNICODE, VerbOfOffset(2)), E_FAIL);
    EXPECT_EQ(menu->InvokeCommand(nullptr), E_FAIL);
    EXPECT_TRUE(g_script.calls.empty());

    EXPECT_EQ(invoke(*menu, sizeof(CMINVOKECOMMANDINFOEX), CMIC_MASK_UNICODE, VerbOfOffset(1)), S_OK);
    EXPECT_EQ(g_script.calls, (std::vector<std::wstring>{L"SelectPrinter B", L"AddFile /f/one.pdf",
                                                         L"AddFile /f/two.pdf", L"AddFile " + longPath, L"Print"}));

    // A refused second file stops before Print; the program's action checks the offset's printer.
    g_script.calls.clear();
    g_script.refused = {L"/f/two.pdf"};
    EXPECT_EQ(menu->PrintFiles(L"A"), E_ACCESSDENIED);
    EXPECT_EQ(g_script.calls, (std::vector<std::wstring>{L"SelectPrinter A", L"AddFile /f/one.pdf",
                                                         L"AddFile /f/two.pdf"}));
    g_script.calls.clear();
    g_script.refused.clear();
    EXPECT_EQ(InvokeMenuAction(1, L"A", {L"/f/one.pdf"}), 1);
    EXPECT_TRUE(g_script.calls.empty());
    EXPECT_EQ(InvokeMenuAction(0, L"A", {L"/f/one.pdf"}), 0);
    EXPECT_EQ(g_script.calls, (std::vector<std::wstring>{L"SelectPrinter A", L"AddFile /f/one.pdf", L"Print"}));
}

namespace {

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether desktop-file-validate takes the entry without a word.
void expectValid(const std::filesystem::path& entry)
{
    const qvrtest::ChildResult r = qvrtest::runChild("/usr/bin/desktop-file-validate", {entry.string()}, {}, 30000);
    ASSERT_TRUE(r.started) << "desktop-file-validate is missing";
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "") << readFile(entry);
}

} // namespace

TEST(FaxVerbRegistration, EntriesForTheMachineOrTheUser)
{
    namespace fs = std::filesystem;
    const fs::path machine = plat::tempDir() / "machine-share";
    ::setenv("XDG_DATA_DIRS", (machine.string() + ":/usr/share").c_str(), 1);
    const fs::path user = plat::userDataDir();
    Agent a({L"Fax One", L"Sales \"B\" %"});
    const fs::path program = "/opt/fax tools/FaxVerb";
    ASSERT_EQ(RegisterMenuEntries(true, program), S_OK);
    const fs::path application = user / "applications" / "calder-faxverb.desktop";
    const fs::path service = user / "kio" / "servicemenus" / "calder-faxverb.desktop";
    const std::string text = readFile(service);
    EXPECT_NE(text.find("X-KDE-Submenu=Send by fax\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Desktop Action fax1]\nName=Sales \"B\" %\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=\"/opt/fax tools/FaxVerb\" --invoke 1 \"Sales \\\\\"B\\\\\" %%\" %F\n"), std::string::npos)
        << text;
    EXPECT_EQ(fs::status(service).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    expectValid(application);
    EXPECT_EQ(UnregisterMenuEntries(true), S_OK);
    EXPECT_FALSE(fs::exists(application));
    EXPECT_FALSE(fs::exists(service));

    // One printer: no submenu. "USER" in any case is the user's, "users" the machine's.
    g_script.printers = {L"Fax One"};
    plat::SharedLibrary module(FAXVERB_MODULE);
    ASSERT_TRUE(module) << module.error();
    const auto install = module.function<HRESULT (*)(BOOL, const wchar_t*)>("DllInstall");
    ASSERT_EQ(install(TRUE, L"USER"), S_OK);
    EXPECT_EQ(readFile(service).find("X-KDE-Submenu"), std::string::npos);
    EXPECT_NE(readFile(application).find("Name=Fax One\n"), std::string::npos);
    ASSERT_EQ(install(TRUE, L"users"), S_OK);
    EXPECT_TRUE(fs::exists(machine / "applications" / "calder-faxverb.desktop"));
    EXPECT_EQ(install(FALSE, L"users"), S_OK);
    EXPECT_FALSE(fs::exists(machine / "applications" / "calder-faxverb.desktop"));
    EXPECT_TRUE(fs::exists(application));

    // The removal takes only what the registration wrote: an entry of the name changed since, or
    // one another wrote, stays.
    const fs::path machineEntry = machine / "applications" / "calder-faxverb.desktop";
    const fs::path machineMenu = machine / "kio" / "servicemenus" / "calder-faxverb.desktop";
    ASSERT_EQ(install(TRUE, L"users"), S_OK);
    std::ofstream(machineEntry, std::ios::trunc) << "[Desktop Entry]\nType=Application\nName=Changed\n";
    EXPECT_EQ(install(FALSE, L"users"), S_OK);
    EXPECT_TRUE(fs::exists(machineEntry)) << "changed since";
    EXPECT_FALSE(fs::exists(machineMenu));
    std::ofstream(machineMenu) << "[Desktop Entry]\nType=Service\n";
    EXPECT_EQ(install(FALSE, L"users"), S_OK);
    EXPECT_TRUE(fs::exists(machineEntry)) << "another's";
    EXPECT_TRUE(fs::exists(machineMenu)) << "another's";
    fs::remove(machineEntry);
    fs::remove(machineMenu);

    // Registered for another machine's root folder: the program as that machine sees it.
    ::setenv("QVR_SETUP_ROOT", "/opt/fax tools", 1);
    ASSERT_EQ(RegisterMenuEntries(true, program), S_OK);
    ::unsetenv("QVR_SETUP_ROOT");
    EXPECT_NE(readFile(application).find("Exec=/FaxVerb --invoke 0 \"Fax One\" %F\n"), std::string::npos)
        << readFile(application);
    ASSERT_EQ(RegisterMenuEntries(true, program), S_OK);

    // A write that fails leaves nothing behind; no fax printer, no entries.
    fs::remove_all(machine);
    fs::create_directories(machine / "kio");
    std::ofstream(machine / "kio" / "servicemenus") << "a file where a folder goes";
    EXPECT_EQ(install(TRUE, nullptr), E_FAIL);
    EXPECT_FALSE(fs::exists(machine / "applications" / "calder-faxverb.desktop"));
    g_script.failEnum = true;
    EXPECT_EQ(RegisterMenuEntries(true, program), E_FAIL);
    ::unsetenv("XDG_DATA_DIRS");
}
