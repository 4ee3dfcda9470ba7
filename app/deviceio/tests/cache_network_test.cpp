// The device data cache for a network device against the simulated device: the
// boot-time rule (SNMP up-time from the device's responder, the clock faked),
// small files, failed fetches and the picture named by SNMP.
#include "deviceio/DeviceDataCache.h"

#include "common/FileUtil.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "picture_fixture.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

fs::path dataFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder()));
}

// A status-monitor document of at least n bytes.
std::string smDocument(std::size_t n, const std::string& text)
{
    std::string s = "<?xml version=\"1.0\"?><StatusMonitorInfo><Status><Ready STRING=\"" + text +
                    "\"><Status>[00][01]</Status></Ready>";
    for (int i = 0; s.size() < n; ++i)
        s += "<F" + std::to_string(i) + "><Status>[00][FE]</Status></F" + std::to_string(i) + ">";
    return s + "</Status></StatusMonitorInfo>";
}

// A valid document of exactly n bytes (n above 60).
std::string exactDocument(std::size_t n)
{
    std::string head = "<StatusMonitorInfo><Status/></StatusMonitorInfo><!--";
    return head + std::string(n - head.size() - 3, 'x') + "-->";
}

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A network device with HTTP and devsim's SNMP responder on a loopback address
// of its own.
struct NetworkDevice {
    qvrtest::LoopbackAddress address;
    fs::path served = qvrtest::currentHome().root() / "served";
    std::string paths;
    // The job-accounting object follows the picture column, so a walk of the column ends on it.
    std::string snmp =
        "<firmware>\"V1.00 build 7\"</firmware><uptime>100000</uptime><jobaccounting>2</jobaccounting>";
    std::unique_ptr<devsim::Device> device;

    bool responder = true; // devsim's responder (settable up-time); false: snmpd

    NetworkDevice() { fs::create_directories(served); }
    void serve(const std::string& path, const std::string& bytes, const std::vector<int>& answers = {})
    {
        std::string file = "f" + std::to_string(paths.size());
        std::ofstream(served / file, std::ios::binary) << bytes;
        paths += "<path name=\"" + path + "\" file=\"" + file + "\">";
        for (int status : answers)
            paths += "<answer status=\"" + std::to_string(status) + "\"/>";
        paths += "</path>";
    }
    void start()
    {
        std::string xml =
            "<device model=\"QVR T100\"><http>" + paths + "</http><snmp>" + snmp + "</snmp></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.rawPort = 0;
        o.snmpResponder = responder;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, served), o);
        device->start();
    }
    devsim::SnmpResponder& agent() { return *device->snmpResponder(); }
    std::size_t gets(const std::string& path) { return device->records().httpTo(path).size(); }
    DeviceData record() const
    {
        DeviceData d;
        d.ipaddress = plat::fromUtf8(address.ip());
        d.deviceid = L"MFG:QVR;MDL:QVR T100;";
        return d;
    }
    fs::path file(const char* folder, const char* ext) const
    {
        return dataFolder() / folder / (address.ip() + ext);
    }
};

// The attribute of the device's index entry of a kind.
std::string indexed(const std::string& ip, const std::string& kind, const std::string& attribute)
{
    plat::xml::ParseResult r = plat::xml::parseFile(dataFolder() / "UIScripts" / "CacheMgr.xml");
    xmlNode* n = r ? plat::xml::selectSingle(r.doc.get(), "//device[@uniquename='" + ip +
                                                              "']/keyidentifiers/" + kind + "/@" + attribute)
                   : nullptr;
    return n ? plat::xml::textOf(n) : "<none>";
}

} // namespace

TEST(DeviceDataCacheNetwork, ReusedWhileTheBootTimeStaysWithinFiveSeconds)
{
    qvrtest::ScopedFakeClock clock;
    NetworkDevice sim;
    sim.serve("/Glintpad/sm.xml", smDocument(2000, "Ready"));
    sim.start();
    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    const std::wstring path = plat::fromUtf8(sim.file("SM", ".xml").string());

    ASSERT_EQ(cache.GetStatusMonitorXml(true), path);
    EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 1u);
    EXPECT_EQ(indexed(sim.address.ip(), "devSM", "fw_version"), "V1.00");
    const std::string boot = indexed(sim.address.ip(), "devSM", "lastboottime");

    // A minute later, the same boot: reused.
    clock->advance(60000);
    sim.agent().setUpTime(100000 + 6000);
    EXPECT_EQ(cache.GetStatusMonitorXml(true), path);
    EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 1u);

    // The boot time 4.99 s later than recorded: still reused, the entry
    // untouched.
    sim.agent().setUpTime(100000 + 6000 - 499);
    EXPECT_EQ(cache.GetStatusMonitorXml(true), path);
    EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 1u);
    EXPECT_EQ(indexed(sim.address.ip(), "devSM", "lastboottime"), boot);

    // 5.00 s later: fetched again and recorded.
    sim.agent().setUpTime(100000 + 6000 - 500);
    EXPECT_EQ(cache.GetStatusMonitorXml(true), path);
    EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 2u);
    EXPECT_NE(indexed(sim.address.ip(), "devSM", "lastboottime"), boot);

    // 5.00 s earlier than the new record: fetched again.
    sim.agent().setUpTime(100000 + 6000);
    EXPECT_EQ(cache.GetStatusMonitorXml(true), path);
    EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 3u);
}

TEST(DeviceDataCacheNetwork, SmallFilesAreFetchedAgainAndFailuresKeepTheCopy)
{
    qvrtest::ScopedFakeClock clock;
    NetworkDevice sim;
    sim.serve("/QVR/CAP.XML", "<Capabilities><Scan>1</Scan></Capabilities>", {200, 200, 200, 404});
    sim.start();
    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    const fs::path cap = sim.file("DeviceCaps", ".xml");
    bool refreshed = false;
    ASSERT_EQ(cache.GetDeviceCaps(refreshed, true), plat::fromUtf8(cap.string()));
    EXPECT_TRUE(refreshed);

    // 1024 bytes: damaged, fetched again; 1025 bytes: reused.
    std::ofstream(cap, std::ios::trunc | std::ios::binary) << exactDocument(1024);
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true), plat::fromUtf8(cap.string()));
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(sim.gets("/QVR/CAP.XML"), 2u);
    std::ofstream(cap, std::ios::trunc | std::ios::binary) << exactDocument(1025);
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true), plat::fromUtf8(cap.string()));
    EXPECT_FALSE(refreshed);
    EXPECT_EQ(sim.gets("/QVR/CAP.XML"), 2u);

    // The device restarts and its document cannot be had: the copy stays and is
    // answered, and the next request tries again.
    sim.agent().setUpTime(10);
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true),
              plat::fromUtf8(cap.string())); // 200, the third answer
    std::ofstream(cap, std::ios::trunc | std::ios::binary) << exactDocument(1500);
    sim.agent().setUpTime(100000);
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true),
              plat::fromUtf8(cap.string())); // 404
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(readAll(cap), exactDocument(1500));
    EXPECT_EQ(sim.gets("/QVR/CAP.XML"), 4u);
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true), plat::fromUtf8(cap.string()));
    EXPECT_TRUE(refreshed) << "the failed fetch left the entry stale";
    EXPECT_EQ(sim.gets("/QVR/CAP.XML"), 5u);
}

TEST(DeviceDataCacheNetwork, AFailedUpTimeReadUsesTheCopyUnchecked)
{
    qvrtest::ScopedFakeClock clock;
    NetworkDevice sim;
    sim.serve("/Glintpad/sm.xml", smDocument(2000, "Ready"));
    sim.start();
    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    const std::wstring path = plat::fromUtf8(sim.file("SM", ".xml").string());
    ASSERT_EQ(cache.GetStatusMonitorXml(true), path);
    const std::string boot = indexed(sim.address.ip(), "devSM", "lastboottime");

    // The device stops answering SNMP: not "0 ticks", so no fetch, and the entry
    // stays.
    sim.agent().dropNext(1000);
    EXPECT_EQ(cache.GetStatusMonitorXml(true), path);
    EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 1u);
    EXPECT_EQ(indexed(sim.address.ip(), "devSM", "lastboottime"), boot);
}

TEST(DeviceDataCacheNetwork, PictureNamedBySnmp)
{
    qvrtest::ScopedFakeClock clock;
    NetworkDevice sim;
    std::string gif = picturetest::paddedGif(1206, '\x01');
    sim.snmp += "<picture index=\"2\">\"t100.gif\"</picture><picture "
                "index=\"3\">other.gif</picture>";
    sim.serve("/images/t100.gif", gif);
    sim.start();
    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    std::uint32_t word = 0;
    const fs::path picture = sim.file("IMG_DB", ".gif");
    EXPECT_EQ(cache.GetDeviceImage(word), plat::fromUtf8(picture.string()));
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(readAll(picture), gif);
    EXPECT_EQ(indexed(sim.address.ip(), "devImage", "fw_version"), "V1.00");
    EXPECT_EQ(cache.GetDeviceImage(word), plat::fromUtf8(picture.string()));
    EXPECT_EQ(sim.gets("/images/t100.gif"), 1u);
}

TEST(DeviceDataCacheNetwork, APictureThatIsNoPictureIsNotKept)
{
    NetworkDevice sim;
    sim.snmp += "<picture index=\"1\">t100.gif</picture>";
    sim.serve("/images/t100.gif", std::string(2000, 'x'));
    sim.start();
    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    std::uint32_t word = 0;
    EXPECT_EQ(cache.GetDeviceImage(word), plat::fromUtf8((dataFolder() / "IMG_DB").string()));
    EXPECT_FALSE(fs::exists(sim.file("IMG_DB", ".gif")));
    EXPECT_EQ(sim.gets("/images/t100.gif"), 1u);
}

TEST(DeviceDataCacheNetwork, AgainstSnmpd)
{
    NetworkDevice sim;
    sim.responder = false;
    sim.snmp += "<picture index=\"1\">t100.gif</picture>";
    std::string gif = picturetest::paddedGif(1106, '\x03', "GIF87a");
    sim.serve("/images/t100.gif", gif);
    sim.serve("/Glintpad/sm.xml", smDocument(2000, "Ready"));
    sim.start();
    DeviceDataCache cache;
    cache.SetDevice(sim.record());
    std::uint32_t word = 0;
    EXPECT_EQ(cache.GetDeviceImage(word), plat::fromUtf8(sim.file("IMG_DB", ".gif").string()));
    EXPECT_EQ(readAll(sim.file("IMG_DB", ".gif")), gif);
    EXPECT_EQ(cache.GetStatusMonitorXml(true), plat::fromUtf8(sim.file("SM", ".xml").string()));
    EXPECT_EQ(cache.GetStatusMonitorXml(true), plat::fromUtf8(sim.file("SM", ".xml").string()));
    EXPECT_EQ(sim.gets("/Glintpad/sm.xml"), 1u) << "the same boot reuses the copy";
    EXPECT_EQ(indexed(sim.address.ip(), "devSM", "fw_version"), "V1.00");
    EXPECT_NE(indexed(sim.address.ip(), "devSM", "lastboottime"), "");
}
