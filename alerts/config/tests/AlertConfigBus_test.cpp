// QVR.AlertConfig as a program uses it: the module registered and its class created by CLSID, its
// tasks made on the stand-in daemon over the private system bus, and the alert program (the
// receiver stand-in) told through the per-user face.
#include "TavBusFixture.h"

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "Config/IConfigMgr.h"
#include "common/TavTaskManager.h"
#include "plat/library.h"
#include "plat/variant.h"
#include "qvrtest/home.h"
#include "tavbus/TavProxies.h"
#include "tavrecords/TavRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of the receiver's log that begin with `prefix`, once there are `count` (at most 10 s).
std::vector<std::string> linesOf(const std::filesystem::path& log, const std::string& prefix,
                                 std::size_t count)
{
    std::vector<std::string> found;
    for (std::size_t total = count; total < count + 8; ++total) {
        found.clear();
        for (const std::string& line : tavtest::WaitForLines(log, total))
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        if (found.size() >= count)
            break;
    }
    return found;
}

// Settings with device errors on, every group taken from the record.
_QVR_ALERT_SETTING errorsOn(LONG on)
{
    _QVR_ALERT_SETTING s;
    s.onPrinting_ = 1;
    s.onError_ = on;
    return s;
}

// The saved device list.
void saveDevices(const std::wstring& printerinfos)
{
    std::wstring list = L"<devicelist>" + printerinfos + L"</devicelist>";
    ASSERT_EQ(IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", list), 0);
}

} // namespace

TEST(AlertConfigBus, TasksOnTheDaemonAndTheAlertProgramToldThroughTheFace)
{
    // The timer monitor and the library, registered as an install does.
    static plat::SharedLibrary tickwell(TICKWELL_LIBRARY);
    ASSERT_TRUE(tickwell.loaded()) << tickwell.error();
    ASSERT_EQ(tickwell.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);
    static plat::SharedLibrary module(ALERTCONFIG_LIBRARY);
    ASSERT_TRUE(module.loaded()) << module.error();
    ASSERT_EQ(module.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);

    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    RegisterTavProxies();
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "alert.log";
    ASSERT_TRUE(f.AddReceiver(CLSID_QVRAlert, log));
    ASSERT_TRUE(f.StartFace());

    ComPtr<IQVRAlertSetting_CALDER> object;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_INPROC_SERVER,
                               IQVRAlertSetting_CALDER::iid, object.putVoid()),
              S_OK);
    saveDevices(L"<printerinfo portname=\"USB001\" isusb=\"1\" modelname=\"QL 1\"/>"
                L"<printerinfo portname=\"USB002\" isusb=\"1\" modelname=\"QL 2\"/>");
    _QVR_ALERT_SETTING on = errorsOn(1);
    ASSERT_EQ(object->SetSetting(&on, 7), S_OK);

    // Two intervals of the daemon's clock: the DeviceAlert timer reaches the alert program twice.
    ASSERT_EQ(f.Control("Advance", {59999u}), S_OK);
    ASSERT_EQ(f.Control("Advance", {1u}), S_OK);
    ASSERT_EQ(f.Control("Advance", {60000u}), S_OK);
    const std::vector<std::string> timer = linesOf(log, "OnEventNotify", 2);
    ASSERT_EQ(timer.size(), 2u);
    for (const std::string& line : timer)
        EXPECT_NE(line.find("record=32 bytes type 0xFF0003"), std::string::npos) << line;

    // USB002 leaves the list: a late-bound DoSync tells the alert program before its task goes.
    saveDevices(L"<printerinfo portname=\"USB001\" isusb=\"1\" modelname=\"QL 1\"/>");
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(object->QueryInterface(IDispatch::iid, dispatch.putVoid()), S_OK);
    const wchar_t* name = L"DoSync";
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 3);
    DISPPARAMS none;
    ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    const std::vector<std::string> removed = linesOf(log, "OnStatusNotify", 1);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_NE(removed[0].find("value=16711685 record=1844 bytes type 0x20001"), std::string::npos)
        << removed[0];

    // Nothing wanted any more: the quit, with no task.
    _QVR_ALERT_SETTING off = errorsOn(0);
    ASSERT_EQ(object->SetSetting(&off, 7), S_OK);
    const std::vector<std::string> status = linesOf(log, "OnStatusNotify", 2);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[1], "OnStatusNotify task=0 value=16711686 record=none");
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    ULONG ids[8] = {};
    ULONG count = 99;
    ASSERT_EQ(server->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, 8, ids, &count), S_OK);
    EXPECT_EQ(count, 0u) << "every task of the alert system is gone";
}
