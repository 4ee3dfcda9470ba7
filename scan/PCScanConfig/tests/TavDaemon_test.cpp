// The task edits through the device-task daemon on a private system bus: each edited record is
// what the daemon keeps, also after it was stopped and started again.
#include "Tav_Helper.h"

#include "TavBusFixture.h"

#include "common/FileUtil.h"
#include "common/TavDataFile.h"
#include "common/TavRecordWriter.h"
#include "common/TavTaskManager.h"
#include "tavbus/TavProxies.h"

#include <plat/library.h>
#include <plat/process.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr CLSID kActionClass = plat::com::guid("{04163DC3-4FA8-4A95-820D-03413E562633}");

std::vector<BYTE> monitorOf(ITavTaskManager& server, ULONG id)
{
    ComPtr<ITavTaskInfo> info;
    if (FAILED(server.GetTaskInfo(id, info.put())))
        return {};
    std::vector<BYTE> record(4096);
    ULONG size = 0;
    if (FAILED(info->GetMonitor(static_cast<ULONG>(record.size()), record.data(), &size)))
        return {};
    record.resize(size);
    return record;
}

} // namespace

TEST(TavHelperDaemon, EditsAreKeptOverARestart)
{
    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    RegisterTavProxies();
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);

    // A status watch of a device in the 1236-byte form the edits take.
    std::vector<BYTE> status(1236, 0), action(44, 0);
    TavRecordWriter w(status.data(), status.size());
    w.U32(0, 0x10001);
    w.U32(4, Tav_Helper::kSnmpAgentMonitor);
    w.U32(8, 0x20000);
    w.Narrow(16, 40, "127.0.0.1");
    w.U32(52, 5000);
    w.Narrow(464, 256, "1.3.6.1.4.1.236.11.5.1.1.9.15.0");
    w.U32(720, 0x40008);
    w.U8(980, 7);
    TavRecordWriter a(action.data(), action.size());
    a.U32(0, 0x10000);
    a.U32(4, 0x10000);
    a.Guid(12, GUID_WEX_PRODUCT);
    a.Guid(28, kActionClass);
    ULONG id = 0;
    ASSERT_EQ(server->CreateTask(128, 1236, status.data(), 44, action.data(), &id), S_OK);

    Tav_Helper* helper = Tav_Helper::Instance();
    ASSERT_EQ(helper->ModifyTavTaskFromStatusToScan(id, L"7"), S_OK);
    ASSERT_EQ(helper->ModifyPollingIntervalInScanToPCTask(id, 2500), S_OK);
    // The fields the edits write, on a copy of the record.
    auto put32 = [](std::vector<BYTE>& r, std::size_t at, ULONG v) {
        for (int i = 0; i < 4; ++i)
            r[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    std::vector<BYTE> expected = status;
    put32(expected, 52, 2500);
    put32(expected, 720, 0x40004);
    expected[724] = 0;
    expected[980] = 31;
    const std::string oid = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.7";
    std::memset(expected.data() + 464, 0, 256);
    std::memcpy(expected.data() + 464, oid.data(), oid.size());
    EXPECT_EQ(monitorOf(*server, id), expected);

    ASSERT_TRUE(f.StopServer());
    EXPECT_EQ(monitorOf(*server, id), expected);
    // Back to the status watch, byte for byte, and nothing asked of the daemon for task 0.
    ASSERT_EQ(helper->ModifyTavTaskFromScanFaxToStatus(id), S_OK);
    EXPECT_EQ(monitorOf(*server, id), status);
    EXPECT_EQ(helper->ModifyPollingIntervalInScanToPCTask(0, 2500), E_FAIL);
    EXPECT_EQ(helper->DeleteTask(id), S_OK);
    EXPECT_TRUE(monitorOf(*server, id).empty());
    Tav_Helper::ReleaseInstance();
}

// The scan program's request for faster polling, through the TavHelper program it starts: the
// device's scan or fax task is polled at the interval asked, other devices' tasks stay.
TEST(TavHelperProgram, TheDevicesTaskIsPolledAtTheIntervalAsked)
{
    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    RegisterTavProxies();
    static plat::SharedLibrary config(QVR_PCSCANCONFIG_LIBRARY);
    ASSERT_EQ(config.function<HRESULT (*)(BOOL, const wchar_t*)>("DllInstall")(TRUE, L"user"), S_OK);
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    // Scan tasks of two devices and a fax task of the first, each polled every 3 s.
    auto create = [&](const std::string& address) {
        std::vector<BYTE> monitor(1236, 0), action(44, 0);
        TavRecordWriter w(monitor.data(), monitor.size());
        w.U32(0, 0x10001);
        w.U32(4, Tav_Helper::kSnmpAgentMonitor);
        w.U32(8, 0x20000);
        w.Narrow(16, 40, address);
        w.U32(52, 3000);
        w.Narrow(464, 256, "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.7");
        TavRecordWriter a(action.data(), action.size());
        a.U32(0, 0x10000);
        a.Guid(28, kActionClass);
        ULONG id = 0;
        EXPECT_EQ(server->CreateTask(128, 1236, monitor.data(), 44, action.data(), &id), S_OK);
        return id;
    };
    const ULONG scan = create("192.0.2.5"), other = create("192.0.2.6"), fax = create("192.0.2.5");
    const std::wstring data = FileUtil::GetAllUsersFolder();
    ASSERT_TRUE(TavDataFile::Save(data + L"/ScanConfig/tav.xml",
                                  {{L"192.0.2.5", std::to_wstring(scan)}, {L"192.0.2.6", std::to_wstring(other)}}));
    ASSERT_TRUE(TavDataFile::Save(data + L"/FaxConfig/tav.xml", {{L"192.0.2.5", std::to_wstring(fax)}}));
    auto interval = [&](ULONG id) {
        const std::vector<BYTE> r = monitorOf(*server, id);
        return r.size() < 56 ? 0u : r[52] | r[53] << 8 | r[54] << 16 | r[55] << 24;
    };
    auto run = [&](std::vector<std::string> args) {
        plat::Process helper;
        if (!helper.start(TAVHELPER_PROGRAM, args) || helper.wait(60000) != plat::Process::WaitResult::Exited)
            return -1;
        return helper.exitCode();
    };
    EXPECT_EQ(run({"/f", "SCAN2PC", "/p", "192.0.2.5", "/t", "NETWORK", "/w", "500"}), 0);
    EXPECT_EQ(interval(scan), 500u);
    EXPECT_EQ(interval(other), 3000u);
    EXPECT_EQ(interval(fax), 3000u);
    EXPECT_EQ(run({"/f", "FAX2PC", "/p", "192.0.2.5", "/t", "NETWORK", "/w", "1000"}), 0);
    EXPECT_EQ(interval(fax), 1000u);
    EXPECT_EQ(run({"/f", "SCAN2PC", "/p", "192.0.2.5", "/t", "NETWORK", "/w", "3000"}), 0);
    EXPECT_EQ(interval(scan), 3000u);
    // A USB device keeps its polling; arguments it cannot take change nothing.
    EXPECT_EQ(run({"/f", "SCAN2PC", "/p", "192.0.2.5", "/t", "USB", "/w", "500"}), 0);
    EXPECT_EQ(interval(scan), 3000u);
    EXPECT_EQ(run({"/f", "SCAN2PC", "/p", "192.0.2.5", "/t", "NETWORK", "/w", "5x"}), 1);
    EXPECT_EQ(run({"/f", "PRINT", "/p", "192.0.2.5", "/t", "NETWORK", "/w", "500"}), 1);
    EXPECT_EQ(interval(scan), 3000u);
}
