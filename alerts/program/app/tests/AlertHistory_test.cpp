// A warning a network device reports (devsim's SNMP responder) goes once into the alert history
// of the alert configuration library, with the device's full model name as the device gives it.
#include "CQVRAlertApp.h"
#include "CTavTaskNotifyCallback.h"
#include "alertcore/StatusInfoDecoder.h"

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertAppTestSupport.h"
#include "FakeTask.h"
#include "devsim/device.h"
#include "plat/library.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "tavrecords/TavRecords.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Alert;

namespace fs = std::filesystem;

TEST(AlertProgramHistory, WarningIsLoggedOnce)
{
    alertapptest::useOffscreenApplication();
    static plat::SharedLibrary module(ALERTCONFIG_LIBRARY);
    ASSERT_TRUE(module.loaded()) << module.error();
    ASSERT_EQ(module.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);
    alertapptest::installPage("StatusInfo.xml");
    qvrtest::LoopbackAddress address;
    auto device = alertapptest::networkDevice(address.ip(), "02 00 00 05 10 00 00 00", alertapptest::kDescription);

    CQVRAlertApp& app = CQVRAlertApp::Instance();
    app.SetQuit([] {});
    app.InitUIMgr();
    alerttest::FakeTask task;
    task.record.assign(4096, 0);
    ULONG got = 4096;
    ASSERT_TRUE(TavRecords::FillSNMPAgentMonitor(task.record.data(), &got, address.ip(), "public", 0x06));
    task.record.resize(got);
    const unsigned char warning[8] = {0x02, 0, 0, 0x05, 0x10, 0, 0, 0};
    std::memcpy(task.data, warning, 8);
    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();
    EXPECT_EQ(callback->OnEventNotify(5, 0, &task), S_OK);
    // The task now also reports the return to information.
    ASSERT_GT(task.written.size(), TavRecords::kSNMPMaskOffset);
    EXPECT_EQ(task.written[TavRecords::kSNMPMaskOffset], 0x07);

    plat::com::ComPtr<IAlertHistoryLog_CALDER> history;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_INPROC_SERVER, history), S_OK);
    short devices = 0;
    ASSERT_EQ(history->GetDeviceCount(&devices), S_OK);
    EXPECT_EQ(devices, 1);
    BSTR content;
    ASSERT_EQ(history->GetAlertLogForDeviceIndex(1, &content), S_OK);
    const std::wstring text = content.str();
    const std::size_t first = text.find(L"Toner low (Black)");
    ASSERT_NE(first, std::wstring::npos) << plat::toUtf8(text);
    EXPECT_EQ(text.find(L"Toner low (Black)", first + 1), std::wstring::npos) << plat::toUtf8(text);
    EXPECT_NE(text.find(L"Calder QVR T100"), std::wstring::npos) << plat::toUtf8(text);
    app.ExitInstance();
}
