// The network device classes against a simulated device: SNMP from devsim's responder, HTTP from
// its web server.
#include "alertcore/JobTable.h"
#include "alertcore/NWAlDeviceIO2.h"
#include "alertcore/QVRDeviceFileMgr.h"
#include "alertcore/SMXMLHelper.h"

#include "DeviceTestSupport.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/localaddresses.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <OEMFramework/COEMManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

using namespace Alert;

namespace {

namespace fs = std::filesystem;

using alerttest::kGif;
using alerttest::readFile;
using alerttest::storeCommunity;

class AlertDeviceQueries : public ::testing::Test {
protected:
    // A device with the given community, picture name and sm.xml answer.
    void start(const std::string& community, const std::string& picture, const std::string& smAnswer)
    {
        fs::path dir = qvrtest::currentHome().tmp() / "device";
        fs::create_directories(dir);
        std::ofstream(dir / "abc.gif", std::ios::binary) << kGif;
        std::ofstream(dir / "bad.gif", std::ios::binary) << "not a picture";
        std::string xml = "<device model=\"QVR T100\"><http>"
                          "<path name=\"/images/abc.gif\"><answer status=\"200\" file=\"abc.gif\"/></path>"
                          "<path name=\"/images/bad.gif\"><answer status=\"200\" file=\"bad.gif\"/></path>"
                          "<path name=\"/Glintpad/sm.xml\">" +
                          smAnswer +
                          "</path></http>"
                          "<snmp community=\"" +
                          community +
                          "\">"
                          "<status>04 00 00 00 32 00 00 00</status>"
                          "<value oid=\"1.3.6.1.4.1.236.11.5.11.64.1.2.1.9.1\" type=\"string\" value=\"" +
                          picture +
                          "\"/>"
                          "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"Device B\"/>"
                          "</snmp></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.snmpResponder = true;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, dir), o);
        device->start();
    }
    DEV_INFO record() const
    {
        DEV_INFO d;
        d.ipAddress = plat::fromUtf8(address.ip());
        d.modelName = L"QVR T100";
        d.readCommunity = L"never-used";
        return d;
    }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
};

} // namespace

TEST_F(AlertDeviceQueries, CommunityIsTheStoredOneOrPublic)
{
    start("secret", "abc.gif", "<answer status=\"200\" body=\"&lt;sm/&gt;\"/>");
    NWAlDeviceIO2 io;
    io.Initialize(record());
    std::wstring name;
    EXPECT_EQ(io.GetFullModelName(name), E_FAIL);
    storeCommunity(L"secret");
    io.Initialize(record());
    EXPECT_EQ(io.GetFullModelName(name), 0);
    EXPECT_EQ(name, L"Device B");
    unsigned char status[8] = {};
    ASSERT_EQ(io.GetStatus(status), 0);
    EXPECT_EQ(status[0], 0x04);
    EXPECT_EQ(status[4], 0x32);
}

TEST_F(AlertDeviceQueries, EmptyDescriptionIsAskedAgain)
{
    start("public", "abc.gif", "<answer status=\"404\"/>");
    devsim::SnmpValue empty;
    empty.type = "string";
    devsim::SnmpValue named = empty;
    named.value = "Device A";
    device->snmpResponder()->script("1.3.6.1.2.1.25.3.2.1.3.1", {empty, named});
    NWAlDeviceIO2 io;
    io.Initialize(record());
    std::wstring name = L"old";
    EXPECT_EQ(io.GetFullModelName(name), 0);
    EXPECT_EQ(name, L"Device A");
}

TEST_F(AlertDeviceQueries, PictureIsFetchedByItsQuotedNameAndChecked)
{
    start("public", "&quot;abc.gif&quot;", "<answer status=\"404\"/>");
    QVRDeviceFileMgr files;
    files.Initialize(record());
    std::wstring path = files.GetDeviceImageFile();
    EXPECT_EQ(path, QVRDeviceFileMgr::Folder(L"IMG_DB") + plat::fromUtf8(address.ip()) + L".gif");
    EXPECT_EQ(readFile(plat::toUtf8(path)), kGif);
    EXPECT_EQ(device->records().httpTo("/images/abc.gif").size(), 1u);
    // Cached now: the device is not asked again.
    EXPECT_EQ(files.GetDeviceImageFile(), path);
    EXPECT_EQ(device->records().httpTo("/images/abc.gif").size(), 1u);
}

TEST_F(AlertDeviceQueries, NonPictureIsRefusedAndNotCached)
{
    start("public", "bad.gif", "<answer status=\"404\"/>");
    NWAlDeviceIO2 io;
    io.Initialize(record());
    fs::path out = qvrtest::currentHome().tmp() / "p.gif";
    EXPECT_EQ(io.GetPrinterImage2(plat::fromUtf8(out.string())), E_FAIL);
    QVRDeviceFileMgr files;
    files.Initialize(record());
    EXPECT_EQ(files.GetDeviceImageFile(), QVRDeviceFileMgr::Folder(L"IMG_DB"));
    EXPECT_FALSE(fs::exists(
        plat::toUtf8(QVRDeviceFileMgr::Folder(L"IMG_DB") + plat::fromUtf8(address.ip()) + L".gif")));
}

// A device answering its picture or its status document with an error page leaves the file kept
// before as it was: the cached picture still serves.
TEST_F(AlertDeviceQueries, AnErrorPageNeverReplacesAKeptFile)
{
    start("public", "gone.gif", "<answer status=\"500\" body=\"server error\"/>");
    NWAlDeviceIO2 io;
    io.Initialize(record());
    const fs::path picture = qvrtest::currentHome().tmp() / "kept.gif";
    std::ofstream(picture, std::ios::binary) << kGif;
    EXPECT_EQ(io.GetPrinterImage2(plat::fromUtf8(picture.string())), 0);
    EXPECT_EQ(readFile(picture.string()), kGif);
    EXPECT_EQ(device->records().httpTo("/images/gone.gif").size(), 1u);
    const fs::path sm = qvrtest::currentHome().tmp() / "kept.xml";
    std::ofstream(sm) << "<sm kept=\"1\"/>";
    EXPECT_EQ(io.GetXML(L"/Glintpad/sm.xml", plat::fromUtf8(sm.string())), E_FAIL);
    EXPECT_EQ(readFile(sm.string()), "<sm kept=\"1\"/>");
    for (const auto& e : fs::directory_iterator(sm.parent_path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(!name.starts_with("kept.") || name == "kept.gif" || name == "kept.xml")
            << "nothing of the transfers is left beside them: " << name;
    }
}

TEST_F(AlertDeviceQueries, StatusDocumentIsCachedUnderItsExactName)
{
    start("public", "abc.gif", "<answer status=\"200\" body=\"&lt;sm/&gt;\"/>");
    fs::path sm = plat::toUtf8(QVRDeviceFileMgr::Folder(L"SM"));
    fs::create_directories(sm);
    // Another device whose address begins with this one's.
    std::ofstream(sm / (address.ip() + "0.xml")) << "<other/>";
    QVRDeviceFileMgr files;
    files.Initialize(record());
    std::wstring path = files.GetDeviceSMFile();
    EXPECT_EQ(path, plat::fromUtf8((sm / (address.ip() + ".xml")).string()));
    EXPECT_EQ(readFile(plat::toUtf8(path)), "<sm/>");
    EXPECT_EQ(files.GetDeviceSMFile(), path);
    EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), 1u);

    // An IPv6 address names its file with "_" for ":"; a cached one is answered without a fetch.
    std::ofstream(sm / "fe80__1.xml") << "<sm6/>";
    DEV_INFO six = record();
    six.ipAddress = L"fe80::1";
    QVRDeviceFileMgr v6;
    v6.Initialize(six);
    EXPECT_EQ(v6.FileName(), L"fe80__1");
    EXPECT_EQ(v6.GetDeviceSMFile(), plat::fromUtf8((sm / "fe80__1.xml").string()));
}

TEST_F(AlertDeviceQueries, FailedStatusDocumentFetchLeavesNoFile)
{
    start("public", "abc.gif", "<answer status=\"404\" body=\"missing\"/>");
    std::wstring folder = QVRDeviceFileMgr::Folder(L"SM");
    QVRDeviceFileMgr files;
    files.Initialize(record());
    EXPECT_EQ(files.GetDeviceSMFile(), folder);
    EXPECT_FALSE(fs::exists(plat::toUtf8(folder + plat::fromUtf8(address.ip()) + L".xml")));

    qvrtest::LoopbackAddress silent;
    DEV_INFO none = record();
    none.ipAddress = plat::fromUtf8(silent.ip());
    QVRDeviceFileMgr unreachable;
    unreachable.Initialize(none);
    EXPECT_EQ(unreachable.GetDeviceSMFile(), folder);
    EXPECT_FALSE(fs::exists(plat::toUtf8(folder + none.ipAddress + L".xml")));
}

TEST_F(AlertDeviceQueries, JobTableKeepsThisComputersJobs)
{
    plat::setLocalAddressesTestHook([] { return std::vector<std::string>{"192.0.2.70", "192.0.2.71"}; });
    const std::string host = "192.0.2.70";
    auto hexOf = [](const std::string& bytes) {
        static const char* digits = "0123456789ABCDEF";
        std::string hex;
        for (unsigned char c : bytes) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    };
    std::string other = "192.0.2.7" + std::string(6, '\0') + "00000000090005";
    std::string mine = host + std::string(15 - host.size(), '\0') + "00000000420001";
    // A job from this computer's second address is as much its own.
    std::string second = "192.0.2.71" + std::string(5, '\0') + "00000000430001";
    start("public", "abc.gif", "<answer status=\"404\"/>");
    devsim::SnmpValue table;
    table.type = "hex";
    table.value = hexOf(other + mine + second);
    device->snmpResponder()->script(plat::toUtf8(NWAlDeviceIO2::kJobTableOid), {table});
    NWAlDeviceIO2 io;
    io.Initialize(record());
    std::vector<_tabJOB> jobs;
    ASSERT_EQ(io.GetJobTable(jobs), 0);
    const int empty = io.isPrinterJobTableEmpty();
    plat::setLocalAddressesTestHook({});
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].jobId, 42u);
    EXPECT_EQ(jobs[1].jobId, 43u);
    EXPECT_EQ(empty, 0);
}

// The alert program's reader drops a kept document of another model, or an empty one, for the
// device's own, and keeps no fetched document that decodes the device's state neither.
TEST_F(AlertDeviceQueries, AStatusDocumentThatDecodesNothingIsFetchedAgain)
{
    const std::string own =
        "<StatusMonitorInfo><Status><Ready STRING=\"Ready\"><Status>[00][00][00][00][00][00][00][00]</Status>"
        "</Ready><CoverOpen STRING=\"Front cover open\"><Status>[04][2C][00][00][00][00][00][00]</Status>"
        "</CoverOpen></Status></StatusMonitorInfo>";
    const std::string other =
        "<StatusMonitorInfo><Status><Ready STRING=\"Ready\"><Status>[00][00][00][00][00][00][00][00]</Status>"
        "</Ready></Status></StatusMonitorInfo>";
    const unsigned char coverOpen[8] = {0x04, 0x2C, 0, 0, 0, 0, 0, 0};
    std::mutex lock;
    std::string served = own;
    device = std::make_unique<devsim::Device>(devsim::parseDescription("<device model=\"QVR T100\"/>", {}),
                                              devsim::Options::at(address.ip()));
    device->setHttpHook([&](const devsim::HttpRecord& r, int& status, std::string& body, std::string& type) {
        std::lock_guard<std::mutex> l(lock);
        status = 200;
        body = r.target == "/Glintpad/sm.xml" ? served : std::string();
        type = "text/xml";
        return true;
    });
    device->start();
    const fs::path kept = fs::path(plat::toUtf8(QVRDeviceFileMgr::Folder(L"SM"))) / "QVR T100.xml";
    fs::create_directories(kept.parent_path());
    for (const std::string& old : {other, std::string("<StatusMonitorInfo><Status/></StatusMonitorInfo>")}) {
        SCOPED_TRACE(old);
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << old;
        Alert::SMXMLHelper helper;
        ASSERT_EQ(helper.Initialize(record()), 1);
        std::wstring text;
        EXPECT_EQ(helper.GetStatusString(coverOpen, text), 1);
        EXPECT_EQ(text, L"Front cover open");
        EXPECT_EQ(readFile(kept.string()), own);
    }
    EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), 2u);
    fs::remove(kept);
    {
        std::lock_guard<std::mutex> l(lock);
        served = other;
    }
    Alert::SMXMLHelper helper;
    ASSERT_EQ(helper.Initialize(record()), 1);
    std::wstring text;
    EXPECT_EQ(helper.GetStatusString(coverOpen, text), 1);
    EXPECT_EQ(text, L"Unknown Error");
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), 3u);
}
