// The devsim program: ready line, records in a folder, a clean stop on SIGTERM.
#include "spawn.h"

#include "devsim/snmp_agent.h"
#include "plat/usb.h"

#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

TEST(Program, ServesUntilTerminatedAndLeavesRecords)
{
    qvrtest::LoopbackAddress addr;
    auto dir = qvrtest::currentHome().tmp() / "records";
    auto sock = qvrtest::currentHome().tmp() / "usb.sock";
    devsimtest::Background dev({DEVSIM_PROGRAM, "--config", std::string(DEVSIM_FIXTURES) + "/default.xml",
                                "--ip", addr.ip(), "--record-dir", dir.string(), "--usb-socket",
                                sock.string()});
    std::string ready = dev.firstLine();
    ASSERT_NE(ready.find("devsim: ready"), std::string::npos) << ready;
    EXPECT_NE(ready.find(addr.ip() + ":80"), std::string::npos) << ready;
    EXPECT_NE(ready.find("QVR M5521cdn"), std::string::npos);

    auto got = devsimtest::run({"curl", "-s", "--max-time", "10", "http://" + addr.ip() + "/QVR/CAP.XML"});
    EXPECT_NE(got.out.find("<DeviceCapability>"), std::string::npos);
    // The USB side, through the backend the environment names.
    setenv("QVR_USB_BACKEND", ("loopback:" + sock.string()).c_str(), 1);
    auto usb = plat::makeUsbDevice();
    unsetenv("QVR_USB_BACKEND");
    ASSERT_EQ(usb->open(0x1A2B, 0x3C4D), plat::UsbStatus::Ok);
    std::string id;
    EXPECT_EQ(usb->deviceId(id), plat::UsbStatus::Ok);
    EXPECT_NE(id.find("MDL:QVR M5521cdn;"), std::string::npos);
    usb->close();
    EXPECT_EQ(dev.stop(SIGTERM), 0);

    std::ifstream log(dir / "records.log");
    std::stringstream ss;
    ss << log.rdbuf();
    EXPECT_NE(ss.str().find("http GET /QVR/CAP.XML attempt=1 status=200 credentials=no"), std::string::npos)
        << ss.str();
    EXPECT_NE(ss.str().find("usb open"), std::string::npos);
    EXPECT_NE(ss.str().find("usb deviceid"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(sock)); // the socket goes with the device
}

// The scan-to-PC panel by hand: lines on the program's standard input press the panel (answered to
// net-snmp's snmpget once) and choose an entry (the selection curl reads at the path the description
// names); the instance comes from the command line.
TEST(Program, TheScanToPcPanelIsDrivenFromItsStandardInput)
{
    qvrtest::LoopbackAddress addr;
    auto sock = qvrtest::currentHome().tmp() / "usb.sock";
    devsimtest::Background dev({DEVSIM_PROGRAM, "--config", std::string(DEVSIM_FIXTURES) + "/default.xml", "--ip",
                                addr.ip(), "--usb-socket", sock.string(), "--scan2pc", "7"},
                               true);
    ASSERT_NE(dev.firstLine().find("devsim: ready"), std::string::npos);
    const std::string oid = std::string(devsim::snmpoid::kScanRequest) + ".7";
    EXPECT_EQ(dev.firstLine(), "devsim: scan-to-PC panel, presses at " + oid);
    auto get = [&] {
        return devsimtest::run({"snmpget", "-v1", "-c", "public", "-r", "0", "-t", "3", "-On", addr.ip(), oid}).out;
    };
    EXPECT_EQ(get().find("Hex-STRING"), std::string::npos) << "no press, no answer";

    ASSERT_TRUE(dev.send("press 02 00 00 00 00 00 00 01\n"));
    EXPECT_EQ(dev.firstLine(), "devsim: pressed 02 00 00 00 00 00 00 01 at " + oid);
    EXPECT_NE(get().find("Hex-STRING: 02 00 00 00 00 00 00 01"), std::string::npos);
    EXPECT_EQ(get().find("Hex-STRING"), std::string::npos) << "a press is answered once";

    ASSERT_TRUE(dev.send("choose 2 FileFormat=FORMAT_JPEG\nbusy 1\nchoose x\nbogus\n"));
    EXPECT_EQ(dev.firstLine(), "devsim: chosen 2");
    EXPECT_EQ(dev.firstLine(), "devsim: busy for 1");
    EXPECT_EQ(dev.firstLine(), "devsim: choose needs an entry from 1");
    EXPECT_EQ(dev.firstLine(), "devsim: unknown command \"bogus\"");
    const std::string url = "http://" + addr.ip() + "/scan/UserSelect.xml";
    EXPECT_EQ(devsimtest::run({"curl", "-s", "--max-time", "10", url}).out, "not Implemented");
    const std::string chosen = devsimtest::run({"curl", "-s", "--max-time", "10", url}).out;
    EXPECT_NE(chosen.find("<AppIndex Value=\"2\"/><FileFormat Value=\"FORMAT_JPEG\"/>"), std::string::npos)
        << chosen;
    EXPECT_EQ(dev.stop(SIGTERM), 0);
}

TEST(Program, BadCommandLinesAndDescriptionsFailClearly)
{
    EXPECT_EQ(devsimtest::run({DEVSIM_PROGRAM}).exitCode, 2);
    EXPECT_EQ(devsimtest::run({DEVSIM_PROGRAM, "--bogus", "x"}).exitCode, 2);
    EXPECT_EQ(devsimtest::run({DEVSIM_PROGRAM, "--config", std::string(DEVSIM_FIXTURES) + "/default.xml", "--ip",
                               "127.0.0.1", "--scan2pc", "7;x"})
                  .exitCode,
              2);
    auto bad = qvrtest::currentHome().tmp() / "bad.xml";
    std::ofstream(bad) << "<device>";
    EXPECT_EQ(devsimtest::run({DEVSIM_PROGRAM, "--config", bad.string(), "--ip", "127.0.0.1"}).exitCode, 1);
}

} // namespace
