// The timer monitor run by the stand-in server: a "DeviceAlert" task, stepped on the server's clock.
#include "TavBusFixture.h"
#include "tickwell/TickwellIds.h"

#include "common/EnrollScrPrtDevices.h"
#include "common/TavRecordWriter.h"
#include "common/TavTaskManager.h"
#include "plat/library.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TickwellServer, DeviceAlertSteppedThreeIntervalsNotifiesThreeTimes)
{
    // The monitor class is registered for the machine, where the server looks for it.
    static plat::SharedLibrary lib(TICKWELL_LIBRARY);
    ASSERT_TRUE(lib.loaded()) << lib.error();
    ASSERT_EQ(lib.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);

    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "alert.log";
    ASSERT_TRUE(f.AddReceiver(CLSID_ScreenPrintNotify, log));
    ASSERT_TRUE(f.StartFace());

    std::vector<BYTE> monitor(32), action(44);
    TavRecordWriter m(monitor.data(), monitor.size());
    m.U32(0, 0x10000);
    m.U32(4, 0xFF0003);
    m.Guid(12, CLSID_TimerMonitor);
    m.U32(28, 60000);
    TavRecordWriter a(action.data(), action.size());
    a.U32(0, 0x10000);
    a.U32(4, 0x10000);
    a.Guid(12, GUID_WEX_PRODUCT);
    a.Guid(28, CLSID_ScreenPrintNotify);
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    ULONG id = 0;
    ASSERT_EQ(server->CreateTask(2, 32, monitor.data(), 44, action.data(), &id), S_OK);

    EXPECT_EQ(f.Control("Advance", {59999u}), S_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Control("Advance", {i == 0 ? 1u : 60000u}), S_OK);
    const std::string line = "OnEventNotify task=" + std::to_string(id) +
                             " value=0 record=32 bytes type 0xFF0003 data=0000000000000000";
    EXPECT_EQ(tavtest::WaitForLines(log, 3), std::vector<std::string>(3, line));

    // A monitor class that is not registered for the machine makes no task.
    m.Guid(12, plat::com::newGuid());
    EXPECT_EQ(server->CreateTask(2, 32, monitor.data(), 44, action.data(), &id), REGDB_E_CLASSNOTREG);
}
