// The capability reader: the document's element rules, the extended identifier, the IEEE 1284
// tests, the per-model file, and the document fetched from the simulated device over HTTP and USB.
#include "devicelist/DeviceCapacity.h"

#include <gtest/gtest.h>

#include <OEMFramework/COEMManager.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "common/FileUtil.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "usb_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A capability document of the fixtures.
std::string fixture(const std::string& name)
{
    return readAll(fs::path(DEVICELIST_CAPS_FIXTURES) / (name + ".xml"));
}

PrinterInfo entry(bool usb, const wchar_t* deviceid = L"", const wchar_t* extdevid = L"")
{
    PrinterInfo p;
    p.isusb = usb ? 1 : 0;
    p.deviceid = deviceid;
    p.extdevid = extdevid;
    return p;
}

// The entry after one parse of the text.
PrinterInfo parsed(const PrinterInfo& p, const std::string& text)
{
    DeviceCapacity reader(p);
    reader.ParseDeviceCaps(plat::fromUtf8(text));
    return reader.Entry();
}

// The model whose code the OEM description knows, and that code.
const std::wstring kManufacturer = L"Calder ";
const std::wstring kModel = L"QX 10 Series";

std::string modelCode()
{
    COEMManager oem;
    oem.Initialize();
    std::wstring code;
    oem.GetModelCode(kManufacturer + kModel, code);
    oem.UnInitialize();
    return plat::toUtf8(code);
}

// Places a per-model capability file for kModel.
fs::path writePerModelFile(const std::string& text)
{
    fs::path file =
        fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "DeviceCaps" / (modelCode() + ".xml");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

} // namespace

TEST(DeviceCapacityDocument, EachElementRule)
{
    using Check = std::function<void(const PrinterInfo&)>;
    PrinterInfo scan2pcSet = entry(false);
    scan2pcSet.caps.scan2pc = 1;
    PrinterInfo autoOn = entry(true);
    autoOn.caps.autoconfig = 1;
    PrinterInfo autoOnNet = entry(false);
    autoOnNet.caps.autoconfig = 1;
    PrinterInfo rebooting = entry(false);
    rebooting.caps.rebootafterupdate = 1;
    rebooting.caps.rebootmaxtimeout = 9;
    const struct {
        const char* file;
        PrinterInfo in;
        Check check;
    } cases[] = {
        {"product", entry(false),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.fullmodelname, L"QVR T100 Colour");
             EXPECT_EQ(p.modelname, L"T100");
             EXPECT_EQ(p.caps.bishuel, 1u);
             EXPECT_EQ(p.caps.bisshowdevicesettings, 0u); // no PSU element
         }},
        {"psu_link", entry(false),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.bisshowdevicesettings, 1u);
             EXPECT_EQ(p.caps.bisshowlinktoprog, 1u); // "true" in lower case
             EXPECT_EQ(p.caps.bishuel, 0u);
         }},
        {"psu_link", entry(true),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.bisshowdevicesettings, 0u); // no PSU/USB
             EXPECT_EQ(p.caps.bisshowlinktoprog, 0u);
         }},
        {"solution", entry(false),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.solutionsetting, 1u);
             EXPECT_EQ(p.caps.solutionsettinglink, 1u);
             EXPECT_EQ(p.caps.bisshowlinktoprog, 0u);
         }},
        {"solution", entry(true),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.solutionsetting, 1u);
             EXPECT_EQ(p.caps.solutionsettinglink, 0u); // links are for network entries only
             EXPECT_EQ(p.caps.bisshowdevicesettings, 1u);
         }},
        {"scan_checked", entry(false, L"MFG:QVR;MODE:PCL,SCN;"),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.bisscanner, 1u);
             EXPECT_EQ(p.caps.scan2pc, 1u);
         }},
        {"scan_checked", entry(false, L"MFG:QVR;MODE:PCL,FAX;"),
         [](const PrinterInfo& p) { EXPECT_EQ(p.caps.bisscanner, 0u); }},
        {"scan_old", entry(false, L"MODE:PCL;"),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.bisscanner, 1u); // no CheckInterface: the identifier is not asked
             EXPECT_EQ(p.caps.scan2pc, 0u);
         }},
        {"scan_old", scan2pcSet, [](const PrinterInfo& p) { EXPECT_EQ(p.caps.scan2pc, 1u); }},
        {"scan_ports", entry(true), [](const PrinterInfo& p) { EXPECT_EQ(p.caps.bisscanner, 0u); }},
        {"scan_ports", entry(false), [](const PrinterInfo& p) { EXPECT_EQ(p.caps.bisscanner, 1u); }},
        {"rador_checked", entry(false, L"MFG:QVR;MODE:PCL,SCN;"),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.bisfax, 0u);
             EXPECT_EQ(p.caps.bisrador, 0u);
         }},
        {"rador_checked", entry(false, L"mfg:QVR;mode:pcl,fax;"),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.bisfax, 1u);
             EXPECT_EQ(p.caps.bisrador, 1u);
         }},
        {"rador_plain", entry(false, L"MODE:PCL;"),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.bisfax, 1u);
             EXPECT_EQ(p.caps.bisrador, 1u);
         }},
        {"printdrop", entry(false, L"MFG:QVR;CMD:PCL, PDF;"),
         [](const PrinterInfo& p) { EXPECT_EQ(p.caps.bispdfprint, 0u); }}, // the item keeps its blank
        {"printdrop", entry(false, L"MFG:QVR;CMD:PCL,PDF;"),
         [](const PrinterInfo& p) { EXPECT_EQ(p.caps.bispdfprint, 1u); }},
        {"printdrop", entry(false, L"MFG:QVR;CMD:pcl,,pdf"),
         [](const PrinterInfo& p) { EXPECT_EQ(p.caps.bispdfprint, 1u); }},
        {"fax2pc", entry(false),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.fax2pc, 1u);
             EXPECT_EQ(p.caps.bisfax, 0u);   // only USB among the ports
             EXPECT_EQ(p.caps.bisrador, 1u); // the PC-fax word stays
         }},
        {"fax2pc", entry(true), [](const PrinterInfo& p) { EXPECT_EQ(p.caps.bisfax, 1u); }},
        {"autoconfig", entry(false), [](const PrinterInfo& p) { EXPECT_EQ(p.caps.autoconfig, 1u); }},
        {"autoconfig", entry(true, L"", L"QVR,ALL"),
         [](const PrinterInfo& p) { EXPECT_EQ(p.caps.autoconfig, 1u); }},
        {"autoconfig", entry(true), [](const PrinterInfo& p) { EXPECT_EQ(p.caps.autoconfig, 0u); }},
        {"autoconfig", autoOn, [](const PrinterInfo& p) { EXPECT_EQ(p.caps.autoconfig, 1u); }},
        {"autoconfig_usb_off", autoOn, [](const PrinterInfo& p) { EXPECT_EQ(p.caps.autoconfig, 0u); }},
        {"autoconfig_usb_off", autoOnNet, [](const PrinterInfo& p) { EXPECT_EQ(p.caps.autoconfig, 1u); }},
        {"reboot", entry(false, L"", L"ALL"),
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.rebootafterupdate, 1u);
             EXPECT_EQ(p.caps.rebootmaxtimeout, 300u);
             EXPECT_EQ(p.caps.autoconfig, 1u); // no AutoConfiguration, "ALL" in the identifier
         }},
        {"reboot_true", rebooting,
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.rebootafterupdate, 0u);
             EXPECT_EQ(p.caps.rebootmaxtimeout, 45u);
         }},
        {"product", rebooting,
         [](const PrinterInfo& p) {
             EXPECT_EQ(p.caps.rebootafterupdate, 0u);
             EXPECT_EQ(p.caps.rebootmaxtimeout, 0u);
             EXPECT_EQ(p.caps.autoconfig, 0u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.in.isusb ? " usb " : " network ") +
                     plat::toUtf8(c.in.deviceid));
        c.check(parsed(c.in, fixture(c.file)));
    }
}

TEST(DeviceCapacityDocument, EveryParseResetsAndBadTextStopsThere)
{
    PrinterInfo p = entry(false);
    p.caps.bisscanner = p.caps.bisfax = p.caps.bisrador = p.caps.bispdfprint = 1;
    p.caps.bisshowdevicesettings = 0;
    p.caps.bisshowlinktoprog = p.caps.solutionsetting = p.caps.solutionsettinglink = 1;
    p.caps.rebootafterupdate = 1;
    p.caps.bishuel = 1;
    for (const char* text : {"", "<DeviceCapability><HardwareInfo>", "not xml"}) {
        SCOPED_TRACE(text);
        PrinterInfo out = parsed(p, text);
        EXPECT_EQ(out.caps.bisscanner + out.caps.bisfax + out.caps.bisrador + out.caps.bispdfprint, 0u);
        EXPECT_EQ(out.caps.bisshowdevicesettings, 1u);
        EXPECT_EQ(out.caps.bisshowlinktoprog + out.caps.solutionsetting + out.caps.solutionsettinglink, 0u);
        // The element rules did not run.
        EXPECT_EQ(out.caps.rebootafterupdate, 1u);
        EXPECT_EQ(out.caps.bishuel, 1u);
    }
}

TEST(DeviceCapacityIdentifier, ExtendedIdentifierTokens)
{
    const struct {
        const wchar_t* extdevid;
        bool usb;
        std::uint32_t scrprt, apo, pwrnap, timeoutms;
    } cases[] = {
        {L"SCR,APO", false, 0, 0, 0, 1000},
        {L"SCR,APO", true, 1, 1, 0, 1000},
        {L"Pwrnap,TOUT30", false, 0, 0, 1, 30000},
        {L"Pwrnap,TOUT5,TOUT30", true, 0, 0, 1, 30000}, // the last wins
        {L"Pwrnap", false, 0, 0, 1, 1000},
        {L"TOUT30", false, 0, 0, 0, 1000},
        // A bare or unreadable token keeps the default rather than a zero time-out.
        {L"Pwrnap,TOUT", false, 0, 0, 1, 1000},
        {L"Pwrnap,TOUTx", false, 0, 0, 1, 1000},
        {L"scr,apo,pwrnap,tout9", true, 0, 0, 0, 1000}, // exact letter case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.extdevid) + (c.usb ? " usb" : " network"));
        PrinterInfo p = entry(c.usb, L"", c.extdevid);
        p.caps.timeoutms = 7;
        p.caps.bisprint = 0;
        p.caps.bispdfprint = 1;
        DeviceCapacity reader(p);
        DeviceCapsData caps;
        std::uint8_t failed = 0;
        ASSERT_TRUE(reader.GetDeviceCapacity(caps, failed));
        EXPECT_EQ(caps.scrprt, c.scrprt);
        EXPECT_EQ(caps.apo, c.apo);
        EXPECT_EQ(caps.bispwrnap, c.pwrnap);
        EXPECT_EQ(caps.timeoutms, c.timeoutms);
        EXPECT_EQ(caps.bispylo, c.usb ? 0u : 1u);
        EXPECT_EQ(caps.bisprint, 1u);
        EXPECT_EQ(caps.bispdfprint, 0u); // not from the spooler
        EXPECT_EQ(failed, 0);
    }
}

TEST(DeviceCapacityIdentifier, Ieee1284Fields)
{
    std::string value;
    EXPECT_TRUE(GetIdField("MFG:QVR;CMD:PCL;MODE:SCN", "MODE:", value));
    EXPECT_EQ(value, "SCN"); // the last field without its semicolon
    EXPECT_TRUE(GetIdField("MFG:QVR;mode:\"PCL,SCN\" ;", "MODE:", value));
    TrimAndUnquote(value);
    EXPECT_EQ(value, "PCL,SCN");
    EXPECT_FALSE(GetIdField("MFG:QVR;MODE:;", "MODE:", value));
    EXPECT_FALSE(GetIdField("MFG:QVR;", "MODE:", value));
    EXPECT_EQ(value, "");

    const struct {
        const char* in;
        const char* out;
    } trims[] = {{"\"x\"\t ", "x"}, {"\" x \"", " x"}, {"\"", "\""}, {"\"\"", ""}, {"a\" ", "a\""}};
    for (const auto& t : trims) {
        std::string s = t.in;
        TrimAndUnquote(s);
        EXPECT_EQ(s, t.out) << t.in;
    }

    EXPECT_EQ(FindNoCase("abcABC", "CA"), 2u);
    EXPECT_EQ(FindNoCase("", "a"), std::nullopt);
    EXPECT_EQ(FindNoCase("a", ""), std::nullopt);
    EXPECT_TRUE(IdFieldContains("MDL:X;MODE:\"pcl,fax\" ;", "MODE:", "FAX"));
    EXPECT_FALSE(IdFieldContains("MDL:FAX;", "MODE:", "FAX"));
    EXPECT_TRUE(ListContainsNoCase(L",,pdf,", L"PDF"));
    EXPECT_FALSE(ListContainsNoCase(L"PCL, PDF", L"PDF"));
    EXPECT_FALSE(ListContainsNoCase(L"", L"PDF"));

    // All three tests give 0 without an identifier; two keep their answer in the block.
    PrinterInfo none = entry(false);
    none.caps.bisscanner = none.caps.bispdfprint = 1;
    DeviceCapacity empty(none);
    EXPECT_EQ(empty.isFax() + empty.isScanner() + empty.isPDFPrint(), 0);
    EXPECT_EQ(empty.Entry().caps.bisscanner + empty.Entry().caps.bispdfprint, 0u);
    DeviceCapacity full(entry(false, L"MODE:scn,fax;CMD:PDF;"));
    EXPECT_EQ(full.isFax(), 1);
    EXPECT_EQ(full.isScanner(), 1);
    EXPECT_EQ(full.isPDFPrint(), 1);
    EXPECT_EQ(full.Entry().caps.bisscanner, 1u);
}

namespace {

// A simulated network device on its own loopback address serving one capability document.
struct CapsDevice {
    qvrtest::LoopbackAddress address;
    fs::path served = qvrtest::currentHome().root() / "served";
    std::unique_ptr<devsim::Device> device;

    explicit CapsDevice(const std::string& document)
    {
        fs::create_directories(served);
        std::string paths;
        if (!document.empty()) {
            std::ofstream(served / "cap.xml", std::ios::binary) << document;
            paths = "<path name=\"/QVR/CAP.XML\" file=\"cap.xml\" type=\"text/xml\"/>";
        }
        std::string xml = "<device model=\"QVR T100\"><http>" + paths +
                          "</http><snmp><firmware>V1.00</firmware><uptime>100</uptime></snmp></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.rawPort = 0;
        o.snmpResponder = true;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, served), o);
        device->start();
    }
    std::size_t gets() { return device->records().httpTo("/QVR/CAP.XML").size(); }
    PrinterInfo entry(const wchar_t* extdevid = L"QVR") const
    {
        PrinterInfo p = ::entry(false, L"MFG:QVR;MDL:QVR T100;MODE:PCL,SCN;", extdevid);
        p.ipaddress = plat::fromUtf8(address.ip());
        return p;
    }
};

// The block and flag byte one reader gives for the entry.
std::pair<DeviceCapsData, std::uint8_t> capacity(const PrinterInfo& p, PrinterInfo* after = nullptr)
{
    DeviceCapacity reader(p);
    DeviceCapsData caps;
    std::uint8_t failed = p.capsreadfailed;
    EXPECT_TRUE(reader.GetDeviceCapacity(caps, failed));
    if (after)
        *after = reader.Entry();
    return {caps, failed};
}

} // namespace

TEST(DeviceCapacityDevice, DocumentOverHttpAndThePerModelFile)
{
    CapsDevice sim(fixture("device"));
    PrinterInfo after;
    auto [caps, failed] = capacity(sim.entry(), &after);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(sim.gets(), 1u);
    EXPECT_EQ(after.fullmodelname, L"QVR T100 Colour");
    EXPECT_EQ(caps.bisshowdevicesettings, 1u);
    EXPECT_EQ(caps.bisscanner, 1u);
    EXPECT_EQ(caps.scan2pc, 1u);
    EXPECT_EQ(caps.bisfax, 1u);
    EXPECT_EQ(caps.bispylo, 1u);

    // Without "QVR" the device is not asked.
    capacity(sim.entry(L"SCR"));
    EXPECT_EQ(sim.gets(), 1u);

    // A per-model file overrides the device's PSU, scan and fax results.
    ASSERT_FALSE(modelCode().empty());
    fs::path file = writePerModelFile(fixture("per_model"));
    PrinterInfo p = sim.entry();
    p.manufacturer = kManufacturer;
    p.modelname = kModel;
    p.bisfromspooler = 1;
    DeviceCapacity reader(p);
    std::uint8_t flag = 0;
    ASSERT_TRUE(reader.GetDeviceCapacity(caps, flag));
    EXPECT_EQ(reader.CapabilityFile(), plat::fromUtf8(file.string()));
    EXPECT_EQ(caps.bisshowdevicesettings, 0u);
    EXPECT_EQ(caps.bisscanner, 0u);
    EXPECT_EQ(caps.bisfax, 0u);
    EXPECT_EQ(caps.bispdfprint, 1u); // from the spooler, so it stays
    EXPECT_EQ(caps.scan2pc, 1u);     // the reader never clears it

    // A per-model file that is not XML changes nothing.
    writePerModelFile("<DeviceCapability>");
    DeviceCapacity broken(p);
    ASSERT_TRUE(broken.GetDeviceCapacity(caps, flag));
    EXPECT_EQ(caps.bisscanner, 1u);
    EXPECT_EQ(caps.bisshowdevicesettings, 1u);
}

TEST(DeviceCapacityDevice, NoDocumentOverHttpLeavesTheReset)
{
    CapsDevice sim("");
    PrinterInfo p = sim.entry();
    p.caps.bisscanner = p.caps.bisfax = 1;
    p.caps.bisshowdevicesettings = 0;
    auto [caps, failed] = capacity(p);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(sim.gets(), 1u);
    EXPECT_EQ(caps.bisscanner + caps.bisfax, 0u);
    EXPECT_EQ(caps.bisshowdevicesettings, 1u);
}

namespace {

PrinterInfo usbEntry()
{
    PrinterInfo p = entry(true, L"MFG:QVR;CMD:PJL;MDL:QVR T100;MODE:SCN;", L"QVR,SCR");
    p.portname = L"USB001";
    p.vendorid = usbtest::kVendor;
    p.productid = usbtest::kProduct;
    p.modelname = L"QVR T100";
    return p;
}

std::size_t capabilityRequests(usbtest::SimulatedUsb& sim)
{
    std::size_t n = 0;
    for (const auto& r : sim.records(devsim::UsbRecord::Kind::Write))
        n += r.data.size() > 2 && static_cast<unsigned char>(r.data[2]) == 0xF4;
    return n;
}

} // namespace

TEST(DeviceCapacityDevice, DocumentOverUsb)
{
    auto d = usbtest::description("MFG:QVR;CMD:PJL;MDL:QVR T100;MODE:SCN;");
    d.usb.documents[0xF4].bytes = fixture("device");
    usbtest::SimulatedUsb sim(d);
    auto [caps, failed] = capacity(usbEntry());
    EXPECT_EQ(failed, 0);
    EXPECT_GT(capabilityRequests(sim), 0u);
    EXPECT_EQ(caps.bisshowdevicesettings, 1u);
    EXPECT_EQ(caps.bisscanner, 1u);
    EXPECT_EQ(caps.bisfax, 1u);
    EXPECT_EQ(caps.scrprt, 1u);
    EXPECT_EQ(caps.bispylo, 0u);
}

TEST(DeviceCapacityDevice, FailedUsbReadKeepsTheFlagsAndIsNotRetried)
{
    auto d = usbtest::description("MFG:QVR;CMD:PJL;MDL:QVR T100;MODE:SCN;");
    d.usb.documents[0xF4].bytes = fixture("device");
    d.usb.documents[0xF4].announcedLength = 0x7FFFFFFF;
    usbtest::SimulatedUsb sim(d);
    PrinterInfo p = usbEntry();
    p.caps.bisscanner = 0;
    p.caps.bisfax = 1;
    p.caps.bisshowdevicesettings = 0;
    auto [caps, failed] = capacity(p);
    EXPECT_EQ(failed, 1);
    EXPECT_GT(capabilityRequests(sim), 0u);
    EXPECT_EQ(caps.bisscanner, 0u);
    EXPECT_EQ(caps.bisfax, 1u);
    EXPECT_EQ(caps.bisshowdevicesettings, 0u);

    // The entry carries the mark: the next reader does not ask the device.
    sim.clear();
    p.capsreadfailed = failed;
    auto [again, stillFailed] = capacity(p);
    EXPECT_EQ(stillFailed, 1);
    EXPECT_EQ(capabilityRequests(sim), 0u);
    EXPECT_EQ(again.bisfax, 1u);
}
