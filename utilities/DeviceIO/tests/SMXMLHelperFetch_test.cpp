// The status-monitor document fetched from the device when it is missing: over HTTP from devsim's
// "/Glintpad/sm.xml", over USB in chunks; a short copy fetched again, a whole one used.
#include "DeviceIO/SMXMLHelper.h"

#include "NetworkDevice_fixture.h"
#include "UsbDevice_fixture.h"

#include "common/FileUtil.h"
#include "plat/text.h"

#include <fstream>
#include <mutex>

namespace {

namespace fs = std::filesystem;

fs::path smFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM";
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kDocument = "<StatusMonitorInfo><Status><Ready STRING=\"Ready\"><Status>[00][00][00][00]"
                              "[00][00][00][00]</Status></Ready></Status></StatusMonitorInfo>";

class SMXMLHelperNetwork : public devio_test::NetworkDevice {};
class SMXMLHelperUsb : public devio_test::UsbDevice {};

} // namespace

TEST_F(SMXMLHelperNetwork, FetchedOverHttpWhenMissingOrShort)
{
    std::ofstream(qvrtest::currentHome().tmp() / "sm.xml", std::ios::binary) << kDocument;
    start("", "<path name=\"/Glintpad/sm.xml\" file=\"../sm.xml\"/>");
    DEV_INFO info = record();
    info.modelName = L"QVR T100";
    SMXMLHelper helper;
    ASSERT_EQ(helper.Initialize(info), 1);
    EXPECT_EQ(readFile(smFolder() / "QVR T100.xml"), kDocument);
    const std::uint8_t status[8] = {};
    std::wstring text;
    EXPECT_EQ(helper.GetStatusString(status, text), 1);
    EXPECT_EQ(text, L"Ready");
    // A short copy, one that does not parse or one without entries is fetched again; a whole one is
    // used as it is.
    EXPECT_EQ(SMXMLHelper().Initialize(info), 1);
    EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), 1u);
    std::size_t fetches = 1;
    for (const std::string& broken : {std::string(29, ' '), std::string(30, ' '), std::string("<StatusMonitorInfo><Status>"),
                                      std::string("<StatusMonitorInfo><Status/></StatusMonitorInfo>")}) {
        std::ofstream(smFolder() / "QVR T100.xml", std::ios::binary | std::ios::trunc) << broken;
        EXPECT_EQ(SMXMLHelper().Initialize(info), 1);
        EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), ++fetches);
        EXPECT_EQ(readFile(smFolder() / "QVR T100.xml"), kDocument);
    }
    // Without model and printer names the document is named after auxText7.
    DEV_INFO unnamed = record();
    unnamed.modelName.clear();
    unnamed.printerName.clear();
    unnamed.auxText7 = L"MFG_T100";
    EXPECT_EQ(SMXMLHelper().Initialize(unnamed), 1);
    EXPECT_TRUE(fs::exists(smFolder() / "MFG_T100.xml"));
}

// The device's first answer is a page of its own, with 200; its later ones the document. A page
// that is not the status document, well-formed or not, is neither kept nor used, and the next
// Initialize fetches again.
TEST_F(SMXMLHelperNetwork, APageThatIsNotTheStatusDocumentIsNeitherKeptNorUsed)
{
    std::string errorPage = "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal "
                            "Server Error</h1><p>";
    while (errorPage.size() < 470)
        errorPage += "The server could not complete the request. ";
    errorPage += "</p></body></html>";
    const std::string pages[] = {
        "Service temporarily unavailable, try again later",
        errorPage,
        "<?xml version=\"1.0\"?><Status><Ready STRING=\"Ready\"/></Status>",
        "<StatusMonitorInfo><GeneralMSG/><PaperSizeTable/></StatusMonitorInfo>",
    };
    for (const std::string& first : pages) {
        SCOPED_TRACE(first.substr(0, 40));
        std::mutex lock;
        std::string page = first;
        device = std::make_unique<devsim::Device>(devsim::parseDescription("<device model=\"QVR T100\"/>", {}),
                                                  devsim::Options::at(address.ip()));
        device->setHttpHook([&](const devsim::HttpRecord& r, int& status, std::string& body, std::string& type) {
            std::lock_guard<std::mutex> l(lock);
            status = 200;
            body = r.target == "/Glintpad/sm.xml" ? page : std::string();
            type = "text/html";
            return true;
        });
        device->start();
        DEV_INFO info = record();
        info.modelName = L"QVR T100";
        EXPECT_EQ(SMXMLHelper().Initialize(info), 0);
        EXPECT_FALSE(fs::exists(smFolder() / "QVR T100.xml"));
        {
            std::lock_guard<std::mutex> l(lock);
            page = kDocument;
        }
        SMXMLHelper helper;
        ASSERT_EQ(helper.Initialize(info), 1);
        const std::uint8_t status[8] = {};
        std::wstring text;
        EXPECT_EQ(helper.GetStatusString(status, text), 1);
        EXPECT_EQ(text, L"Ready");
        EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), 2u);
        device.reset();
        std::error_code ec;
        fs::remove(smFolder() / "QVR T100.xml", ec);
    }
}

TEST_F(SMXMLHelperNetwork, AnErrorPageIsNoDocument)
{
    start("", "<path name=\"/Glintpad/sm.xml\"><answer status=\"404\" body=\"not found, not found, not "
              "found\"/></path>");
    DEV_INFO info = record();
    EXPECT_EQ(SMXMLHelper().Initialize(info), 0);
    EXPECT_FALSE(fs::exists(smFolder() / "QVR T100.xml"));
}

TEST_F(SMXMLHelperUsb, FetchedInChunks)
{
    devsim::Description d = description();
    d.usb.chunked[0x0D].bytes = kDocument;
    start(d);
    DEV_INFO info = record();
    info.modelName = L"QVR T100";
    SMXMLHelper helper;
    ASSERT_EQ(helper.Initialize(info), 1);
    EXPECT_EQ(readFile(smFolder() / "QVR T100.xml"), kDocument);
    // A device that refuses a chunk leaves no part of the document behind.
    device->refuseUsbVendorRequest(0x0D, 1);
    info.modelName = L"Other";
    EXPECT_EQ(SMXMLHelper().Initialize(info), 0);
    EXPECT_FALSE(fs::exists(smFolder() / "Other.xml"));
}

namespace {

// The device's own document: Ready and its open cover.
const std::string kOwnDocument =
    "<StatusMonitorInfo><Status><Ready STRING=\"Ready\"><Status>[00][00][00][00][00][00][00][00]</Status>"
    "</Ready><CoverOpen STRING=\"Front cover open\"><Status>[04][2C][00][00][00][00][00][00]</Status>"
    "</CoverOpen></Status></StatusMonitorInfo>";
// Another model's: of this device's states only Ready is in it.
const std::string kOtherModel =
    "<StatusMonitorInfo><Status><Ready STRING=\"Ready\"><Status>[00][00][00][00][00][00][00][00]</Status>"
    "</Ready><Jam STRING=\"Paper jam\"><Status>[04][10][00][00][00][00][00][00]</Status></Jam></Status>"
    "</StatusMonitorInfo>";
const std::uint8_t kCoverOpen[8] = {0x04, 0x2C, 0, 0, 0, 0, 0, 0};
const std::uint8_t kReady[8] = {};

} // namespace

// A kept document of another model, or an empty one, is dropped and the device's own fetched, which
// decodes its states; a fetched document that decodes the device's state neither is not kept, and
// a device that gives no document leaves the kept one alone.
TEST_F(SMXMLHelperNetwork, AKeptDocumentThatDecodesNothingIsFetchedAgain)
{
    std::mutex lock;
    std::string served = kOwnDocument;
    start("");
    device.reset();
    device = std::make_unique<devsim::Device>(devsim::parseDescription("<device model=\"QVR T100\"/>", {}),
                                              devsim::Options::at(address.ip()));
    device->setHttpHook([&](const devsim::HttpRecord& r, int& status, std::string& body, std::string& type) {
        std::lock_guard<std::mutex> l(lock);
        status = served.empty() ? 404 : 200;
        body = r.target == "/Glintpad/sm.xml" ? (served.empty() ? std::string("missing") : served) : std::string();
        type = "text/xml";
        return true;
    });
    device->start();
    const auto serve = [&](const std::string& page) {
        std::lock_guard<std::mutex> l(lock);
        served = page;
    };
    DEV_INFO info = record();
    const fs::path kept = smFolder() / "QVR T100.xml";
    fs::create_directories(smFolder());
    std::size_t fetches = 0;
    for (const std::string& old : {kOtherModel, std::string("<StatusMonitorInfo><Status/></StatusMonitorInfo>")}) {
        SCOPED_TRACE(old);
        serve(kOwnDocument);
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << old;
        SMXMLHelper helper;
        ASSERT_EQ(helper.Initialize(info), 1);
        std::wstring text;
        EXPECT_EQ(helper.GetStatusString(kCoverOpen, text), 1);
        EXPECT_EQ(text, L"Front cover open");
        EXPECT_EQ(readFile(kept), kOwnDocument);
        EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), ++fetches);
        // The next device of the model reads the kept document without a fetch.
        SMXMLHelper next;
        ASSERT_EQ(next.Initialize(info), 1);
        EXPECT_EQ(next.GetStatusString(kReady, text), 1);
        EXPECT_EQ(text, L"Ready");
        int kind = -1;
        EXPECT_EQ(next.GetStatusNode(kCoverOpen, text, &kind), 1);
        EXPECT_EQ(text, L"CoverOpen");
        EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), fetches);
    }

    // The device serves another model's document: fetched, it decodes the open cover neither and
    // goes, once.
    fs::remove(kept);
    serve(kOtherModel);
    SMXMLHelper helper;
    ASSERT_EQ(helper.Initialize(info), 1);
    std::wstring text;
    EXPECT_EQ(helper.GetStatusString(kCoverOpen, text), 1);
    EXPECT_EQ(text, L"Unknown Error");
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(helper.GetStatusString(kCoverOpen, text), 0);
    EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), ++fetches);

    // A kept document stays while the device gives none.
    std::ofstream(kept, std::ios::binary) << kOtherModel;
    serve("");
    SMXMLHelper offline;
    ASSERT_EQ(offline.Initialize(info), 1);
    EXPECT_EQ(offline.GetStatusString(kCoverOpen, text), 1);
    EXPECT_EQ(text, L"Unknown Error");
    EXPECT_EQ(readFile(kept), kOtherModel);
    EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), ++fetches);
    for (const auto& e : fs::directory_iterator(smFolder()))
        EXPECT_EQ(e.path().filename(), "QVR T100.xml") << "nothing of a fetch is left beside it";
}
