// The daemon's tray face: the icon, tooltip and menu that Pennant's tasks and registry keys give,
// a chosen item reaching the alert program, and the balloon at the icon with its click.
#include "PennantLab.h"

#include "plat/registry.h"
#include "platbus/bus.h"
#include "qvrtest/home.h"
#include "tavbus/TavBusNames.h"
#include "tavrecords/TavRecords.h"

#include <QDBusMessage>

#include <gtest/gtest.h>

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
