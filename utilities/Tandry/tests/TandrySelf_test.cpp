// "self" runs of the program beside a launch probe under the OEM's main-program name, against a
// private scheduler: SpoolerMon.xml written as the spooler's supported queues stand, the main
// program started with "/udl=chg" only when they changed.
#include "TandryTestFiles.h"
#include "launchprobe/control.h"
#include "plat/registry.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using tandrytest::abPpd;
using tandrytest::readFile;

namespace {

// The program installed in a folder of its own beside the probe.
class Installed {
public:
    Installed() : folder_(qvrtest::currentHome().tmp() / "prog")
    {
        fs::create_directories(folder_);
        fs::copy_file(TANDRY_PROGRAM, folder_ / "Tandry.exe");
        launchprobetest::LaunchLog::install(folder_ / "Calder.Application");
    }
    // One run with the arguments; its exit code.
    int run(const std::vector<std::string>& args)
    {
        const qvrtest::ChildResult r = qvrtest::runChild(folder_ / "Tandry.exe", args, {}, 30000);
        EXPECT_FALSE(r.timedOut) << r.describe();
        return r.exitCode;
    }

private:
    fs::path folder_;
};

// The data folder's SpoolerMon.xml.
fs::path spoolerMon()
{
    return qvrtest::currentHome().dataHome() / "Calder" / "Wexley" / "SpoolerMon.xml";
}

} // namespace

TEST(TandrySelf, WritesTheListOnceAndStartsTheMainProgramOnlyWhenItChanged)
{
    qvrtest::CupsLab lab(abPpd());
    ASSERT_TRUE(lab.started()) << lab.log();
    qvrtest::LoopbackAddress device;
    // The USB device's port number, as the USB layer keeps it.
    plat::RegKey usb;
    ASSERT_EQ(usb.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR\\UsbPrinterPorts\\1A2B_3C4D_S1"), ERROR_SUCCESS);
    usb.setDword(L"Port Number", 1);
    usb.setString(L"Serial Number", L"S1");
    ASSERT_TRUE(lab.add("ab_net", "socket://" + device.ip() + ":9100"));
    ASSERT_TRUE(lab.add("ab_usb", "usb://Calder/AB-100?serial=S1"));
    ASSERT_TRUE(lab.add("ab_usb2", "usb://Calder/AB-100?serial=S1")) << "another queue of the same port";
    ASSERT_TRUE(lab.add("ab_wsd", "wsd://5a1b2c3d-0000-1111-2222-333344445555"));
    ASSERT_TRUE(lab.add("ab&co", "socket://localhost:9100"));
    ASSERT_TRUE(lab.add("ab_alike", "socket://127.0.0.1:9101")) << "another host of the same address";
    ASSERT_TRUE(lab.add("other", "socket://" + device.ip() + ":9101", "generic.ppd"));
    launchprobetest::LaunchLog log;
    Installed tandry;

    ASSERT_EQ(tandry.run({"self"}), 0);
    std::vector<launchprobetest::Start> starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "Calder.Application");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/udl=chg"});
    const std::string d = "driver=\"Calder AB-100 Series\" mfg=\"Calder\" model=\"Calder AB-100 Series\"";
    const std::string written = readFile(spoolerMon());
    // The records in key order, the last queue of a key kept, as the XML library writes them.
    EXPECT_EQ(written, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<printerlist>"
                       "<printer name=\"ab_alike\" port=\"IP_127.0.0.1\" ipaddress=\"127.0.0.1\" " + d + " isnet=\"1\"/>"
                       "<printer name=\"ab_net\" port=\"IP_" + device.ip() + "\" ipaddress=\"" + device.ip() + "\" " + d +
                       " isnet=\"1\"/>"
                       "<printer name=\"ab_usb2\" port=\"USB001\" ipaddress=\"\" " + d + " isnet=\"0\"/>"
                       "<printer name=\"ab_wsd\" port=\"WSD-5a1b2c3d-0000-1111-2222-333344445555\" ipaddress=\"\" " + d +
                       " isnet=\"0\"/></printerlist>\n");
    EXPECT_EQ(qvrtest::runChild("/usr/bin/xmllint", {"--noout", spoolerMon().string()}, {}, 10000).exitCode, 0);

    // Again: nothing written, nothing started; a port written in other capitals is no change.
    const std::string lower = std::regex_replace(written, std::regex("USB001"), "usb001");
    std::ofstream(spoolerMon(), std::ios::binary) << lower;
    ASSERT_EQ(tandry.run({"self"}), 0);
    EXPECT_EQ(readFile(spoolerMon()), lower);
    // A queue given a new name: its file rewritten, the main program started; the "&" reads back.
    ASSERT_TRUE(lab.remove("ab_alike"));
    ASSERT_TRUE(lab.remove("ab&co"));
    ASSERT_TRUE(lab.add("ab&co", "socket://127.0.0.1:9101"));
    ASSERT_EQ(tandry.run({"SELF"}), 0);
    starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].args, std::vector<std::string>{"/udl=chg"});
    EXPECT_NE(readFile(spoolerMon()).find("<printer name=\"ab&amp;co\" port=\"IP_127.0.0.1\""), std::string::npos);
    ASSERT_EQ(tandry.run({"self"}), 0);
    EXPECT_EQ(log.read().size(), 2u) << "the name read back is the queue's";
}

TEST(TandrySelf, NoSupportedQueueAndNoFileWriteAndStartNothing)
{
    qvrtest::CupsLab lab(abPpd());
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("other", "socket://127.0.0.1:9100", "generic.ppd"));
    launchprobetest::LaunchLog log;
    Installed tandry;
    ASSERT_EQ(tandry.run({"self"}), 0);
    EXPECT_FALSE(fs::exists(spoolerMon()));
    EXPECT_TRUE(log.read().empty());
}
