// The fax-to-PC events through the task callback: the network flags (a fax job, then the
// registration), the USB forwarding states and fax job, the manufacturer default and the scan job
// that refuses only the network fax; each job runs to its document with the fax library stand-in.
#include "FaxEvents.h"
#include "FaxProcessor.h"
#include "FaxTestSupport.h"
#include "ModuleLock.h"
#include "ProgramFolder.h"
#include "TavTaskNotifyCallback.h"

#include <PCScanConfig/IFaxConfig_CALDER.h>
#include <PCScanConfig/IWexConfig_CALDER.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_calls;
std::string g_settings;

class FakeTask : public plat::com::ComObject<ITavTaskInfo> {
public:
    FakeTask(std::vector<BYTE> record, std::vector<BYTE> data) : record_(std::move(record)), data_(std::move(data)) {}
    HRESULT GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* size) override
    {
        *size = static_cast<ULONG>(record_.size());
        std::memcpy(buffer, record_.data(), std::min<std::size_t>(bufferSize, record_.size()));
        return S_OK;
    }
    HRESULT SetMonitor(ULONG, const BYTE*) override { return E_NOTIMPL; }
    HRESULT GetData(ULONG bufferSize, BYTE* buffer, ULONG* size) override
    {
        *size = static_cast<ULONG>(data_.size());
        std::memcpy(buffer, data_.data(), std::min<std::size_t>(bufferSize, data_.size()));
        return S_OK;
    }
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Save() override { return S_OK; }

private:
    std::vector<BYTE> record_, data_;
};

// The configuration server's two classes, answering the settings and recording the calls.
class Wex : public plat::com::ComObject<IWexConfig_CALDER> {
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
    HRESULT SetFaxEnableStatus(const BSTR& port, const BSTR& status) override
    {
        g_calls.push_back("status " + plat::toUtf8(port.str()) + " " + plat::toUtf8(status.str()));
        return S_OK;
    }
    HRESULT GetFaxProfile(BSTR* out, const BSTR& device) override
    {
        g_calls.push_back("profile " + plat::toUtf8(device.str()));
        *out = BSTR(plat::fromUtf8(g_settings));
        return S_OK;
    }
    HRESULT GetFaxAgentInfo(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT HandleScan2pcUserRegistration(const BSTR&, INTERFACE_TYPE) override { return E_NOTIMPL; }
    HRESULT ChangePollingIntervalScan2PC(const BSTR&, INTERFACE_TYPE, int) override { return E_NOTIMPL; }
    HRESULT HandleScan2pcTaskErrorNotification(const BSTR&, INTERFACE_TYPE, unsigned int, const BSTR&) override
    {
        return E_NOTIMPL;
    }
};

class Fax : public plat::com::ComObject<IFaxConfig_CALDER> {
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
    HRESULT HandleFax2pcUserRegistration(const BSTR& device, INTERFACE_TYPE type) override
    {
        g_calls.push_back("register " + plat::toUtf8(device.str()) + " " + std::to_string(type));
        return S_OK;
    }
    HRESULT ChangePollingIntervalFax2PC(const BSTR&, INTERFACE_TYPE, int) override { return E_NOTIMPL; }
    HRESULT HandleFax2pcTaskErrorNotification(const BSTR&, INTERFACE_TYPE, unsigned int, const BSTR&) override
    {
        return E_NOTIMPL;
    }
};

void put32(std::vector<BYTE>& r, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + i] = static_cast<BYTE>(v >> (8 * i));
}

std::vector<BYTE> NetworkRecord(const std::string& address)
{
    std::vector<BYTE> r(1100, 0);
    put32(r, 4, 0x30000);
    std::memcpy(r.data() + 56, address.data(), address.size());
    const std::string oid = "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.4";
    std::memcpy(r.data() + 464, oid.data(), oid.size());
    return r;
}

std::vector<BYTE> UsbRecord(const std::wstring& deviceId, const std::wstring& port, std::uint32_t ids)
{
    std::vector<BYTE> r(1100, 0);
    put32(r, 4, 0x20001);
    put32(r, 32, ids);
    const std::string id = plat::toUtf16LeBytes(deviceId), name = plat::toUtf16LeBytes(port);
    std::memcpy(r.data() + 40, id.data(), id.size());
    std::memcpy(r.data() + 552, name.data(), name.size());
    return r;
}

struct Tray : fax2pc::ConflictTray {
    static int made;
    static std::vector<std::wstring> shown;
    Tray() { ++made; }
    void Show(const std::wstring& text) override { shown.push_back(text); }
};
int Tray::made = 0;
std::vector<std::wstring> Tray::shown;

struct FaxEvents : ::testing::Test {
    plat::com::ClassRegistrar<Wex> wex{CLSID_WexConfig};
    plat::com::ClassRegistrar<Fax> fax{CLSID_QVRFaxConfig};
    plat::com::ComPtr<CTavTaskNotifyCallback> cb = plat::com::makeObject<CTavTaskNotifyCallback>();
    fs::path dir;
    std::vector<std::string> reports;
    int quits = 0;

    void SetUp() override
    {
        dir = fs::path(::testing::TempDir()) /
              ("faxevents_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        ::setenv("QVR_FAXDESK_JOB", (dir / "job.txt").c_str(), 1);
        ::setenv("QVR_FAXDESK_LOG", (dir / "calls.txt").c_str(), 1);
        std::ofstream(dir / "job.txt") << "pages=3\nsender=0123\n";
        s2pc::SetProgramFolder(FAX2PC_LIBRARIES);
        g_calls.clear();
        g_settings = "<pcfaxsettings><saveto>" + (dir / "Faxes").string() +
                     "</saveto><format><type>FORMAT_PDF</type><prefix>Fax</prefix><decoration>0</decoration>"
                     "</format><actionaftersaving><notify>0</notify></actionaftersaving></pcfaxsettings>";
        Tray::made = 0;
        Tray::shown.clear();
        fax2pc::SetConflictTrayFactory([] { return std::make_unique<Tray>(); });
        FaxActions() = FaxJobActions{
            [this](const struct FaxJobInfo&, const std::wstring& path, const std::string& maker) {
                reports.push_back(plat::toUtf8(path) + " " + maker);
            },
            {},
            {},
            [this] { ++quits; }};
        fax2pc::InstallFaxEvents();
        g_bScanEngineEntered = 0;
        s2pc::ResetRunForTest();
    }
    void TearDown() override
    {
        fax2pc::UninstallFaxEvents();
        fax2pc::SetConflictTrayFactory({});
        FaxActions() = FaxJobActions{};
        s2pc::SetProgramFolder({});
        g_bScanEngineEntered = 0;
        s2pc::ResetRunForTest();
        CTavTaskNotifyCallback::SetWaitNotice({});
        fs::remove_all(dir);
    }

    HRESULT Event(std::vector<BYTE> record, std::vector<BYTE> data)
    {
        auto task = plat::com::makeObject<FakeTask>(std::move(record), std::move(data));
        return cb->OnEventNotify(1, 0, task.get());
    }
    // Serves the thread until `n` jobs ended.
    bool Jobs(int n)
    {
        for (int i = 0; i < 1200 && quits < n; ++i)
            plat::pumpMessages(50);
        return quits == n;
    }
    std::string Document() const { return (dir / "Faxes" / "Fax_2013Y-04M-05D_06h_07m_08s.pdf").string(); }
};

TEST_F(FaxEvents, NetworkFaxThenRegistration)
{
    EXPECT_EQ(Event(NetworkRecord("192.0.2.9"), {0x06, 0, 0, 0, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"profile 192.0.2.9", "register 192.0.2.9 0"}));
    ASSERT_TRUE(Jobs(1));
    EXPECT_EQ(reports, std::vector<std::string>{Document() + " "});
    std::ifstream calls(dir / "calls.txt");
    const std::string all((std::istreambuf_iterator<char>(calls)), {});
    EXPECT_NE(all.find("GetJobInfomation 0 0  192.0.2.9"), std::string::npos) << all;

    g_calls.clear();
    EXPECT_EQ(Event(NetworkRecord("192.0.2.9"), {0x01, 0, 0, 0, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(g_calls, std::vector<std::string>{"profile 192.0.2.9"}) << "settings only";
}

TEST_F(FaxEvents, UsbForwardingStates)
{
    const auto record = UsbRecord(L"MFG:Calder;MDL:MFC-9;", L"USB001", 0x04F90321);
    EXPECT_EQ(Event(record, {0x1B, 0xF3, 0, 0, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"profile USB001", "status USB001 1"}));
    EXPECT_EQ(Tray::made, 0);

    g_calls.clear();
    EXPECT_EQ(Event(record, {0x1B, 0xF3, 0, 1, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(Event(record, {0x1B, 0xF3, 0, 1, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"profile USB001", "status USB001 0", "profile USB001",
                                                 "status USB001 0"}));
    EXPECT_EQ(Tray::made, 1) << "one tray window for the run";
    EXPECT_EQ(Tray::shown, (std::vector<std::wstring>{fax2pc::kConflictText, fax2pc::kConflictText}));

    g_calls.clear();
    EXPECT_EQ(Event(record, {0x1B, 0xF3, 0, 2, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(g_calls, std::vector<std::string>{"profile USB001"});
    EXPECT_EQ(quits, 0) << "no job";
}

TEST_F(FaxEvents, UsbFaxJobWithItsModelAndMaker)
{
    EXPECT_EQ(Event(UsbRecord(L"MFG:Calder;CMD:PJL;MDL:MFC-9;", L"USB001", 0x04F90321),
                    {0x1B, 0xF3, 1, 0, 0, 0, 0, 0}),
              S_OK);
    ASSERT_TRUE(Jobs(1));
    EXPECT_EQ(reports, std::vector<std::string>{Document() + " Calder"});
    std::ifstream calls(dir / "calls.txt");
    const std::string all((std::istreambuf_iterator<char>(calls)), {});
    EXPECT_NE(all.find("GetJobInfomation 801 1273 MFC-9 (null)"), std::string::npos) << all;

    // No maker in the id: the suite's own, for the report's server (in the next run).
    s2pc::ResetRunForTest();
    EXPECT_EQ(Event(UsbRecord(L"CMD:PJL;MDL:MFC-9;", L"USB001", 0x04F90321), {0x1B, 0xF3, 1, 0, 0, 0, 0, 0}), S_OK);
    ASSERT_TRUE(Jobs(2));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find(" CALDER"), std::string::npos) << reports[1];
}

// A fax job in a run whose job goes on would end with that job's run: it waits for the next run, as
// the user is told once; once the run ends, every fax waits. The registration is served all the same.
TEST_F(FaxEvents, FaxJobsWaitForTheNextRunOnceTheRunHasAJob)
{
    int told = 0;
    CTavTaskNotifyCallback::SetWaitNotice([&] { ++told; });
    const auto usb = UsbRecord(L"MDL:MFC-9;", L"USB001", 0x04F90321);
    const std::vector<BYTE> usbFax = {0x1B, 0xF3, 1, 0, 0, 0, 0, 0}, networkFax = {0x02, 0, 0, 0, 0, 0, 0, 0};
    g_bScanEngineEntered = 1;
    EXPECT_EQ(Event(NetworkRecord("192.0.2.9"), networkFax), RPC_E_SERVERCALL_RETRYLATER);
    EXPECT_EQ(Event(usb, usbFax), RPC_E_SERVERCALL_RETRYLATER);
    EXPECT_EQ(Event(NetworkRecord("192.0.2.9"), {0x04, 0, 0, 0, 0, 0, 0, 0}), S_OK) << "registration goes on";
    EXPECT_EQ(told, 1) << "the user hears once that a request waits";

    // A fax job of the run's own: a second one waits for it.
    g_bScanEngineEntered = 0;
    s2pc::ResetRunForTest();
    EXPECT_EQ(Event(usb, usbFax), S_OK);
    EXPECT_EQ(Event(NetworkRecord("192.0.2.9"), networkFax), RPC_E_SERVERCALL_RETRYLATER);
    ASSERT_TRUE(Jobs(1));
    EXPECT_EQ(reports.size(), 1u);
    s2pc::MarkRunEnding();
    EXPECT_EQ(Event(usb, usbFax), CO_E_SERVER_STOPPING);
    EXPECT_EQ(Event(NetworkRecord("192.0.2.9"), networkFax), CO_E_SERVER_STOPPING);
    for (int i = 0; i < 10; ++i)
        plat::pumpMessages(20);
    EXPECT_EQ(reports.size(), 1u) << "no second job";
}

TEST_F(FaxEvents, SettingsThatDoNotLoadEndTheEvent)
{
    g_settings = "";
    EXPECT_EQ(Event(NetworkRecord("192.0.2.9"), {0x06, 0, 0, 0, 0, 0, 0, 0}), E_FAIL);
    g_settings = "<pcfaxsettings>";
    EXPECT_EQ(Event(UsbRecord(L"MDL:M;", L"USB001", 1), {0x1B, 0xF3, 1, 0, 0, 0, 0, 0}), E_FAIL);
    EXPECT_EQ(quits, 0);
}

} // namespace

namespace {

// The program's own conflict window: each message served for its 10 seconds on the process's clock.
TEST_F(FaxEvents, ConflictOnTheProgramsIcon)
{
    faxtest::OffscreenApp app;
    fax2pc::SetConflictTrayFactory({});
    qvrtest::ScopedFakeClock clock;
    const auto record = UsbRecord(L"MDL:MFC-9;", L"USB001", 1);
    EXPECT_EQ(Event(record, {0x1B, 0xF3, 0, 1, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(Event(record, {0x1B, 0xF3, 0, 1, 0, 0, 0, 0}), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"profile USB001", "status USB001 0", "profile USB001",
                                                 "status USB001 0"}));
    EXPECT_GE(faxtest::SleptMs(*clock), 20000u) << "each balloon's time was served";
}

} // namespace
