// The scan-to-PC program started by the session bus for a task's event, through the device-task
// server's stand-in and its per-user face.
#include "Registration.h"

#include "TavBusFixture.h"

#include <ZeloSkin/ZeloSkinLib.h>
#include <platbus/bus.h>
#include <qvrtest/home.h>
#include <tavbus/TavBusNames.h>

#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

const CLSID kCallback = plat::com::guid("{508B404D-CEC6-43A8-9A97-9715A1B69FE5}");

// Writes a little-endian 32-bit number.
void put32(std::vector<BYTE>& r, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Whether the log file holds `text` within ten seconds.
bool LogHolds(const std::filesystem::path& log, const std::string& text)
{
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(log);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (all.find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(EntryBus, TaskEventActivatesTheProgram)
{
    const auto log = qvrtest::currentHome().tmp() / "tavs2pc.log";
    ::setenv("QVR_ORVELLOG_FILE", log.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_ZeloSkinManager, ZELOSKIN_LIBRARY, true), S_OK);
    ASSERT_EQ(RegisterS2PCServer(true, TAVS2PC_PROGRAM), S_OK);
    ASSERT_TRUE(f.StartFace());

    // A USB task naming the callback class.
    std::vector<BYTE> record(1844, 0);
    put32(record, 0, 0x10000);
    put32(record, 4, 0x20001);
    put32(record, 12, 3000);
    put32(record, 32, 0x1A2B3C4D);
    const ULONG id = f.AddTask(record, kCallback);
    ASSERT_NE(id, 0u);

    EXPECT_EQ(
        f.Control("FireData", {static_cast<uint>(id), 1u, QByteArray("\x1B\x9A\x00\x00\x00\x00\x00\x07", 8)}),
        S_OK);
    EXPECT_TRUE(LogHolds(log, "TAV_MONITOR_TYPE_USB_PRINT"));
    EXPECT_TRUE(LogHolds(log, "SNMP Data : 1b 9a 0 0 0 0 0 7"));

    // Straight to the class, not through the face: refused.
    QDBusMessage m = QDBusMessage::createMethodCall(
        plat::bus::serviceName(kCallback), plat::bus::classPath(kCallback),
        QString::fromLatin1(tavbus::kNotifyInterface), QStringLiteral("OnEventNotify"));
    m.setArguments({id, 1u, QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))});
    HRESULT hr = S_OK;
    plat::bus::call(plat::bus::connection(plat::bus::Bus::Session), m, hr);
    EXPECT_EQ(hr, E_ACCESSDENIED);
    ::unsetenv("QVR_ORVELLOG_FILE");
}

} // namespace
