// The task edits against the in-process device-task server: each record compared whole.
#include "QVRFaxConfig.h"
#include "ScanToPCMonitor.h"
#include "Tav_Helper.h"
#include "WexConfig.h"

#include "common/TavRecordWriter.h"
#include "tavserver/TavServerStandIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr CLSID kActionClass = plat::com::guid("{04163DC3-4FA8-4A95-820D-03413E562633}");

// A 1236-byte SNMP agent record of the status watch for an address.
std::vector<BYTE> statusRecord(std::size_t size = 1236, ULONG type = 0x30000)
{
    std::vector<BYTE> r(size, 0);
    TavRecordWriter w(r.data(), size);
    w.U32(0, 0x10001);
    w.U32(4, type);
    w.U32(8, 0x20000);
    w.Narrow(16, 40, "10.0.0.7");
    w.U32(52, 5000);
    if (size >= 1236) {
        w.Narrow(464, 256, "1.3.6.1.4.1.236.11.5.1.1.9.15.0");
        w.U32(720, 0x40008);
        w.U8(980, 7);
        w.U8(1235, 0xAB);
    }
    return r;
}

std::vector<BYTE> actionRecord()
{
    std::vector<BYTE> a(44, 0);
    TavRecordWriter w(a.data(), 44);
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    w.Guid(12, GUID_WEX_PRODUCT);
    w.Guid(28, kActionClass);
    return a;
}

// The record with the watch's fields set as an edit sets them.
std::vector<BYTE> withFields(std::vector<BYTE> r, ULONG interval, ULONG valueType, BYTE at724, BYTE at980,
                             const std::string& oid)
{
    auto put32 = [&](std::size_t at, ULONG v) {
        for (int i = 0; i < 4; ++i)
            r[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(52, interval);
    put32(720, valueType);
    r[724] = at724;
    r[980] = at980;
    std::memset(r.data() + 464, 0, 256);
    std::memcpy(r.data() + 464, oid.data(), oid.size());
    return r;
}

class TavHelper : public ::testing::Test {
protected:
    ULONG create(const std::vector<BYTE>& monitor)
    {
        std::vector<BYTE> action = actionRecord();
        ULONG id = 0;
        EXPECT_EQ(server_.server().CreateTask(0, static_cast<ULONG>(monitor.size()), monitor.data(), 44,
                                              action.data(), &id),
                  S_OK);
        return id;
    }
    std::vector<BYTE> monitorOf(ULONG id) { return server_.server().tasks().at(id).monitor; }
    void TearDown() override { Tav_Helper::ReleaseInstance(); }

    TavServerStandIn::Installed server_;
};

} // namespace

TEST_F(TavHelper, EditsTable)
{
    const std::string scan = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.";
    const std::string fax = "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.";
    Tav_Helper* h = Tav_Helper::Instance();
    const std::vector<BYTE> status = statusRecord();

    ULONG id = create(status);
    EXPECT_EQ(h->ModifyTavTaskFromStatusToScan(id, L"12"), S_OK);
    EXPECT_EQ(monitorOf(id), withFields(status, 3000, 0x40004, 0, 31, scan + "12"));
    EXPECT_EQ(h->ModifyInstanceIdInScanToPCTask(id, L"13"), S_OK);
    EXPECT_EQ(monitorOf(id), withFields(status, 3000, 0x40004, 0, 31, scan + "13"));
    EXPECT_EQ(h->ModifyPollingIntervalInScanToPCTask(id, 4500), S_OK);
    EXPECT_EQ(monitorOf(id), withFields(status, 4500, 0x40004, 0, 31, scan + "13"));
    EXPECT_EQ(h->ModifyTavTaskFromScanFaxToStatus(id), S_OK);
    EXPECT_EQ(monitorOf(id), status);

    ULONG faxId = create(status);
    EXPECT_EQ(h->ModifyTavTaskFromStatusToFax(faxId, L"4"), S_OK);
    EXPECT_EQ(monitorOf(faxId), withFields(status, 3000, 0x40004, 1, 7, fax + "4"));
    EXPECT_EQ(h->ModifyInstanceIdInFaxToPCTask(faxId, L"5"), S_OK);
    EXPECT_EQ(monitorOf(faxId), withFields(status, 3000, 0x40004, 1, 7, fax + "5"));
    EXPECT_EQ(h->ModifyTavTaskFromScanFaxToStatus(faxId), S_OK);
    EXPECT_EQ(monitorOf(faxId), status);
    EXPECT_TRUE(server_.server().tasks().at(faxId).running);

    // Refused: task 0, instance ids that are not numbers or too long for the field, short records
    // and other monitors (restarted and saved, not reported as edited); nothing changes.
    EXPECT_EQ(h->ModifyTavTaskFromStatusToScan(0, L"1"), E_FAIL);
    EXPECT_EQ(h->ModifyTavTaskFromStatusToScan(id, L"1.3"), E_INVALIDARG);
    EXPECT_EQ(h->ModifyTavTaskFromStatusToScan(id, std::wstring(240, L'9')), E_INVALIDARG);
    EXPECT_EQ(monitorOf(id), status);
    const std::vector<BYTE> shortRecord = statusRecord(1235);
    ULONG shortId = create(shortRecord);
    EXPECT_FALSE(SUCCEEDED(h->ModifyPollingIntervalInScanToPCTask(shortId, 4000)));
    EXPECT_EQ(monitorOf(shortId), shortRecord);
    const std::vector<BYTE> other = statusRecord(1236, 0x20000);
    ULONG otherId = create(other);
    EXPECT_FALSE(SUCCEEDED(h->ModifyTavTaskFromStatusToFax(otherId, L"3")));
    EXPECT_EQ(monitorOf(otherId), other);
    EXPECT_FALSE(SUCCEEDED(h->ModifyTavTaskFromStatusToScan(9999, L"1")));

    EXPECT_EQ(h->DeleteTask(0), E_FAIL);
    EXPECT_EQ(h->DeleteTask(otherId), S_OK);
    EXPECT_EQ(server_.server().deleted(), std::vector<ULONG>{otherId});
}

TEST_F(TavHelper, SpoolerWatchRecords)
{
    ULONG id = 0;
    ASSERT_EQ(Tav_Helper::Instance()->CallTaskServerWithParameter(0x1F, &id), S_OK);
    const TavServerStandIn::Task task = server_.server().tasks().at(id);
    EXPECT_EQ(task.flags, 100u);
    ASSERT_EQ(task.monitor.size(), 1552u);
    std::vector<BYTE> monitor(1552, 0);
    TavRecordWriter m(monitor.data(), 1552);
    m.U32(0, 0x10000);
    m.U32(4, 0x10000);
    m.U32(12, 0x1F);
    EXPECT_EQ(task.monitor, monitor);
    EXPECT_EQ(task.action, actionRecord());
}

TEST_F(TavHelper, PollingIntervalsOfNetworkDevicesAtOffset52)
{
    const std::vector<BYTE> status = statusRecord();
    const ULONG scanTask = create(status);
    const ULONG faxTask = create(status);
    TavTaskMap scan{{L"10.0.0.7", std::to_wstring(scanTask)}, {L"USB001", std::to_wstring(scanTask)}};
    ASSERT_TRUE(ScanToPCMonitor::SaveTavInfo(scan));
    ASSERT_TRUE(ScanToPCMonitor::SaveFaxTavInfo({{L"PRN-9", std::to_wstring(faxTask)}}));

    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(plat::com::createObject<PCScanConfig::WexConfig>(nullptr, IID_IWexConfig_CALDER, wex.putVoid()),
              S_OK);
    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(
        plat::com::createObject<PCScanConfig::QVRFaxConfig>(nullptr, IID_IFaxConfig_CALDER, fax.putVoid()),
        S_OK);
    auto interval = [&](ULONG id) {
        std::vector<BYTE> m = monitorOf(id);
        return static_cast<ULONG>(m[52] | m[53] << 8 | m[54] << 16 | m[55] << 24);
    };
    EXPECT_EQ(wex->ChangePollingIntervalScan2PC(L"usb001", INTERFACE_USB, 7000), S_OK);
    EXPECT_EQ(interval(scanTask), 5000u);
    EXPECT_EQ(wex->ChangePollingIntervalScan2PC(L"10.0.0.7", INTERFACE_NW, 4000), S_OK);
    EXPECT_EQ(interval(scanTask), 4000u);
    EXPECT_EQ(fax->ChangePollingIntervalFax2PC(L"prn-9", INTERFACE_NW, 6000), S_OK);
    EXPECT_EQ(interval(faxTask), 6000u);
    EXPECT_EQ(fax->ChangePollingIntervalFax2PC(L"PRN-10", INTERFACE_NW, 1000), S_OK);

    // The stored task number is decimal: "12" is task 12, not task 0x12.
    ULONG twelve = faxTask;
    while (twelve < 0x12)
        twelve = create(status);
    ASSERT_TRUE(ScanToPCMonitor::SaveTavInfo({{L"10.0.0.7", L"12"}}));
    EXPECT_EQ(wex->ChangePollingIntervalScan2PC(L"10.0.0.7", INTERFACE_NW, 3500), S_OK);
    EXPECT_EQ(interval(12), 3500u);
    EXPECT_EQ(interval(0x12), 5000u);
}

TEST_F(TavHelper, StatusWatchOfADevice)
{
    ULONG id = 0;
    ASSERT_EQ(Tav_Helper::Instance()->CreateStatusTask(L"10.0.0.8", &id), S_OK);
    const TavServerStandIn::Task task = server_.server().tasks().at(id);
    EXPECT_EQ(task.flags, 128u);
    ASSERT_EQ(task.monitor.size(), 980u);
    std::vector<BYTE> expected(980, 0);
    TavRecordWriter m(expected.data(), 980);
    m.U32(0, 0x10000);
    m.U32(4, 0x30000);
    m.U32(8, 0x20000);
    m.U32(12, 5000);
    m.Narrow(16, 40, "10.0.0.8");
    m.Narrow(60, 128, "public");
    m.U32(196, 10);
    m.Narrow(208, 256, "1.3.6.1.4.1.236.11.5.1.1.9.15.0");
    m.U32(464, 0x40008);
    m.U32(724, 6);
    EXPECT_EQ(task.monitor, expected);
    EXPECT_EQ(task.action, actionRecord());
    EXPECT_EQ(Tav_Helper::Instance()->CreateStatusTask(std::wstring(40, L'a'), &id), E_INVALIDARG);
}
