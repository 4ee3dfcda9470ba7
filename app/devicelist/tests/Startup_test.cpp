// The device list's first fill, the device information documents, screen-print tasks and the
// installer's clean-up of other configurations.
#include "qvrtest/cupslab.h"

#include "FreshList.h"
#include "SourcesFixture.h"
#include "UIConfigMgr.h"
#include "devicelist/DeviceList.h"
#include "plat/xml.h"
#include "tavserver/TavServerStandIn.h"
#include <cups/cups.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// A fresh list whose device information documents are collected.
struct Fresh : FreshList {
    Fresh()
    {
        DeviceList::SetDeviceInfoSink([this](const std::wstring& doc, const std::wstring& root,
                                             const std::vector<std::wstring>& types) {
            std::lock_guard<std::mutex> l(lock);
            EXPECT_EQ(root, L"QVRInfo");
            EXPECT_EQ(types.size(), 3u);
            documents.push_back(doc);
        });
    }
    ~Fresh()
    {
        DeviceList::DeleteInstance(); // its workers end before the sink goes
        DeviceList::SetDeviceInfoSink({});
    }
    std::vector<std::wstring> handed()
    {
        std::lock_guard<std::mutex> l(lock);
        return documents;
    }
    std::mutex lock;
    std::vector<std::wstring> documents;
};

void save(const std::vector<PrinterInfo>& list)
{
    std::wstring text = DeviceList::CreateInstance()->BuildDeviceListXml(list, {});
    UIConfigMgr::Instance()->SetConfigDataEx(1, L"UI", L"devicelist", text);
}

const char* kDocumentPath = "<path name=\"/QVR/QVR.XML\" file=\"QVR.XML\" type=\"text/xml\"/>";

} // namespace

TEST(Startup, AnsweringDevicesFetchedOnceAndAllStartInactive)
{
    Fresh fresh;
    qvrtest::CupsLab lab(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd"); // an empty spooler of the test's own
    ASSERT_TRUE(lab.started()) << lab.log();
    sources::NetAnswers a;
    a.http = kDocumentPath;
    std::vector<std::unique_ptr<sources::NetDevice>> devices;
    std::vector<PrinterInfo> saved;
    for (int i = 0; i < 3; ++i) {
        a.files["QVR.XML"] =
            "<root><QVRInfo><Name type=\"STRING\">D" + std::to_string(i) + "</Name></QVRInfo></root>";
        devices.push_back(std::make_unique<sources::NetDevice>(a));
        PrinterInfo p = devices.back()->entry();
        p.status = 2;
        p.isqvrsupported = 1;
        saved.push_back(p);
    }
    PrinterInfo silentOne = saved[0];
    silentOne.ipaddress = L"127.0.0.1";
    silentOne.status = 5; // saved as not answering: not fetched
    saved.push_back(silentOne);
    save(saved);

    DeviceList* list = DeviceList::CreateInstance();
    ASSERT_TRUE(list->AddInitialPrintersToDeviceList());
    list->WaitForDeviceInfoThreads();
    for (auto& d : devices)
        EXPECT_EQ(d->device().records().httpTo("/QVR/QVR.XML").size(), 1u);
    EXPECT_EQ(fresh.handed().size(), 3u);
    std::vector<PrinterInfo> active, inactive;
    list->GetActiveDeviceList(active);
    list->GetInactiveDeviceList(inactive);
    EXPECT_TRUE(active.empty());
    ASSERT_EQ(inactive.size(), 4u);
    for (const PrinterInfo& p : inactive) {
        EXPECT_EQ(p.status, 5u);
        EXPECT_GT(p.uniqueid, 0);
    }
    const int counter = list->GetIdCounter();

    // A second call fetches nothing and numbers nothing.
    ASSERT_TRUE(list->AddInitialPrintersToDeviceList());
    list->WaitForDeviceInfoThreads();
    for (auto& d : devices)
        EXPECT_EQ(d->device().records().httpTo("/QVR/QVR.XML").size(), 1u);
    EXPECT_EQ(list->GetIdCounter(), counter);
}

TEST(Startup, TrimAfterRootEnd)
{
    struct Case {
        std::wstring in;
        bool result;
        std::wstring out;
    } cases[] = {
        {L"", false, L""},
        {L"<root><a/></root>garbage</root>", true, L"<root><a/></root>"},
        {L"<root>no end", true, L""},
        {L"</root>at the start", true, L""},
    };
    for (Case& c : cases) {
        std::wstring text = c.in;
        EXPECT_EQ(DeviceList::TrimAfterRootEnd(text), c.result);
        EXPECT_EQ(text, c.out);
    }
}

TEST(Startup, UsbDocumentCutAndOneScreenPrintTaskThatLeavesWithItsDevice)
{
    Fresh fresh;
    qvrtest::CupsLab lab(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd");
    ASSERT_TRUE(lab.started()) << lab.log();
    TavServerStandIn::Installed tav;
    sources::UsbDevices usb;
    std::ofstream(qvrtest::currentHome().tmp() / "usbdoc.xml")
        << "<root><QVRInfo/></root>\r\ntrailing</root>";
    usb.add("<usb vendor=\"0x1A2B\" product=\"0x3C4D\" serial=\"S1\" deviceid=\"MFG:Calder;MDL:QL-1;EXT;\">"
            "<document selector=\"0xF5\" file=\"usbdoc.xml\"/></usb>");
    PrinterInfo p;
    p.isusb = 1;
    p.portname = L"USB001";
    p.vendorid = 0x1A2B;
    p.productid = 0x3C4D;
    p.status = 2;
    p.isqvrsupported = 1;
    p.extdevid = L"QVR;SCR;APO";
    DeviceList* list = DeviceList::CreateInstance();
    list->GetDeviceInfoXml(p);
    ASSERT_EQ(fresh.handed().size(), 1u);
    EXPECT_EQ(fresh.handed()[0], L"<root><QVRInfo/></root>");
    list->SetActiveDeviceList({p});
    list->UpdateInitialDevicesScrPrnt();
    std::vector<PrinterInfo> active;
    list->GetActiveDeviceList(active);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].scrprt_taskid, 1);
    EXPECT_EQ(active[0].caps.scrprt, 1u);
    EXPECT_EQ(active[0].caps.apo, 1u);
    auto tasks = tav.server().tasks();
    ASSERT_EQ(tasks.size(), 1u);
    const std::vector<BYTE>& monitor = tasks.begin()->second.monitor;
    ASSERT_EQ(monitor.size(), 1844u);
    EXPECT_EQ(monitor[1594], 1);
    EXPECT_EQ(monitor[1595], 3);
    list->UpdateInitialDevicesScrPrnt(); // the task is there: none more
    EXPECT_EQ(tav.server().tasks().size(), 1u);
    // The device leaves the list with its task.
    list->DeletePrintersFromDeviceList({active[0].uniqueid});
    std::vector<PrinterInfo> left;
    list->GetActiveDeviceList(left);
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(tav.server().tasks().empty());
}

TEST(Startup, UpdateScriptConfigEditsTheNamedConfigurations)
{
    Fresh fresh;
    TavServerStandIn::Installed tav;
    const fs::path root = qvrtest::currentHome().root() / "profiles";
    const std::string config = "<QVRConfig><section id=\"UI\"><devicelist>"
                               "<printerinfo scrprt_taskid=\"7\"/><printerinfo "
                               "scrprt_taskid=\"0\"/><printerinfo scrprt_taskid=\"-1\"/>"
                               "<printerinfo scrprt_taskid=\"x9\"/></devicelist></section>"
                               "<section id=\"ScriptUpdater\"><scriptfolder name=\"s1\"/><scriptfolder "
                               "name=\"\"/></section></QVRConfig>";
    for (const char* f : {"a", "b", "linked"})
        fs::create_directories(root / f);
    std::ofstream(root / "a/Config.xml") << config;
    std::ofstream(root / "b/Config.xml") << config;
    std::ofstream(root / "elsewhere.xml") << config;
    fs::create_symlink(root / "elsewhere.xml", root / "linked/Config.xml");
    const std::wstring folders =
        plat::fromUtf8((root / "a").string() + "||" + (root / "b").string() + "|" +
                       (root / "missing").string() + "|" + (root / "linked").string());
    ASSERT_TRUE(DeviceList::CreateInstance()->UpdateScriptConfig(false, folders, false));
    EXPECT_EQ(tav.server().deleted(), (std::vector<ULONG>{7, 7}));
    for (const char* f : {"a", "b"}) {
        plat::xml::ParseResult r = plat::xml::parseFile(root / f / "Config.xml");
        ASSERT_TRUE(r);
        std::vector<std::string> ids;
        for (xmlNode* n : plat::xml::selectAll(r.doc.get(), "//printerinfo"))
            ids.push_back(plat::xml::attributeOr(n, "scrprt_taskid"));
        EXPECT_EQ(ids, (std::vector<std::string>{"-1", "0", "-1", "x9"}));
        EXPECT_EQ(plat::xml::attributeOr(plat::xml::selectSingle(r.doc.get(), "//scriptfolder"), "name"), "");
    }
    // A Config.xml reached through a link is not edited.
    std::ifstream in(root / "elsewhere.xml");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), config);

    // Skipped, or with the tasks kept: no deletions.
    EXPECT_TRUE(DeviceList::CreateInstance()->UpdateScriptConfig(true, folders, false));
    EXPECT_EQ(tav.server().deleted().size(), 2u);
}
