// The daemon's tray face: the icon, tooltip and menu that Pennant's tasks and registry keys give,
// an event item reaching the alert program, program items starting their programs, Exit ending the
// face, and the balloon at the icon with its click.
#include "PennantLab.h"
#include "TrayTestHome.h"

#include "plat/registry.h"
#include "platbus/bus.h"
#include "qvrtest/busobjectthread.h"
#include "qvrtest/home.h"
#include "qvrtest/notificationservice.h"
#include "qvrtest/privatebus.h"
#include "tavbus/TavBusNames.h"
#include "tavrecords/TavRecords.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

using traytest::PennantLab;

namespace {

// A call of the face on the session bus.
QDBusMessage faceCall(const char* member, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        tavbus::FaceName(), QString::fromLatin1(tavbus::kFacePath),
        QString::fromLatin1(tavbus::kFaceInterface), QString::fromLatin1(member));
    m.setArguments(args);
    HRESULT hr = S_OK;
    return plat::bus::call(plat::bus::connection(plat::bus::Bus::Session), m, hr);
}

// The face's tray lines once one holds `needle` (at most 10 s).
QStringList stateWith(const QString& needle)
{
    QStringList lines;
    for (int i = 0; i < 100; ++i) {
        lines = faceCall("TrayState").arguments().value(0).toStringList();
        if (lines.join(QLatin1Char('\n')).contains(needle))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return lines;
}

} // namespace

TEST(TrayFace, ShowsTheIconMenuAndBalloonAndHandsOnAChosenItem)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "alert.log";
    ASSERT_TRUE(lab.bus().AddReceiver(CLSID_QVRAlert, log));
    ASSERT_TRUE(lab.bus().StartFace());
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    const std::vector<ULONG> tasks = lab.Tasks();
    ASSERT_EQ(tasks.size(), 2u);

    QStringList lines = stateWith(QStringLiteral("icon 7"));
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0].toStdString(), "icon 7 task=" + std::to_string(tasks[0]) +
                                          " tooltip=Calder Wexley menu=Main,Order,Alert List,Sub balloon=");

    // Item 4 of the menu: OnEventNotify(menu task, 4) at the alert program.
    EXPECT_TRUE(faceCall("ChooseItem", {7, 4u}).arguments().value(0).toBool());
    const std::vector<std::string> events = tavtest::WaitForLines(log, 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].rfind("OnEventNotify task=" + std::to_string(tasks[1]) + " value=4", 0), 0u)
        << events[0];
    EXPECT_FALSE(faceCall("ChooseItem", {7, 99u}).arguments().value(0).toBool());

    // "/hide" stops the icon task: the icon goes; "/show" brings it back with the
    // items the preferences ask for.
    ASSERT_EQ(lab.Run({"/hide"}).exitCode, 0);
    EXPECT_TRUE(stateWith(QStringLiteral("nothing")).isEmpty());
    ASSERT_EQ(lab.Run({"/show"}).exitCode, 0);
    ASSERT_EQ(stateWith(QStringLiteral("icon 7")).size(), 1);

    // The problem balloon at the icon.
    plat::RegKey product;
    ASSERT_EQ(product.create(HKEY_CURRENT_USER, L"Software\\Calder\\Wexley\\Product"), ERROR_SUCCESS);
    ASSERT_EQ(lab.Run({"/show_ballon", "/i"}).exitCode, 0);
    lines = stateWith(QStringLiteral("balloon=Check your printer"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].endsWith(QStringLiteral("balloon=Check your printer | Calder Wexley has found some printer "
                                         "problems. Click here to see detailed information")))
        << lines[0].toStdString();
    // Asked for 1000 ms, it stays the notification area's least, long enough to be read and clicked.
    const std::vector<std::string> calls = lab.bus().Balloons();
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.back().find(" timeout=1000 "), std::string::npos) << calls.back();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" shown=10000 balloon="))) << lines[0].toStdString();

    // Its click: the server's message-tray task of the icon at the class the balloon named.
    EXPECT_TRUE(faceCall("ClickBalloon", {7}).arguments().value(0).toBool());
    const std::vector<std::string> clicked = tavtest::WaitForLines(log, 2);
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_NE(clicked[1].find(" value=7 record=16 bytes type 0x70001"), std::string::npos) << clicked[1];
    EXPECT_FALSE(faceCall("ClickBalloon", {8}).arguments().value(0).toBool());
}

namespace {

// The shipped tray with its programs in folders of their own below `folder`, each the recorder.
std::string shippedTrayWithRecorders(const std::filesystem::path& folder)
{
    std::ifstream in(TRAY_SHIPPED_XML);
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::pair<std::string, std::string> programs[] = {
        {"oem.paths.apppaths.properties.qvrapp_exe_name", "main"},
        {"oem.paths.apppaths.properties.ordersupplies_exe_name", "order"},
        {"Snaprel", "print"}};
    for (const auto& [registered, place] : programs) {
        const std::string attribute = "apppath=\"" + registered + "\"";
        std::size_t at = xml.find(attribute);
        if (at == std::string::npos)
            return {};
        for (; at != std::string::npos; at = xml.find(attribute, at))
            xml.replace(at, attribute.size(), "apppath=\"%QVR_TRAY_DIR%/" + place + "/program\"");
        std::filesystem::create_directories(folder / place);
        std::filesystem::copy_file(ARG_RECORDER, folder / place / "program",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return xml;
}

} // namespace

// The shipped tray's items start what they register, from the face, as this user and once: the
// main program with "/show", the alert settings (the Preferences' entry ticked) with "/T=3", the
// supplies program and the screen-print program, none of them an
// event of the alert program; a left click on the icon does what the item added to the top does;
// a program that does not start says so at the icon; Exit ends the face and its icon. (The
// shipped icon is icon 1.)
TEST(TrayFace, ItemsStartTheirProgramsAndExitEndsTheFace)
{
    const std::filesystem::path programs = qvrtest::currentHome().tmp() / "programs";
    const std::string xml = shippedTrayWithRecorders(programs);
    ASSERT_FALSE(xml.empty());
    PennantLab lab(xml);
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    ::setenv("QVR_TRAY_DIR", programs.c_str(), 1);
    const std::filesystem::path record = qvrtest::currentHome().tmp() / "started.txt";
    ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "alert.log";
    ASSERT_TRUE(lab.bus().AddReceiver(CLSID_QVRAlert, log));
    ASSERT_TRUE(lab.bus().StartFace());
    // The Preferences' Alert Settings entry ticked.
    traytest::writeFile(traytest::dataFolder() / "preferences.xml",
                        "<preferences><trayicon><alert_settings>1</alert_settings></trayicon></preferences>");
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    ASSERT_EQ(lab.Run({"/show"}).exitCode, 0);

    const QStringList lines = stateWith(QStringLiteral("Screen Print"));
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral(" menu=Calder Wexley,Order Supplies,Alert Settings,Screen Print,Exit ")))
        << lines[0].toStdString();

    struct Case {
        ULONG item;
        const char* folder;
        const char* args;
    } cases[] = {{1, "main", "arg=/show\n"}, {2, "order", ""}, {3, "main", "arg=/T=3\n"}, {5, "print", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_TRUE(faceCall("ChooseItem", {1, c.item}).arguments().value(0).toBool());
        EXPECT_EQ(traytest::TakeRecord(record), "cwd=" + (programs / c.folder).string() + "\n" + c.args);
    }
    EXPECT_TRUE(faceCall("ActivateIcon", {1}).arguments().value(0).toBool());
    EXPECT_EQ(traytest::TakeRecord(record), "cwd=" + (programs / "main").string() + "\narg=/show\n");

    // The screen-print program not executable, then gone: the item says so, and why, at the icon
    // and starts nothing.
    const std::filesystem::path print = programs / "print" / "program";
    std::filesystem::permissions(print, std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                            std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(faceCall("ChooseItem", {1, 5u}).arguments().value(0).toBool());
    const QString balloon = QStringLiteral("balloon=Screen Print | ") + QString::fromStdString(print.string());
    QStringList failed = stateWith(QStringLiteral("could not be started: the file is not executable."));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(balloon + QStringLiteral(" could not be started: the file is not executable.")))
        << failed[0].toStdString();
    std::filesystem::remove(print);
    EXPECT_FALSE(faceCall("ChooseItem", {1, 5u}).arguments().value(0).toBool());
    failed = stateWith(QStringLiteral("could not be started: the file is missing."));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(balloon + QStringLiteral(" could not be started: the file is missing.")))
        << failed[0].toStdString();
    // None of the programs' items reached the alert program.
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(log, ec)) << tavtest::WaitForLines(log, 1).front();

    // Exit: the face ends by itself, its name and icon with it.
    EXPECT_TRUE(faceCall("ChooseItem", {1, 0u}).arguments().value(0).toBool());
    EXPECT_EQ(lab.bus().WaitFaceEnded(10000), 0);
    EXPECT_TRUE(plat::bus::nameOwner(plat::bus::connection(plat::bus::Bus::Session), tavbus::FaceName()).isEmpty());
}

// On a desktop with a notification service the problem balloon is a notification whose default
// action, a click on it, opens the alert list: the server reports the click to the alert program.
TEST(TrayFace, TheBalloonsNotificationOpensTheAlertListWhenClicked)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    qvrtest::NotificationService notifications;
    ASSERT_TRUE(notifications.started());
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "alert.log";
    ASSERT_TRUE(lab.bus().AddReceiver(CLSID_QVRAlert, log));
    ASSERT_TRUE(lab.bus().StartFace());
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    plat::RegKey product;
    ASSERT_EQ(product.create(HKEY_CURRENT_USER, L"Software\\Calder\\Wexley\\Product"), ERROR_SUCCESS);
    ASSERT_EQ(lab.Run({"/show_ballon", "/i"}).exitCode, 0);

    std::vector<qvrtest::NotificationService::Shown> shown;
    for (int i = 0; i < 100 && shown.empty(); ++i) {
        shown = notifications.shown();
        if (shown.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary.toStdString(), "Check your printer");
    EXPECT_EQ(shown[0].body.toStdString(),
              "Calder Wexley has found some printer problems. Click here to see detailed information");
    ASSERT_GE(shown[0].actions.size(), 2);
    EXPECT_EQ(shown[0].actions[0].toStdString(), "default");
    // The face has the id once the service answered.
    ASSERT_FALSE(stateWith(QStringLiteral("balloon=Check your printer")).isEmpty());

    // Another action, or another notification, is no click on the balloon.
    ASSERT_TRUE(notifications.invoke(shown[0].id + 7, QStringLiteral("default")));
    ASSERT_TRUE(notifications.invoke(shown[0].id, QStringLiteral("other")));
    ASSERT_TRUE(notifications.invoke(shown[0].id, QStringLiteral("default")));
    const std::vector<std::string> clicked = tavtest::WaitForLines(log, 1);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_NE(clicked[0].find(" value=7 record=16 bytes type 0x70001"), std::string::npos) << clicked[0];
}

// A balloon of another kind does not take the place of an unread problem balloon: both
// notifications stay up; a second balloon of the same kind replaces its own.
TEST(TrayFace, ANoticeOfAnotherKindLeavesTheProblemBalloonUp)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    qvrtest::NotificationService notifications;
    ASSERT_TRUE(notifications.started());
    ASSERT_TRUE(lab.bus().StartFace());
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    plat::RegKey product;
    ASSERT_EQ(product.create(HKEY_CURRENT_USER, L"Software\\Calder\\Wexley\\Product"), ERROR_SUCCESS);
    // The shown notifications once there are `n` (at most 10 s).
    auto shownAfter = [&](std::size_t n) {
        std::vector<qvrtest::NotificationService::Shown> shown;
        for (int i = 0; i < 100 && shown.size() < n; ++i) {
            shown = notifications.shown();
            if (shown.size() < n)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return shown;
    };
    ASSERT_EQ(lab.Run({"/show_ballon", "/i"}).exitCode, 0);
    ASSERT_EQ(shownAfter(1).size(), 1u);
    ASSERT_FALSE(stateWith(QStringLiteral("balloon=Check your printer")).isEmpty());
    // Told again once the face has its id: it replaces its own notification.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(lab.Run({"/show_ballon", "/i"}).exitCode, 0);
    std::vector<qvrtest::NotificationService::Shown> shown = shownAfter(2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].summary.toStdString(), "Check your printer");
    EXPECT_EQ(shown[1].replaces, shown[0].id);
    // A warning of another kind: a notification of its own, the problem's stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(lab.Run({"/show_ballon_APO", "/w"}).exitCode, 0);
    shown = shownAfter(3);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[2].summary, shown[0].summary);
    EXPECT_EQ(shown[2].replaces, 0u) << "the notice took the problem balloon's place";
    EXPECT_NE(shown[2].id, shown[0].id);
}
