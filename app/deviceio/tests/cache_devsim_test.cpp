// The device data cache end to end against the simulated device: documents fetched over HTTP,
// stored under their keys, and what a failed fetch leaves.
#include "deviceio/DeviceDataCache.h"
#include "deviceio/StatusMonitorInfoReader.h"

#include "common/FileUtil.h"
#include "devsim/device.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

fs::path dataFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder()));
}

// A status-monitor document of about n bytes with one entry for the status 00 01.
std::string smDocument(std::size_t n, const std::string& text = "Ready")
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><StatusMonitorInfo><Status><Ready STRING=\"" +
                    text + "\"><Status>[00][01]</Status></Ready>";
    for (int i = 0; s.size() + 40 < n; ++i)
        s += "<Filler" + std::to_string(i) + "><Status>[00][FE]</Status></Filler" + std::to_string(i) + ">";
    return s + "</Status></StatusMonitorInfo>";
}

// One simulated device on its own loopback address, serving files written by the test.
struct SimulatedDevice {
    qvrtest::LoopbackAddress address;
    fs::path served = qvrtest::currentHome().root() / "served";
    std::string paths;
    std::unique_ptr<devsim::Device> device;

    SimulatedDevice() { fs::create_directories(served); }
    // Serves a file's bytes at a path, with optional answers first ("404", ...).
    void serve(const std::string& path, const std::string& bytes, const std::vector<int>& answers = {})
    {
        std::string file = "f" + std::to_string(paths.size());
        std::ofstream(served / file, std::ios::binary) << bytes;
        paths += "<path name=\"" + path + "\" file=\"" + file + "\" type=\"text/xml\">";
        for (int status : answers)
            paths += "<answer status=\"" + std::to_string(status) + "\"/>";
        paths += "</path>";
    }
    void start()
    {
        std::string xml = "<device model=\"QVR T100\"><http>" + paths +
                          "</http><snmp><firmware>V1.00</firmware><uptime>100</uptime></snmp></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.rawPort = 0;
        o.snmpResponder = true;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, served), o);
        device->start();
    }
    std::size_t gets(const std::string& path) { return device->records().httpTo(path).size(); }
    DeviceData record() const
    {
        DeviceData d;
        d.ipaddress = plat::fromUtf8(address.ip());
        d.deviceid = L"MFG:QVR;MDL:QVR T100;";
        return d;
    }
};

// Level and text that a fresh reader over the device decodes for the status 01 01 (0 expected).
std::pair<std::wstring, std::wstring> decodeReady(const DeviceData& device)
{
    StatusMonitorInfoReader reader;
    reader.SetCacheDeviceFromRecord(device);
    std::uint8_t ready[8] = {0x01, 0x01};
    std::wstring level, text, key;
    std::int32_t kind = 0;
    EXPECT_EQ(reader.DecodeStatus(ready, 8, level, text, key, kind), 0);
    return {level, text};
}

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(DeviceDataCacheDevsim, FetchesDocumentsIntoTheirFolders)
{
    SimulatedDevice sim;
    sim.serve("/Glintpad/sm.xml", smDocument(2000));
    sim.serve("/QVR/CAP.XML", "<?xml version=\"1.0\"?><Capabilities><Fax>1</Fax></Capabilities>");
    sim.start();

    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    fs::path sm = dataFolder() / "SM" / (sim.address.ip() + ".xml");
    EXPECT_EQ(cache.GetStatusMonitorXml(true), plat::fromUtf8(sm.string()));
    EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 1u);
    ASSERT_TRUE(fs::exists(sm));

    bool refreshed = false;
    fs::path cap = dataFolder() / "DeviceCaps" / (sim.address.ip() + ".xml");
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true), plat::fromUtf8(cap.string()));
    EXPECT_TRUE(refreshed);
    EXPECT_NE(readAll(cap).find("<Fax>1</Fax>"), std::string::npos);

    // Without validation the capability request only reports what is there.
    refreshed = true;
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, false), plat::fromUtf8(cap.string()));
    EXPECT_FALSE(refreshed);
    EXPECT_EQ(sim.gets("/QVR/CAP.XML"), 1u);

    // The index records both kinds under the device's key.
    plat::xml::ParseResult index = plat::xml::parseFile(dataFolder() / "UIScripts" / "CacheMgr.xml");
    ASSERT_TRUE(index);
    std::string dev = "/cachemgr/devices/device[@uniquename='" + sim.address.ip() + "'][@type='nw']";
    EXPECT_EQ(plat::xml::selectAll(index.doc.get(), dev).size(), 1u);
    EXPECT_NE(plat::xml::selectSingle(index.doc.get(), dev + "/keyidentifiers/devSM"), nullptr);

    // A reader over the same device decodes with the fetched document.
    EXPECT_EQ(decodeReady(sim.record()), std::make_pair(std::wstring(L"Info"), std::wstring(L"Ready")));
}

TEST(DeviceDataCacheDevsim, DocumentsThatDoNotParseAreNotStored)
{
    SimulatedDevice sim;
    sim.serve("/Glintpad/sm.xml", "<StatusMonitorInfo><Status>");
    sim.serve("/QVR/CAP.XML", "not xml at all");
    sim.start();
    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    EXPECT_EQ(cache.GetStatusMonitorXml(true), L"");
    bool refreshed = false;
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true), plat::fromUtf8((dataFolder() / "DeviceCaps").string()));
    EXPECT_TRUE(refreshed);
    EXPECT_FALSE(fs::exists(dataFolder() / "SM" / (sim.address.ip() + ".xml")));
    EXPECT_FALSE(fs::exists(dataFolder() / "DeviceCaps" / (sim.address.ip() + ".xml")));

    // No "QVR" in the identification: no capability document at all.
    DeviceData other = sim.record();
    other.deviceid = L"MFG:Other;";
    cache.SetDevice(other);
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true), L"");
    EXPECT_FALSE(refreshed);
}

TEST(DeviceDataCacheDevsim, DocumentsNeverReachOutForDtdsOrEntities)
{
    SimulatedDevice sim;
    const std::string base = "http://" + sim.address.ip();
    sim.serve("/sm.dtd", "<!ELEMENT StatusMonitorInfo ANY>");
    sim.serve("/secret", "leaked");
    // An external DTD is neither fetched nor needed: the document is stored and decodes.
    std::string sm = smDocument(2000);
    sm.insert(sm.find("?>") + 2, "<!DOCTYPE StatusMonitorInfo SYSTEM \"" + base + "/sm.dtd\">");
    sim.serve("/Glintpad/sm.xml", sm);
    // An entity declaration makes the document unusable: it is not stored.
    sim.serve("/QVR/CAP.XML", "<?xml version=\"1.0\"?><!DOCTYPE Capabilities [<!ENTITY x SYSTEM \"" + base +
                                  "/secret\">]><Capabilities><Fax>&x;</Fax></Capabilities>");
    sim.start();

    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    const fs::path smFile = dataFolder() / "SM" / (sim.address.ip() + ".xml");
    EXPECT_EQ(cache.GetStatusMonitorXml(true), plat::fromUtf8(smFile.string()));
    bool refreshed = false;
    cache.GetDeviceCaps(refreshed, true);
    EXPECT_TRUE(refreshed);
    EXPECT_FALSE(fs::exists(dataFolder() / "DeviceCaps" / (sim.address.ip() + ".xml")));

    EXPECT_EQ(decodeReady(sim.record()).second, L"Ready");
    EXPECT_EQ(sim.gets("/sm.dtd"), 0u);
    EXPECT_EQ(sim.gets("/secret"), 0u);
}

TEST(DeviceDataCacheDevsim, ReaderFetchesOnceMoreWhenTheDocumentDoesNotLoad)
{
    const struct {
        std::string served;
        std::int32_t result;
        const wchar_t* text;
    } cases[] = {
        {smDocument(500, "Fresh"), 0, L"Fresh"},
        // The device's document is no better: the copy stays and still does not load.
        {"<StatusMonitorInfo>", StatusMonitorInfoReader::kDocumentNotLoaded,
         L"Network Printer status is not available"},
    };
    for (const auto& c : cases) {
        SimulatedDevice sim;
        sim.serve("/Glintpad/sm.xml", c.served);
        sim.start();
        fs::path sm = dataFolder() / "SM" / (sim.address.ip() + ".xml");
        fs::create_directories(sm.parent_path());
        std::ofstream(sm) << "<StatusMonitorInfo><Status>"; // damaged, and small

        StatusMonitorInfoReader reader;
        reader.SetCacheDeviceFromRecord(sim.record());
        reader.SetValidateCache(false);
        std::uint8_t ready[8] = {0x00, 0x01};
        std::wstring level, text, key;
        std::int32_t kind = 0;
        EXPECT_EQ(reader.DecodeStatus(ready, 8, level, text, key, kind),
                  StatusMonitorInfoReader::kDocumentNotLoaded);
        EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 0u);
        // What the status worker does on that result: fetch once more, decode again.
        EXPECT_EQ(reader.RefetchStatusXml(), plat::fromUtf8(sm.string()));
        EXPECT_TRUE(fs::exists(sm));
        EXPECT_EQ(reader.DecodeStatus(ready, 8, level, text, key, kind), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 1u);
    }
}
