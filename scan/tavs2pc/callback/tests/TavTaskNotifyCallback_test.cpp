// The device-task callback: record and event-data intake, dispatch by monitor type and OID, and
// the configuration objects told about device status.
#include "TavTaskNotifyCallback.h"

#include <PCScanConfig/IFaxConfig_CALDER.h>
#include <PCScanConfig/IWexConfig_CALDER.h>
#include <orvellog/orvellog.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A task object with a given record and event data.
class FakeTask : public plat::com::ComObject<ITavTaskInfo> {
public:
    FakeTask(std::vector<BYTE> record, std::vector<BYTE> data, HRESULT dataResult = S_OK)
        : record_(std::move(record)), data_(std::move(data)), dataResult_(dataResult)
    {
    }
    HRESULT GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* size) override
    {
        *size = static_cast<ULONG>(record_.size());
        if (record_.size() > bufferSize)
            return HRESULT_FROM_WIN32(122);
        std::memcpy(buffer, record_.data(), record_.size());
        return S_OK;
    }
    HRESULT SetMonitor(ULONG, const BYTE*) override { return E_NOTIMPL; }
    HRESULT GetData(ULONG bufferSize, BYTE* buffer, ULONG* size) override
    {
        *size = static_cast<ULONG>(data_.size());
        std::memcpy(buffer, data_.data(), std::min<std::size_t>(bufferSize, data_.size()));
        return dataResult_;
    }
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Save() override { return S_OK; }

private:
    std::vector<BYTE> record_;
    std::vector<BYTE> data_;
    HRESULT dataResult_;
};

std::vector<std::string> g_calls;

// Both configuration classes, recording the calls they get.
class RecordingWex : public plat::com::ComObject<IWexConfig_CALDER> {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetNetUserInfo(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetScanProfileList(BSTR*, const BSTR&, int) override { return E_NOTIMPL; }
    HRESULT SetFaxEnableStatus(const BSTR&, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetFaxProfile(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetFaxAgentInfo(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT HandleScan2pcUserRegistration(const BSTR&, INTERFACE_TYPE) override { return E_NOTIMPL; }
    HRESULT ChangePollingIntervalScan2PC(const BSTR&, INTERFACE_TYPE, int) override { return E_NOTIMPL; }
    HRESULT HandleScan2pcTaskErrorNotification(const BSTR& device, INTERFACE_TYPE type, unsigned int task,
                                               const BSTR& oid) override
    {
        g_calls.push_back("scan " + plat::toUtf8(device.str()) + " " + std::to_string(type) + " " +
                          std::to_string(task) + " " + plat::toUtf8(oid.str()));
        return S_OK;
    }
};

class RecordingFax : public plat::com::ComObject<IFaxConfig_CALDER> {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetFaxSetting(tagQVR_FAX_PROFILE*, int, const BSTR&) override { return E_NOTIMPL; }
    HRESULT EnableRADor(const BSTR&, LONG) override { return E_NOTIMPL; }
    HRESULT HandleFax2pcUserRegistration(const BSTR&, INTERFACE_TYPE) override { return E_NOTIMPL; }
    HRESULT ChangePollingIntervalFax2PC(const BSTR&, INTERFACE_TYPE, int) override { return E_NOTIMPL; }
    HRESULT HandleFax2pcTaskErrorNotification(const BSTR& device, INTERFACE_TYPE type, unsigned int task,
                                              const BSTR& oid) override
    {
        g_calls.push_back("fax " + plat::toUtf8(device.str()) + " " + std::to_string(type) + " " +
                          std::to_string(task) + " " + plat::toUtf8(oid.str()));
        return S_OK;
    }
};

// A record of the type with, for a network one, the address and the OID.
std::vector<BYTE> Record(std::uint32_t type, const std::string& address = "", const std::string& oid = "")
{
    std::vector<BYTE> r(type == 0x30000 ? 600 : 1100, 0);
    for (int i = 0; i < 4; ++i)
        r[4 + i] = static_cast<BYTE>(type >> (8 * i));
    std::memcpy(r.data() + 56, address.data(), address.size());
    std::memcpy(r.data() + 464, oid.data(), oid.size());
    return r;
}

const std::string kFax = "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.7";
const std::string kScan = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.3";
const std::string kStatus = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";

struct Callback : ::testing::Test {
    plat::com::ClassRegistrar<RecordingWex> wex{CLSID_WexConfig};
    plat::com::ClassRegistrar<RecordingFax> fax{CLSID_QVRFaxConfig};
    std::vector<std::string> events;
    plat::com::ComPtr<CTavTaskNotifyCallback> cb = plat::com::makeObject<CTavTaskNotifyCallback>();

    void SetUp() override
    {
        g_calls.clear();
        using K = CTavTaskNotifyCallback::EventKind;
        for (auto [kind, name] :
             {std::pair{K::UsbScan, "usb scan"}, std::pair{K::UsbFax, "usb fax"},
              std::pair{K::NetworkFax, "network fax"}, std::pair{K::NetworkScan, "network scan"}})
            CTavTaskNotifyCallback::SetEventHandler(
                kind, [this, n = std::string(name)](ULONG, const BYTE*, std::size_t, const BYTE*) {
                    events.push_back(n);
                    return S_OK;
                });
    }
    void TearDown() override
    {
        using K = CTavTaskNotifyCallback::EventKind;
        for (K k : {K::UsbScan, K::UsbFax, K::NetworkFax, K::NetworkScan})
            CTavTaskNotifyCallback::SetEventHandler(k, nullptr);
    }
    HRESULT Event(std::vector<BYTE> record, std::vector<BYTE> data = std::vector<BYTE>(8, 0),
                  HRESULT dataResult = S_OK)
    {
        auto task = plat::com::makeObject<FakeTask>(std::move(record), std::move(data), dataResult);
        return cb->OnEventNotify(9, 0, task.get());
    }
    HRESULT Status(std::vector<BYTE> record, ULONG status)
    {
        auto task = plat::com::makeObject<FakeTask>(std::move(record), std::vector<BYTE>(8, 0));
        return cb->OnStatusNotify(9, status, task.get());
    }
};

TEST_F(Callback, RecordAndDataIntake)
{
    orvellog::LogCapture log;
    EXPECT_EQ(Event(std::vector<BYTE>(11, 0)), S_OK);
    EXPECT_EQ(Event(std::vector<BYTE>(4097, 0)), S_OK);
    EXPECT_EQ(log.count("CTavTaskNotifyCallback::OnEventNotify: nMonSize < Tav::MIN_MONITOR_SIZE"), 2);
    EXPECT_EQ(Event(Record(0x20001), {0x1B, 0x9A, 0, 0, 0, 0, 0, 0}, HRESULT_FROM_WIN32(122)), E_FAIL);
    EXPECT_TRUE(log.contains("ERROR_INSUFFICIENT_BUFFER in pTavTaskInfo->GetData"));
    EXPECT_EQ(Event(Record(0x20001), std::vector<BYTE>(9, 0x1B)), S_OK);
    EXPECT_TRUE(log.contains("SNMP Data : 1b 1b 1b 1b 1b 1b 1b 1b"));
    EXPECT_TRUE(events.empty());
}

TEST_F(Callback, DispatchByTypeAndOid)
{
    orvellog::LogCapture log;
    struct Case {
        const char* what;
        std::vector<BYTE> record;
        std::vector<BYTE> data;
        std::vector<std::string> events;
        std::vector<std::string> calls;
    };
    const std::vector<BYTE> none(8, 0);
    const Case cases[] = {
        {"USB 1B 9A", Record(0x20001), {0x1B, 0x9A, 0, 0, 0, 0, 0, 0}, {"usb scan"}, {}},
        {"USB 1B F3", Record(0x20001), {0x1B, 0xF3, 0, 0, 0, 0, 0, 0}, {"usb fax"}, {}},
        {"USB 1B 00", Record(0x20001), {0x1B, 0x00, 0, 0, 0, 0, 0, 0}, {}, {}},
        {"fax OID", Record(0x30000, "10.0.0.5", kFax), none, {"network fax"}, {}},
        {"scan OID", Record(0x30000, "10.0.0.5", kScan), none, {"network scan"}, {}},
        {"status OID",
         Record(0x30000, "10.0.0.5", kStatus),
         none,
         {},
         {"scan 10.0.0.5 0 9 " + kStatus, "fax 10.0.0.5 0 9 " + kStatus}},
        {"no OID", Record(0x30000, "10.0.0.5", "1.2.3"), none, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        g_calls.clear();
        EXPECT_EQ(Event(c.record, c.data), S_OK);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(g_calls, c.calls);
    }
    EXPECT_FALSE(log.contains("UNKNOWN TYPE"));
    EXPECT_EQ(Event(Record(0x10000)), S_OK);
    EXPECT_TRUE(log.contains("CTavTaskNotifyCallback::OnEventNotify: UNKNOWN TYPE from Tav server"));
    EXPECT_TRUE(
        log.contains("ENTER: long __stdcall CTavTaskNotifyCallback::OnEventNotify(unsigned long,unsigned "
                     "long,struct ITavTaskInfo *)"));
}

TEST_F(Callback, FailingHandlerEndsTheEvent)
{
    CTavTaskNotifyCallback::SetEventHandler(
        CTavTaskNotifyCallback::EventKind::NetworkScan,
        [](ULONG, const BYTE*, std::size_t, const BYTE*) { return E_FAIL; });
    EXPECT_EQ(Event(Record(0x30000, "10.0.0.5", kScan)), E_FAIL);
}

TEST_F(Callback, StatusNotifications)
{
    struct Case {
        const char* what;
        std::string oid;
        ULONG status;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"3/0 status OID", kStatus, 0x30000, {"scan 10.0.0.5 0 9 " + kStatus, "fax 10.0.0.5 0 9 " + kStatus}},
        {"3/0 scan OID", kScan, 0x30000, {}},
        {"3/5 scan OID", kScan, 0x30005, {"scan 10.0.0.5 0 9 " + kScan}},
        {"3/5 fax OID", kFax, 0x30005, {"fax 10.0.0.5 0 9 " + kFax}},
        {"3/5 fax OID without its dot", "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2", 0x30005, {}},
        {"class 5", kStatus, 0x50000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        EXPECT_EQ(Status(Record(0x30000, "10.0.0.5", c.oid), c.status), S_OK);
        EXPECT_EQ(g_calls, c.calls);
    }
    orvellog::LogCapture log;
    EXPECT_EQ(Status(std::vector<BYTE>(11, 0), 0x30000), S_OK);
    EXPECT_TRUE(log.contains("[TavS2PC2] : nMonSize < Tav::MIN_MONITOR_SIZE"));
}

TEST_F(Callback, MissingClassSkipsItsHalf)
{
    orvellog::LogCapture log;
    plat::com::unregisterClass(CLSID_WexConfig);
    EXPECT_EQ(Status(Record(0x30000, "10.0.0.5", kStatus), 0x30000), S_OK);
    EXPECT_EQ(g_calls, std::vector<std::string>{"fax 10.0.0.5 0 9 " + kStatus});
    EXPECT_TRUE(log.contains("[TavS2PC2]TAV_TASK_ERR_SUCCESS: CoCreateInstance CLSID_WexConfig: Failure"));
}

} // namespace
