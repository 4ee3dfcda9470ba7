// The device exchanges against devsim and a configuration class of the test's own.
#include "DeviceExchanges.h"

#include <PCScanConfig/IWexConfig_CALDER.h>
#include <devsim/device.h>
#include <devsim/scan2pc.h>
#include <qvrtest/fakeclock.h>
#include <qvrtest/loopback.h>

#include <gtest/gtest.h>

using namespace s2pcdevice;

namespace {

const char* kDescription = R"(<device model="QVR M300">
  <http>
    <path name="/QVR/CAP.XML" body="&lt;root&gt;cap&lt;/root&gt;" type="text/xml"/>
    <path name="/twice"><answer status="200" body="not Implemented"/><answer status="200" body="not Implemented"/>
      <answer status="200" body="&lt;root&gt;&lt;S2PC_Select/&gt;&lt;/root&gt;"/></path>
    <path name="/always"><answer status="200" body="device says not Implemented yet"/></path>
  </http>
</device>)";

struct Exchanges : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    devsim::Device dev{devsim::parseDescription(kDescription, "."), devsim::Options::at(addr.ip())};
};

TEST_F(Exchanges, CapabilityAndApplicationList)
{
    auto s2pc = devsim::Scan2Pc::attach(dev, {"/QVR/ScanFaxToPC.cgi", "/QVR/UserSelect.xml"});
    dev.start();
    EXPECT_EQ(GetCapabilityXML(addr.ip()), "<root>cap</root>");
    SendAppList("<root><S2PC_AppList/></root>", addr.ip(), "/QVR/ScanFaxToPC.cgi");
    EXPECT_EQ(s2pc->appList(), "<root><S2PC_AppList/></root>");
}

TEST_F(Exchanges, MissingCapabilityIsEmpty)
{
    devsim::Device bare(devsim::parseDescription("<device model=\"X\"><http/></device>", "."),
                        devsim::Options::at(addr.ip()));
    bare.start();
    EXPECT_EQ(GetCapabilityXML(addr.ip()), "");
    EXPECT_EQ(bare.records().http().back().status, 404);
}

TEST_F(Exchanges, SelectionRetries)
{
    dev.start();
    qvrtest::ScopedFakeClock clock;
    std::string selection = "kept";
    EXPECT_EQ(RequestUserSelection(addr.ip(), "/twice", selection), S_OK);
    EXPECT_EQ(selection, "<root><S2PC_Select/></root>");
    EXPECT_EQ(dev.records().httpTo("/twice").size(), 3u);
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{500, 500}));

    selection = "kept";
    EXPECT_EQ(RequestUserSelection(addr.ip(), "/always", selection), E_FAIL);
    EXPECT_EQ(selection, "kept");
    EXPECT_EQ(dev.records().httpTo("/always").size(), 7u);
    EXPECT_EQ(clock->sleeps().size(), 2u + 6u);

    EXPECT_EQ(RequestUserSelection(addr.ip(), "/missing", selection), S_OK);
    EXPECT_EQ(selection, "") << "a failed exchange hands on an empty reply";
}

// A configuration class answering every device with one document.
class FakeWexConfig : public plat::com::ComObject<IWexConfig_CALDER> {
public:
    static inline std::wstring document;
    static inline std::wstring askedFor;
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetNetUserInfo(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetScanProfileList(BSTR* out, const BSTR& device, int index) override
    {
        askedFor = device.str() + L"#" + std::to_wstring(index);
        *out = BSTR(document);
        return S_OK;
    }
    HRESULT SetFaxEnableStatus(const BSTR&, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetFaxProfile(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT GetFaxAgentInfo(BSTR*, const BSTR&) override { return E_NOTIMPL; }
    HRESULT HandleScan2pcUserRegistration(const BSTR&, INTERFACE_TYPE) override { return E_NOTIMPL; }
    HRESULT ChangePollingIntervalScan2PC(const BSTR&, INTERFACE_TYPE, int) override { return E_NOTIMPL; }
    HRESULT HandleScan2pcTaskErrorNotification(const BSTR&, INTERFACE_TYPE, unsigned int,
                                               const BSTR&) override
    {
        return E_NOTIMPL;
    }
};

TEST(ScanSettings, FromTheConfigurationServerAsUtf8)
{
    EXPECT_EQ(GetWexScanProfileUTF8("10.0.0.5"), "") << "no configuration class";
    plat::com::ClassRegistrar<FakeWexConfig> registrar(CLSID_WexConfig);
    FakeWexConfig::document = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><pcscansettings><profiles>"
                              L"<profile name=\"B\u00fcro\"/></profiles></pcscansettings>";
    EXPECT_EQ(GetWexScanProfileUTF8("10.0.0.5"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcscansettings><profiles>"
              "<profile name=\"B\xC3\xBCro\"/></profiles></pcscansettings>");
    EXPECT_EQ(FakeWexConfig::askedFor, L"10.0.0.5#-1");
}

} // namespace
