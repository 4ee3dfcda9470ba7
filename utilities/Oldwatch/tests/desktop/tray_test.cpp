// The manager's icon on a desktop of the test's own (Xvfb, our notification-area watcher on the
// private session bus): its tooltip, icons and menu texts, the menu its right-button release builds
// in each layout and state (pictures kept), the double-click, the icon's place on the screen, and
// an active-window print with only the desktop there.
#include "CScrPrt.h"
#include "CSystemTray.h"
#include "CTrayIconPosition.h"
#include "JobLab.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QMenu>
#include <QScreen>

#include "qvrtest/fakeclock.h"
#include "qvrtest/statusnotifierwatcher.h"
#include "qvrtest/xserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using oldwatch::CSystemTray;
using oldwatch::TrayMenuItem;
using owtest::JobLab;
using owtest::Lab;
using owtest::serveUntil;

namespace {

// The display and the application object under the X platform, made first in a test and taken
// down last (the X platform's reader thread ends with the application, before the process does).
struct Desktop {
    Desktop()
    {
        if (display.name().empty())
            return;
        display.UseForQt();
        app = std::make_unique<QApplication>(argc, argv);
    }
    bool up() const { return app != nullptr; }
    qvrtest::XServer display;
    int argc = 1;
    char* argv[2] = {const_cast<char*>("oldwatch_desktop_tests"), nullptr};
    std::unique_ptr<QApplication> app;
};

// A frame with the real tray icon.
std::function<oldwatch::FrameParts()> trayParts()
{
    return [] {
        oldwatch::FrameParts parts;
        parts.makeTray = [] { return std::make_unique<CSystemTray>(); };
        return parts;
    };
}

CSystemTray& trayOf(owtest::Started& m)
{
    return dynamic_cast<CSystemTray&>(*m.app.MainFrame()->Tray());
}

// The items as text: "-" a separator, "!" the default, "~" grey, "*" checked.
std::vector<std::string> shown(const std::vector<TrayMenuItem>& items)
{
    std::vector<std::string> out;
    for (const TrayMenuItem& i : items)
        out.push_back(i.command == 0 ? "-"
                                     : std::string(i.isDefault ? "!" : "") + (i.grey ? "~" : "") +
                                           (i.check ? "*" : "") + plat::toUtf8(i.label));
    return out;
}

// The menu texts of the English language file beside the messages.
const char* const kEnglish =
    "[msg]\nFATAL_ERR_TITLE=Error\nOK_BUTTON=OK\n"
    "No Active Window. Please select a window and press the button again.=No active window\n"
    "[Menu]\nMGR_ERR_TOOLTIP=No printer found\nMGR_SETTING=Options...\n";

} // namespace

// The icon registers as a notification item; a host's context request shows the menu.
TEST(TrayDesktop, TheIconItsTextsAndItsMenuOnTheBus)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.up()) << "Xvfb did not start";
    JobLab j;
    ASSERT_TRUE(j.ok) << j.cups.log();
    j.lab.write("MgrMLang/Mgr_en.trs", kEnglish);
    qvrtest::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.started()) << watcher.error();
    auto m = j.start(0, trayParts());
    ASSERT_TRUE(m->started);
    CSystemTray& tray = trayOf(*m);
    ASSERT_TRUE(tray.Enabled());
    EXPECT_EQ(tray.IconResource(), 149);

    EXPECT_EQ(tray.SetTooltipText(std::wstring(200, L't')), 1);
    EXPECT_EQ(tray.Tooltip(), std::wstring(127, L't'));
    tray.SetIconType(3);
    const int three = tray.IconResource();
    tray.SetIconType(1);
    EXPECT_EQ(tray.IconResource(), three);
    EXPECT_EQ(three, 134);
    tray.SetIconType(0);
    EXPECT_EQ(tray.Label(L"MGR_OPEN"), L"Glintpad") << "not in the language file";
    EXPECT_EQ(tray.Label(L"MGR_SETTING"), L"Options...");

    ASSERT_TRUE(serveUntil([&] { return !watcher.items().isEmpty(); })) << "no item registered";
    const QString item = watcher.items().front();
    const int slash = item.indexOf(QLatin1Char('/'));
    QDBusMessage call = QDBusMessage::createMethodCall(item.left(slash), item.mid(slash),
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("ContextMenu"));
    call << 1200 << 1000;
    QDBusConnection::sessionBus().asyncCall(call);
    ASSERT_TRUE(serveUntil([&] { return tray.Menu() != nullptr && tray.Menu()->isVisible(); }));
    QStringList labels;
    for (QAction* a : tray.Menu()->actions())
        labels << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(labels, (QStringList{"Glintpad", "Options...", "-", "Printer Setting", "Buy Now", "-",
                                   "Driver Setting", "-", "a-net", "b-net", "c-cd", "-", "Exit"}));
    EXPECT_EQ(tray.Menu()->defaultAction()->objectName(), QStringLiteral("32771"));
    owtest::savePicture(*tray.Menu(), "oldwatch-tray-menu");

    // Choosing an entry is the frame's command: the second printer.
    tray.Menu()->actions()[9]->trigger();
    ASSERT_TRUE(serveUntil([&] { return oldwatch::gDefPrnMgr.GetDefaultPrinterName() == L"b-net"; }));
    tray.Menu()->close();
}

// The menu's layouts and states as a table.
TEST(TrayDesktop, TheMenuInEachLayoutAndState)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.up()) << "Xvfb did not start";
    JobLab j;
    ASSERT_TRUE(j.ok) << j.cups.log();
    j.lab.write("MgrMLang/Mgr_en.trs", kEnglish);
    owtest::usbPort(L"S1", 1);
    ASSERT_TRUE(j.cups.add("u-usb", "usb://Veltor/AB-100?serial=S1", owtest::ppdOf(j.lab, "AB-100 Series")));
    qvrtest::StatusNotifierWatcher watcher;
    auto m = j.start(0, trayParts());
    ASSERT_TRUE(m->started);
    CSystemTray& tray = trayOf(*m);
    oldwatch::CMainFrame& frame = *m->app.MainFrame();
    const std::vector<std::string> printers{"-", "*a-net", "b-net", "u-usb", "c-cd", "-", "Exit"};
    auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<std::string> panel{"!Glintpad", "Options...",    "-", "Printer Setting", "Buy Now",
                                         "-",         "Driver Setting"};
    const struct {
        const char* what;
        std::string opts;
        std::function<void()> before;
        std::vector<std::string> expected;
    } cases[] = {
        {"panel", "", {}, with(panel, printers)},
        {"no buy now",
         "[Toner]\nIsBuyNow=0\n",
         {},
         with({"!Glintpad", "Options...", "-", "Printer Setting", "-", "Driver Setting"}, printers)},
        {"USB without remote settings", "", [] { oldwatch::gDefPrnMgr.SetDefaultByPrinterName(L"u-usb"); },
         with({"!Glintpad", "Options...", "-", "~Printer Setting", "Buy Now", "-", "Driver Setting"},
              {"-", "a-net", "b-net", "*u-usb", "c-cd", "-", "Exit"})},
        {"USB with remote settings", "[OPTION]\nIsRCP=1\n", [] {},
         with({"!Glintpad", "Options...", "-", "Printer Setting", "Buy Now", "-", "Driver Setting"},
              {"-", "a-net", "b-net", "*u-usb", "c-cd", "-", "Exit"})},
        {"USB printing", "[OPTION]\nIsRCP=1\n",
         [&] {
             plat::LRESULT r = 0;
             frame.handleMessage(oldwatch::kMsgMonitorStatus, 1, 1, r);
         },
         with({"!Glintpad", "Options...", "-", "~Printer Setting", "Buy Now", "-", "Driver Setting"},
              {"-", "a-net", "b-net", "*u-usb", "c-cd", "-", "Exit"})},
        {"USB in Dravon mode", "[OPTION]\nIsDravonMode=1\n",
         [&] {
             plat::LRESULT r = 0;
             frame.handleMessage(oldwatch::kMsgMonitorFinished, 0, 0, r);
         },
         with({"!Glintpad", "Options...", "-", "Buy Now", "-", "Driver Setting"},
              {"-", "a-net", "b-net", "*u-usb", "c-cd", "-", "Exit"})},
        {"the older scan program", "",
         [&] {
             oldwatch::gDefPrnMgr.SetDefaultByPrinterName(L"b-net");
             j.program(L"pf/Twain_32/Veltor/Tolvane.exe");
         },
         with(panel, {"-", "Tolvane", "-", "a-net", "*b-net", "u-usb", "c-cd", "-", "Exit"})},
        {"beside the newer product", "", [] { Lab::setDword(L"SOFTWARE\\Veltor\\Quillan 2", L"x", 1); },
         with(panel, {"-", "a-net", "*b-net", "u-usb", "c-cd", "-", "Exit"})},
    };
    for (const auto& c : cases) {
        j.writeOpts(c.opts);
        oldwatch::gDataMgr.Initialize();
        if (c.before)
            c.before();
        EXPECT_EQ(shown(tray.BuildMenu()), c.expected) << c.what;
    }

    // No printer: the error tooltip, the flag, every item but Exit grey.
    for (const char* queue : {"a-net", "b-net", "c-cd", "u-usb"})
        ASSERT_TRUE(j.cups.remove(queue));
    oldwatch::gDefPrnMgr.Refresh();
    j.writeOpts("");
    oldwatch::gDataMgr.Initialize();
    EXPECT_EQ(shown(tray.BuildMenu()),
              (std::vector<std::string>{"!~Glintpad", "~Options...", "-", "~Printer Setting", "~Buy Now", "-",
                                        "~Driver Setting", "-", "Exit"}));
    EXPECT_EQ(tray.Tooltip(), L"No printer found");
    EXPECT_EQ(oldwatch::gDataMgr.GetFatalError(), 1);

    // Printers back: the flag cleared, the model's data read again.
    ASSERT_TRUE(j.cups.add("a-net", "socket://10.0.0.5", owtest::ppdOf(j.lab, "AB-100 Series")));
    oldwatch::gDefPrnMgr.Refresh();
    EXPECT_EQ(shown(tray.BuildMenu()), with(panel, {"-", "*a-net", "-", "Exit"}));
    EXPECT_EQ(oldwatch::gDataMgr.GetFatalError(), 0);
    EXPECT_EQ(oldwatch::gDataMgr.Values().ModelName, L"AB-100");
    EXPECT_EQ(tray.Tooltip(), L"a-net");

    // A double-click in a status-monitor build without troubleshooting does nothing; with it, the
    // open command starts the monitor.
    j.writeOpts("SmMode=1\n[OPTION]\nIsTroubleShooting=0\n");
    oldwatch::gDataMgr.Initialize();
    EXPECT_EQ(tray.OnTrayNotification(oldwatch::kTrayIconId, oldwatch::WM_LBUTTONDBLCLK), 1);
    serveUntil([] { return false; }, 1);
    EXPECT_TRUE(j.starts().empty());
    j.writeOpts("SmMode=1\n");
    oldwatch::gDataMgr.Initialize();
    tray.OnTrayNotification(oldwatch::kTrayIconId, oldwatch::WM_LBUTTONDBLCLK);
    ASSERT_TRUE(serveUntil([&] { return !j.starts().empty(); }));
    EXPECT_EQ(j.starts()[0].args, (std::vector<std::string>{"/jobin", "/byuser"}));
    EXPECT_EQ(tray.OnTrayNotification(7, oldwatch::WM_RBUTTONUP), 0) << "another icon";
}

// The status monitor's and the Ossin layouts.
TEST(TrayDesktop, TheStatusMonitorAndOssinLayouts)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.up()) << "Xvfb did not start";
    JobLab j("TarkinCustomMode=1\n[OPTION]\nIsJobMonitior=1\n");
    ASSERT_TRUE(j.ok) << j.cups.log();
    j.lab.write("MgrMLang/Mgr_en.trs", kEnglish);
    qvrtest::StatusNotifierWatcher watcher;
    {
        auto m = j.start(1, trayParts());
        ASSERT_TRUE(m->started);
        EXPECT_EQ(shown(trayOf(*m).BuildMenu()),
                  (std::vector<std::string>{"Order Supplies", "Job Monitor", "Options...", "-", "*a-net",
                                            "b-net", "c-cd", "-", "Exit"}));
    }
    const std::wstring ossin = L"SOFTWARE\\Veltor\\Ossin";
    Lab::setString(ossin + L"\\AB-100", L"SMOptionPath",
                   plat::fromUtf8((j.lab.base() / "SMOption.exe").string()));
    Lab::setDword(ossin + L"\\AB-100", L"NotifyError", 1);
    Lab::setString(ossin, L"Default", L"a-net");
    auto m = j.start(1, trayParts(), "Ossin");
    ASSERT_TRUE(m->started);
    EXPECT_EQ(shown(trayOf(*m).BuildMenu()),
              (std::vector<std::string>{"!Status Monitor", "-", "Order Supplies", "Options...", "-", "*a-net",
                                        "b-net", "-", "Exit"}));
}

// A Hebrew language file in its code page, the menu right to left.
TEST(TrayDesktop, AHebrewMenu)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.up()) << "Xvfb did not start";
    JobLab j("[Language]\nLangRegKey=SOFTWARE\\Veltor\nLangKey=AB-100\nLangRegValue=Lang\n");
    ASSERT_TRUE(j.ok) << j.cups.log();
    Lab::setString(L"SOFTWARE\\Veltor\\AB-100", L"Lang", L"HB");
    j.lab.write("base/lang/panel_HB.trs", "");
    j.lab.write("MgrMLang/Mgr_HB.trs",
                "[Menu]\nMGR_EXIT=\xe9\xf6\xe9\xe0\xe4\nMGR_SETTING=\xe0\xf4\xf9\xf8\xe5\xe9\xe5\xfa\n");
    qvrtest::StatusNotifierWatcher watcher;
    auto m = j.start(0, trayParts());
    ASSERT_TRUE(m->started);
    ASSERT_EQ(oldwatch::gDataMgr.LanguageCode(), L"HB");
    CSystemTray& tray = trayOf(*m);
    EXPECT_EQ(tray.Label(L"MGR_EXIT"), L"יציאה");
    EXPECT_EQ(tray.Label(L"MGR_OPEN"), L"Glintpad");
    tray.OnTrayNotification(oldwatch::kTrayIconId, oldwatch::WM_RBUTTONUP);
    ASSERT_NE(tray.Menu(), nullptr);
    EXPECT_EQ(tray.Menu()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(tray.Menu()->actions().back()->text(), QStringLiteral("יציאה"));
    serveUntil([&] { return tray.Menu()->isVisible(); }, 2);
    owtest::savePicture(*tray.Menu(), "oldwatch-tray-menu-he");
    tray.Menu()->close();
}

// The icon's place: a dark square in the screen's corner is found, and kept for ten seconds; a
// light corner gives the estimate.
TEST(TrayDesktop, TheIconsPlaceOnTheScreen)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.up()) << "Xvfb did not start";
    Lab lab; // the private buses the platform's connections go to
    const QRect area = oldwatch::CTrayIconPosition::NotifyArea();
    // The corner white (the bare screen is black), the marker's square in it.
    auto painted = [](QWidget& w, Qt::GlobalColor colour) {
        w.setAutoFillBackground(true);
        QPalette p = w.palette();
        p.setColor(QPalette::Window, colour);
        w.setPalette(p);
        w.update();
    };
    QWidget corner;
    corner.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint);
    painted(corner, Qt::white);
    corner.setGeometry(area);
    QWidget square(&corner);
    painted(square, Qt::black);
    square.setGeometry(10, 2, 16, 16);
    corner.show();
    ASSERT_TRUE(serveUntil([&] { return corner.isVisible(); }));
    serveUntil([] { return false; }, 1);

    qvrtest::ScopedFakeClock clock;
    oldwatch::CTrayIconPosition finder;
    oldwatch::TrayPoint point;
    EXPECT_EQ(finder.GetTrayIconPosition(point), -1) << "not set up";
    int markers = 0;
    finder.InitializePositionTracking([&] { ++markers; }, 130);
    ASSERT_EQ(finder.GetTrayIconPosition(point), 1);
    EXPECT_EQ(point.x, area.left() + 17) << "the ninth dark column, less one";
    EXPECT_EQ(point.y, area.top() + 9) << "the lowest row with dark rows two above and below, less six";
    EXPECT_EQ(markers, 1);
    clock->advance(9000);
    EXPECT_EQ(finder.GetTrayIconPosition(point), 1);
    EXPECT_EQ(markers, 1) << "kept, the icon not touched";

    // Light: the search fails (and runs again at each request), the area's estimate.
    painted(square, Qt::white);
    serveUntil([] { return false; }, 1);
    clock->advance(2000);
    EXPECT_EQ(finder.GetTrayIconPosition(point), 0);
    EXPECT_EQ(point.x, area.left() + 6);
    EXPECT_EQ(point.y, area.center().y());
    EXPECT_EQ(finder.GetTrayIconPosition(point), 0);
    EXPECT_EQ(markers, 3);
}

// An active-window print with only the desktop: the manager's message, no program.
TEST(TrayDesktop, AnActiveWindowPrintWithOnlyTheDesktop)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.up()) << "Xvfb did not start";
    JobLab j;
    ASSERT_TRUE(j.ok) << j.cups.log();
    j.lab.write("MgrMLang/Mgr_en.trs", kEnglish);
    owtest::usbPort(L"S1", 1);
    ASSERT_TRUE(j.cups.add("u-usb", "usb://Veltor/AB-100?serial=S1", owtest::ppdOf(j.lab, "AB-100 Series")));
    Lab::setDword(L"SOFTWARE\\VELTOR\\AB-100", L"x", 1);
    j.program(L"panel/Grablet.exe");
    Lab::setString(L"SOFTWARE\\Vistrel\\Veltor\\AB-100", L"SMOptionPath",
                   plat::fromUtf8((j.lab.folder() / "panel" / "SMOption.exe").string()));
    ASSERT_TRUE(oldwatch::gDefPrnMgr.PrinterInfo().FindPrinters());
    oldwatch::CScrPrt poll;
    poll.ExecScrPrtFunc(L"AB-100", L"USB001", 2);
    EXPECT_EQ(j.messages, std::vector<std::string>{"No active window"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(j.starts().empty());
}
