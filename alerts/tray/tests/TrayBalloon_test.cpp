// The balloons: the problem balloon through the daemon, the status monitor's and the auto-power-off
// balloon keeping it back, the pending flag, and the auto-power-off window on an injected clock.
#include "PennantLab.h"

#include "TrayTestHome.h"
#include "common/Registry.h"
#include "plat/clock.h"
#include "plat/registry.h"
#include "qvrtest/fakeclock.h"
#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"
#include "tray/TrayIcon.h"

#include <QDBusMessage>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using traytest::PennantLab;

namespace {

const std::wstring kProductKey = L"Software\\Calder\\Wexley\\Product";
const std::wstring kPrintingAlert = L"Software\\Calder\\Wexley\\PrintingAlert";

// A number value of the user's hive (0 when missing).
DWORD userDword(const std::wstring& key, const wchar_t* name)
{
    return Registry::ReadDWORD(L"HKCU\\" + key + L"\\" + name);
}

// Sets a number value of the user's hive, making the key.
void setUserDword(const std::wstring& key, const wchar_t* name, DWORD value)
{
    plat::RegKey k;
    ASSERT_EQ(k.create(HKEY_CURRENT_USER, key), ERROR_SUCCESS);
    ASSERT_EQ(k.setDword(name, value), ERROR_SUCCESS);
}

// The "show" lines the daemon recorded.
std::vector<std::string> shows(PennantLab& lab)
{
    std::vector<std::string> out;
    for (const std::string& line : lab.bus().Balloons())
        if (line.rfind("show", 0) == 0)
            out.push_back(line);
    return out;
}

} // namespace

TEST(TrayBalloon, ProblemBalloonReachesTheDaemonUnlessAnotherIsUp)
{
    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    plat::RegKey product;
    ASSERT_EQ(product.create(HKEY_CURRENT_USER, kProductKey), ERROR_SUCCESS);

    ASSERT_EQ(lab.Run({"/show_ballon", "/i"}).exitCode, 0);
    std::vector<std::string> s = shows(lab);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0],
              "show icon=7 timeout=1000 kind=0 reserved=0 click={CE7CC1F0-8F55-4BFE-9811-76AA0A033920} "
              "close={CE7CC1F0-8F55-4BFE-9811-76AA0A033920} title=Check your printer text=Calder Wexley has "
              "found some printer problems. Click here to see detailed information");
    EXPECT_EQ(userDword(kProductKey, L"ballooncanshow"), 1u);

    // The status monitor's balloon: 1 keeps it back, 2 does not.
    setUserDword(kPrintingAlert, L"BalloonShow", 1);
    ASSERT_EQ(lab.Run({"/SHOW_BALLON", "x"}).exitCode, 0);
    EXPECT_EQ(shows(lab).size(), 1u);
    setUserDword(kPrintingAlert, L"BalloonShow", 2);
    ASSERT_EQ(lab.Run({"/show_ballon", "/i"}).exitCode, 0);
    EXPECT_EQ(shows(lab).size(), 2u);

    // "/show_alert" shows the pending balloon once and clears the flag.
    ASSERT_EQ(lab.Run({"/show_alert"}).exitCode, 0);
    EXPECT_EQ(shows(lab).size(), 3u);
    EXPECT_EQ(userDword(kProductKey, L"ballooncanshow"), 0u);
    ASSERT_EQ(lab.Run({"/show_alert"}).exitCode, 0);
    EXPECT_EQ(shows(lab).size(), 3u);

    // The auto-power-off balloon: 15000 ms, the warning kind, the callback class; while it is up
    // neither balloon shows again.
    ASSERT_EQ(lab.Run({"/show_ballon_apo", "/W"}).exitCode, 0);
    s = shows(lab);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(
        s[3].rfind("show icon=7 timeout=15000 kind=2 reserved=0 click={C2998D82-0650-445E-8DD5-24885C9BBDD3}",
                   0),
        0u)
        << s[3];
    EXPECT_NE(s[3].find("title=Your printer will automatically turn off soon."), std::string::npos);
    EXPECT_NE(userDword(kProductKey, L"apoballoonshowtime"), 0u);
    ASSERT_EQ(lab.Run({"/show_ballon_APO", "/e"}).exitCode, 0);
    ASSERT_EQ(lab.Run({"/show_ballon", "/i"}).exitCode, 0);
    EXPECT_EQ(shows(lab).size(), 4u);

    ASSERT_EQ(lab.Run({"/hide_alert"}).exitCode, 0);
    const std::vector<std::string> all = lab.bus().Balloons();
    EXPECT_EQ(all.back(), "hide icon=7");
}

TEST(TrayBalloon, TheShippedPolicyLetsTheBalloonThroughToTheFace)
{
    // The bus as installed: the test's user may make only the calls the shipped policy allows.
    PennantLab lab(traytest::DefaultTrayXml(), true);
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    ASSERT_TRUE(lab.bus().StartFace());
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);
    plat::RegKey product;
    ASSERT_EQ(product.create(HKEY_CURRENT_USER, kProductKey), ERROR_SUCCESS);
    const traytest::RunResult shown = lab.Run({"/show_ballon", "/i"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shows(lab).size(), 1u);
    // The daemon hands it on to the face, which shows it at the icon.
    QDBusMessage state = QDBusMessage::createMethodCall(tavbus::FaceName(), QString::fromLatin1(tavbus::kFacePath),
                                                        QString::fromLatin1(tavbus::kFaceInterface),
                                                        QStringLiteral("TrayState"));
    QString lines;
    for (int i = 0; i < 100 && !lines.contains(QLatin1String("balloon=Check your printer")); ++i) {
        HRESULT hr = S_OK;
        const QDBusMessage reply = plat::bus::call(plat::bus::connection(plat::bus::Bus::Session), state, hr);
        lines = reply.arguments().value(0).toStringList().join(QLatin1Char('\n'));
        if (!lines.contains(QLatin1String("balloon=Check your printer")))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(lines.contains(QLatin1String("balloon=Check your printer | Calder Wexley has found"))) << lines.toStdString();
    ASSERT_EQ(lab.Run({"/hide_alert"}).exitCode, 0);
    const std::vector<std::string> all = lab.bus().Balloons();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "hide icon=7");
}

TEST(TrayBalloon, AutoPowerOffWindowIsFifteenSecondsAcrossTheWrap)
{
    auto clock = std::make_shared<qvrtest::FakeClock>(0x1'0000'0000ull + 100);
    plat::setClock(clock);
    TrayIcon icon(nullptr);
    struct Case {
        DWORD stored;
        bool open;
    };
    const DWORD now = plat::tickCount();
    const Case cases[] = {
        {0, false},           {now - 14999, true}, {now - 15000, true},
        {now - 15001, false}, {0xFFFFF000u, true}, {0xFFFF0000u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        setUserDword(kProductKey, L"apoballoonshowtime", c.stored);
        EXPECT_EQ(icon.IsAPOBalloonOpen(), c.open);
    }
    plat::setClock(nullptr);
}

TEST(TrayBalloon, NoIconElementMeansNoBalloonAndNoTask)
{
    PennantLab lab("<Pennant><Menu taskid=\"0\"/></Pennant>");
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    EXPECT_EQ(lab.Run({"/show"}).exitCode, 4);
    EXPECT_EQ(lab.Run({"/hide"}).exitCode, 4);
    EXPECT_EQ(lab.Run({"/show_ballon", "/i"}).exitCode, 4);
    EXPECT_TRUE(shows(lab).empty());
}
