// Handing a scan job to a processor, and the network events' early refusals.
#include "FakeEngine.h"
#include "ModuleLock.h"
#include "ProcessorFixtures.h"
#include "qvrtest/pumpuntil.h"
#include "ScanEvents.h"
#include "TavTaskNotifyCallback.h"

#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <PCScanConfig/IWexConfig_CALDER.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ScanEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        fakeengine::script().reset();
        g_bScanEngineEntered = 0;
        s2pc::ResetRunForTest();
        CS2PCScanProcessor::SetQuitForTest([](int) {});
        // The network record's address field, at offset 56.
        std::memcpy(record + 56, "127.0.0.1", 9);
    }
    void TearDown() override
    {
        s2pcscan::UninstallScanEvents();
        CS2PCScanProcessor::SetQuitForTest(nullptr);
        CTavTaskNotifyCallback::SetWaitNotice({});
        g_bScanEngineEntered = 0;
        s2pc::ResetRunForTest();
    }
    plat::com::ClassRegistrar<fakeengine::Engine> registrar{CLSID_CZeloImageProcessor_CALDER};
    BYTE record[1024] = {};
};

} // namespace

TEST_F(ScanEvents, AJobTakesTheRunsSlotAndARefusedProfileGivesItBack)
{
    tagS2PC_ConnectionInfo info{};
    std::string bad = "<pcscansettings><profiles><profile name=\"DEFAULT\"/></profiles></pcscansettings>";
    EXPECT_EQ(s2pcscan::HandScanJob(bad, 0, info, false), E_FAIL);
    EXPECT_EQ(g_bScanEngineEntered, 0) << "a refused profile leaves the run free to end or take a job";

    std::string good = s2pctest::ProfileText(
        {.saveTo = (qvrtest::currentHome().root() / "Scans").string(), .scanMethod = "Light Pixop"});
    EXPECT_EQ(s2pcscan::HandScanJob(good, 0, info, false), S_OK);
    EXPECT_EQ(g_bScanEngineEntered, 1);

    // A second scan start of the run is refused before anything is asked (the settings are not XML
    // here either, which ends the event first).
    const BYTE start[8] = {0x02};
    EXPECT_EQ(s2pcscan::OnNetworkScanEvent(record, sizeof record, start), E_FAIL);
    EXPECT_TRUE(s2pc::JobStarted());
}

TEST_F(ScanEvents, SettingsThatAreNoXmlEndTheEvent)
{
    const BYTE none[8] = {0x00};
    EXPECT_EQ(s2pcscan::OnNetworkScanEvent(record, sizeof record, none), E_FAIL);
    EXPECT_EQ(g_bScanEngineEntered, 0);
}

namespace {

// The configuration server for the USB road: the settings it hands out and the registrations asked.
struct WexScript {
    std::string settings;
    std::vector<std::wstring> registrations;
};

WexScript& wexScript()
{
    static WexScript s;
    return s;
}

class FakeWex final : public plat::com::ComObject<IWexConfig_CALDER> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT GetNetUserInfo(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetScanProfileList(BSTR* out, const BSTR&, int) override
    {
        *out = BSTR(plat::fromUtf8(wexScript().settings));
        return S_OK;
    }
    HRESULT SetFaxEnableStatus(const BSTR&, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetFaxProfile(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetFaxAgentInfo(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT HandleScan2pcUserRegistration(const BSTR& port, INTERFACE_TYPE type) override
    {
        wexScript().registrations.push_back(port.str() + (type == INTERFACE_USB ? L"/usb" : L"/nw"));
        return S_OK;
    }
    HRESULT ChangePollingIntervalScan2PC(const BSTR&, INTERFACE_TYPE, int) override { return S_OK; }
    HRESULT HandleScan2pcTaskErrorNotification(const BSTR&, INTERFACE_TYPE, unsigned int, const BSTR&) override
    {
        return S_OK;
    }
};

// A USB print record: its type, the device id at 40 and the port name at 552, both UTF-16LE.
std::vector<BYTE> UsbRecord(const std::wstring& deviceId, const std::wstring& port)
{
    std::vector<BYTE> r(1200, 0);
    const std::uint32_t type = 0x20001;
    std::memcpy(r.data() + 4, &type, 4);
    const std::string id = plat::toUtf16LeBytes(deviceId), p = plat::toUtf16LeBytes(port);
    std::memcpy(r.data() + 40, id.data(), id.size());
    std::memcpy(r.data() + 552, p.data(), p.size());
    return r;
}

} // namespace

TEST_F(ScanEvents, UsbEventsByTheirThirdByte)
{
    plat::com::ClassRegistrar<FakeWex> wex{CLSID_WexConfig};
    std::string settings =
        s2pctest::ProfileText({.saveTo = (qvrtest::currentHome().root() / "Scans").string(), .scanMethod = "Light Pixop"});
    settings.replace(settings.find("<applicationlist>"), 0, "<UIType Value=\"NoneLCD\"/>");
    const std::vector<BYTE> r = UsbRecord(L"MFG:Calder;MDL:Model 5;CMD:PJL;", L"USB001");
    struct Case {
        BYTE d2;
        bool onlyDefault;
        HRESULT result;
        int entered;
        std::vector<std::wstring> registrations;
    } cases[] = {
        {0, false, S_OK, 0, {}},
        {5, false, S_OK, 0, {}},
        {4, false, S_OK, 0, {L"USB001/usb"}},
        {1, true, E_FAIL, 0, {}}, // a lone DEFAULT profile does not load
        {1, false, S_OK, 1, {}},  // NoneLCD: the first profile, no choice asked of the device
    };
    for (const Case& c : cases) {
        g_bScanEngineEntered = 0;
        s2pc::ResetRunForTest();
        wexScript() = {c.onlyDefault ? "<pcscansettings><profiles><profile name=\"DEFAULT\"/></profiles></pcscansettings>"
                                     : settings,
                       {}};
        const BYTE data[8] = {0x1B, 0x9A, c.d2};
        EXPECT_EQ(s2pcscan::OnUsbScanEvent(r.data(), r.size(), data), c.result) << int(c.d2);
        EXPECT_EQ(g_bScanEngineEntered, c.entered) << int(c.d2);
        EXPECT_EQ(wexScript().registrations, c.registrations) << int(c.d2);
    }
    // A second start while the run's job goes on waits for the next run, as the user is told once;
    // once the run ends, it goes to the next run at once. The application list is sent all the same.
    int told = 0;
    CTavTaskNotifyCallback::SetWaitNotice([&] { ++told; });
    const BYTE again[8] = {0x1B, 0x9A, 3}, list[8] = {0x1B, 0x9A, 2};
    EXPECT_EQ(s2pcscan::OnUsbScanEvent(r.data(), r.size(), again), RPC_E_SERVERCALL_RETRYLATER);
    EXPECT_EQ(s2pcscan::OnUsbScanEvent(r.data(), r.size(), again), RPC_E_SERVERCALL_RETRYLATER);
    EXPECT_EQ(told, 1);
    s2pc::MarkRunEnding();
    EXPECT_EQ(s2pcscan::OnUsbScanEvent(r.data(), r.size(), again), CO_E_SERVER_STOPPING);
    EXPECT_EQ(s2pcscan::OnUsbScanEvent(r.data(), r.size(), list), S_OK);
    EXPECT_EQ(told, 1);
}
