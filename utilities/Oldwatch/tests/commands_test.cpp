// The tray menu's commands for the selected printer on a private scheduler: the job monitor and
// the device page by the printer's address (IPv6 without its zone), the supplies launcher's items,
// the printer list, the help's language, the busy printer, the live update from the console's
// unlocked session only, and its note of a USB job.
#include "CLiveUpdate.h"
#include "JobLab.h"

#include "qvrtest/login1stub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using oldwatch::CMainFrame;
using oldwatch::gDefPrnMgr;
using owtest::JobLab;
using owtest::Lab;
using owtest::serveUntil;

namespace {

// The starts of one program, by its file name.
std::vector<launchprobetest::Start> startsOf(const JobLab& j, const std::string& program)
{
    std::vector<launchprobetest::Start> found;
    for (const launchprobetest::Start& s : j.starts())
        if (s.program == program)
            found.push_back(s);
    return found;
}

// The queues v6 (fe80::1%4) and v6b (fe80::1%12) of AB-100, u-usb on USB001.
void addMoreQueues(JobLab& j)
{
    owtest::usbPort(L"S1", 1);
    ASSERT_TRUE(j.cups.add("v6", "socket://[fe80::1%254]:9100", owtest::ppdOf(j.lab, "AB-100 Series")));
    ASSERT_TRUE(j.cups.add("v6b", "socket://[fe80::1%2512]:9100", owtest::ppdOf(j.lab, "AB-100 Series")));
    ASSERT_TRUE(j.cups.add("u-usb", "usb://Veltor/AB-100?serial=S1", owtest::ppdOf(j.lab, "AB-100 Series")));
}

// Makes the printer the selected one, the manager's data of its model read.
void select(const std::wstring& printer)
{
    ASSERT_EQ(gDefPrnMgr.SetDefaultByPrinterName(printer), 1) << plat::toUtf8(printer);
}

} // namespace

TEST(Commands, ByThePrintersAddressAndPort)
{
    JobLab j("TarkinCustomMode=1\nMDL=AB100\n[PSU]\npsuname=psu/Settings\n");
    ASSERT_TRUE(j.ok) << j.cups.log();
    addMoreQueues(j);
    j.program(L"base/OrderSup/Launcher.exe");
    j.program(L"base/psu/Settings");
    Lab::setString(L"SOFTWARE\\Veltor\\Vistrel\\AB-100", L"JobStatusURL", L"jobs.html", HKEY_CURRENT_USER);
    auto m = j.start(0);
    ASSERT_TRUE(m->started);
    CMainFrame& frame = *m->app.MainFrame();
    ASSERT_EQ(gDefPrnMgr.GetSizeOfPrinter(), 6u);

    const struct {
        const wchar_t* printer;
        UINT command;
        const char* program; // what starts: xdg-open, a program, or nothing
        std::vector<std::string> args;
    } cases[] = {
        {L"v6", oldwatch::kCmdJobMonitor, "xdg-open", {"http://[fe80::1]/jobs.html"}},
        {L"v6b", oldwatch::kCmdDevicePage, "xdg-open", {"http://[fe80::1]/"}},
        {L"a-net", oldwatch::kCmdDevicePage, "xdg-open", {"http://10.0.0.5/"}},
        {L"u-usb", oldwatch::kCmdJobMonitor, nullptr, {}},
        {L"u-usb", oldwatch::kCmdDevicePage, "Settings", {}},
        {L"a-net",
         oldwatch::kCmdTarkinOrder,
         "Launcher.exe",
         {"Veltor PanelMgr,AB100,AB-100,a-net,en,10.0.0.5"}},
        {L"u-usb", oldwatch::kCmdTarkinOrder, "Launcher.exe", {"Veltor PanelMgr,AB100,AB-100,u-usb,en"}},
    };
    for (const auto& c : cases) {
        select(c.printer);
        const std::size_t before = j.starts().size();
        frame.OnCommand(c.command);
        const std::string what = plat::toUtf8(c.printer) + " " + std::to_string(c.command);
        if (c.program == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(j.starts().size(), before) << what;
            continue;
        }
        const auto starts = j.launches.waitFor(before + 1);
        ASSERT_EQ(starts.size(), before + 1) << what;
        EXPECT_EQ(starts.back().program, c.program) << what;
        EXPECT_EQ(starts.back().args, c.args) << what;
    }

    // The same USB printer's page while its monitor reports printing: the busy message only.
    select(L"u-usb");
    plat::LRESULT r = 0;
    frame.handleMessage(oldwatch::kMsgMonitorStatus, 1, 1, r);
    const std::size_t before = j.starts().size();
    frame.OnCommand(oldwatch::kCmdDevicePage);
    EXPECT_EQ(j.messages, std::vector<std::string>{"The printer is busy"});
    EXPECT_EQ(j.starts().size(), before);

    // The printer list's commands: the second printer chosen, one past the list nothing.
    frame.OnCommand(oldwatch::kCmdPrinterFirst + 1);
    const std::wstring second = gDefPrnMgr.Entries()[1].printer;
    EXPECT_EQ(gDefPrnMgr.GetDefaultPrinterName(), second);
    EXPECT_EQ(frame.CurrentPrinter(), second);
    EXPECT_EQ(m->record->tooltip, second);
    frame.OnCommand(static_cast<UINT>(oldwatch::kCmdPrinterFirst + gDefPrnMgr.GetSizeOfPrinter()));
    EXPECT_EQ(gDefPrnMgr.GetDefaultPrinterName(), second);

    // The driver's settings: the scheduler's page of the queue (the opener is not waited for).
    const std::size_t opened = j.starts().size();
    frame.OnCommand(oldwatch::kCmdDriverProperty);
    j.launches.waitFor(opened + 1);
    const auto pages = startsOf(j, "xdg-open");
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back().args,
              std::vector<std::string>{"http://" + j.cups.server() + "/printers/" + plat::toUtf8(second)});
}

// A page the desktop's opener cannot open (a desktop browser run as root may refuse to start) is told
// in the manager's message box once the opener ends; the command does not wait for it.
TEST(Commands, APageTheOpenerCouldNotOpenIsTold)
{
    JobLab j("");
    ASSERT_TRUE(j.ok) << j.cups.log();
    const std::filesystem::path opener = j.lab.folder() / "bin" / "xdg-open";
    std::filesystem::remove(opener);
    std::ofstream(opener) << "#!/bin/sh\nsleep 1\nexit 3\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    auto m = j.start(0);
    ASSERT_TRUE(m->started);
    select(L"a-net");
    const auto started = std::chrono::steady_clock::now();
    m->app.MainFrame()->OnCommand(oldwatch::kCmdDevicePage);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_TRUE(j.messages.empty());
    ASSERT_TRUE(serveUntil([&] { return !j.messages.empty(); }));
    EXPECT_EQ(j.messages,
              std::vector<std::string>{"The desktop could not open http://10.0.0.5/. A desktop browser "
                                       "may refuse to start for the root user."});
}

// The local help in the user's language, else the English one.
TEST(Commands, TheHelpFallsBackToEnglish)
{
    JobLab j("[Language]\nLangRegKey=SOFTWARE\\Veltor\nLangKey=AB-100\nLangRegValue=Lang\n[OPTION]\nTSGType="
             "CHM\n");
    ASSERT_TRUE(j.ok) << j.cups.log();
    Lab::setString(L"SOFTWARE\\Veltor\\AB-100", L"Lang", L"fr");
    j.lab.write("base/lang/panel_fr.trs", "");
    j.lab.write("base/help/help_EN.chm", "chm");
    auto m = j.start(0);
    ASSERT_TRUE(m->started);
    ASSERT_EQ(oldwatch::gDataMgr.LanguageCode(), L"fr");
    ASSERT_EQ(oldwatch::gDataMgr.LocalHelp(), 1);
    m->app.MainFrame()->OnCommand(oldwatch::kCmdHelp);
    const auto starts = j.launches.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, std::vector<std::string>{(j.lab.base() / "help/help_EN.chm").string()});
}

// The live update from the console's session only while it is unlocked; a USB job's note.
TEST(Commands, LiveUpdateAndItsNote)
{
    JobLab j;
    ASSERT_TRUE(j.ok) << j.cups.log();
    addMoreQueues(j);
    qvrtest::Login1Stub login;
    ASSERT_TRUE(login.started()) << login.error();
    login.addSession("c1", static_cast<std::uint32_t>(::getpid()));
    login.setActiveSession("c1");
    login.setLocked("c1", true);
    auto m = j.start(1);
    ASSERT_TRUE(m->started);
    const std::wstring novrel = j.program(L"pf/VeltorPrinterLiveUpdate/Novrel.exe");

    oldwatch::CLiveUpdate update;
    CMainFrame::WakeUpFlag() = true;
    update.OnLiveUpdate();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(startsOf(j, "Novrel.exe").empty()) << "a locked session starts nothing";
    EXPECT_TRUE(CMainFrame::WakeUpFlag());
    login.setLocked("c1", false);
    update.OnLiveUpdate();
    ASSERT_EQ(j.launches.waitFor(1).size(), 1u);
    EXPECT_EQ(startsOf(j, "Novrel.exe").size(), 1u);
    EXPECT_EQ(startsOf(j, "Novrel.exe")[0].args, std::vector<std::string>{});
    EXPECT_FALSE(CMainFrame::WakeUpFlag());
    EXPECT_EQ(oldwatch::CLiveUpdate::NovrelPath(L"C:/Program Files", true),
              L"C:/Program Files (x86)/VeltorPrinterLiveUpdate/Novrel.exe");
    EXPECT_EQ(oldwatch::CLiveUpdate::NovrelPath(L"C:/Program Files (x86)", true),
              L"C:/Program Files (x86)/VeltorPrinterLiveUpdate/Novrel.exe");

    // A USB job: its port and, below it, the model without the maker's name.
    oldwatch::SetLiveUpdateRegValue(L" Veltor AB-100 ", L"USB001");
    const std::wstring fw = oldwatch::kLiveUpdateKey;
    EXPECT_EQ(oldwatch::ReadRegString(HKEY_CURRENT_USER, fw, L"LastPrinter", 255), L"USB001");
    EXPECT_EQ(oldwatch::ReadRegString(HKEY_CURRENT_USER, fw, L"DefaultPrinter", 255), L"10.0.0.5");
    EXPECT_EQ(oldwatch::ReadRegString(HKEY_CURRENT_USER, fw + L"\\USB001", L"ModelName", 255), L"AB-100");
    oldwatch::SetLiveUpdateRegValue(L"Veltor ", L"USB002");
    EXPECT_FALSE(oldwatch::ReadRegString(HKEY_CURRENT_USER, fw + L"\\USB002", L"ModelName", 255));
    std::wstring model = L"kept";
    oldwatch::GetDefaultModelNameOnNovrel(L"u-usb", model);
    EXPECT_EQ(model, L"AB-100");
    model = L"kept";
    oldwatch::GetDefaultModelNameOnNovrel(L"d-other", model);
    EXPECT_EQ(model, L"kept");
}
