// The USB request helper over devsim's scan-to-PC USB side, through the device-manager library.
#include "USBRequestHelper.h"

#include "ProgramFolder.h"

#include <devsim/device.h>
#include <devsim/scan2pc.h>
#include <devsim/usb_holder.h>
#include <qvrtest/child.h>
#include <qvrtest/fakeclock.h>
#include <qvrtest/home.h>
#include <qvrtest/localuser.h>
#include <qvrtest/loopback.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <orvellog/orvellog.h>
#include <plat/named.h>

namespace {

const char* kDevice = R"(<device model="QVR M300">
  <usb vendor="0x1A2B" product="0x3C4D" deviceid="MFG:QVR;MDL:QVR M300;CLS:PRINTER;"/>
</device>)";

// A device with its USB side and the backend pointed at it.
struct UsbDevice : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    std::filesystem::path socket = qvrtest::currentHome().tmp() / "s2pc.usb";
    devsim::Device dev{devsim::parseDescription(kDevice, DEVSIM_FIXTURES), Options()};
    std::shared_ptr<devsim::Scan2Pc> s2pc = devsim::Scan2Pc::attach(dev);

    devsim::Options Options()
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.httpPort = 0;
        o.rawPort = 0;
        o.usbSocket = socket;
        return o;
    }
    void SetUp() override
    {
        ::setenv("QVR_USB_BACKEND", ("loopback:" + socket.string()).c_str(), 1);
        s2pc::SetProgramFolder(std::filesystem::path(ORVELDEVM_LIBRARY).parent_path());
        dev.start();
    }
    void TearDown() override
    {
        s2pc::SetProgramFolder({});
        ::unsetenv("QVR_USB_BACKEND");
    }
};

TEST_F(UsbDevice, ApplicationListFrames)
{
    USBApplicationList usb;
    usb.SetDeviceName("QVR M300");
    const std::string list(300, 'L');
    EXPECT_EQ(usb.SendApplicationList(list), 0);
    EXPECT_EQ(s2pc->appList(), list);
    const std::string written = dev.records().usbWritten();
    ASSERT_EQ(written.size(), 308u);
    EXPECT_EQ(written.substr(0, 8), std::string("\x1B\x9A\x00\x01\x00\x00\x01\x2C", 8));
    EXPECT_EQ(usb.SendApplicationList(""), 0);
    EXPECT_EQ(dev.records().usbWritten().substr(308), std::string("\x1B\x9A\x00\x01\x00\x00\x00\x00", 8));
    EXPECT_EQ(s2pc->appListsTaken(), 2);
}

TEST_F(UsbDevice, Selection)
{
    USBApplicationList usb;
    usb.SetDeviceName("QVR M300");
    std::string doc = "kept";
    EXPECT_EQ(usb.getDeviceOption(doc), 0u) << "size 0 before a choice";
    EXPECT_EQ(doc, "");
    EXPECT_EQ(dev.records().usbWritten(),
              std::string("\x1B\x9A\x01\x01\0\0\0\0\x1B\x9A\x02\x01\0\0\0\0", 16));

    s2pc->choose(2, {{"Resolution", "DPI_600"}, {"FileName", std::string(1400, 'n')}});
    const std::string expected = s2pc->selection();
    ASSERT_GT(expected.size(), 1500u);
    EXPECT_EQ(usb.getDeviceOption(doc), expected.size());
    EXPECT_EQ(doc, expected);
}

TEST_F(UsbDevice, WrongDeviceAndNoLibrary)
{
    {
        USBApplicationList usb;
        usb.SetDeviceName("Other model");
        std::string doc;
        EXPECT_EQ(usb.getDeviceOption(doc), 0u);
        EXPECT_EQ(usb.SendApplicationList("x"), -1);
    }
    s2pc::SetProgramFolder(qvrtest::currentHome().tmp() / "empty");
    USBApplicationList none;
    none.SetDeviceName("QVR M300");
    std::string doc;
    EXPECT_EQ(none.getDeviceOption(doc), 0u);
    EXPECT_EQ(none.SendApplicationList("x"), -1);
    EXPECT_EQ(none.WriteData("x", 1), 0u);
    EXPECT_TRUE(dev.records().usbWritten().empty());
}

// A process of the device's user holding the lock of the device's node, past the library's wait:
// nothing is sent. Killed, it leaves the device free.
TEST_F(UsbDevice, PortHeldElsewhereUntilItsHolderDies)
{
    devsim::UsbHolder holder(socket);
    ASSERT_TRUE(holder.holding());
    {
        qvrtest::ScopedFakeClock clock; // the library's wait for the device passes at once
        orvellog::LogCapture log;
        USBApplicationList usb;
        usb.SetDeviceName("QVR M300");
        EXPECT_EQ(usb.SendApplicationList("list"), -1);
        EXPECT_TRUE(log.contains("[TavS2PC] DeviceWrite - FAILED-ORVELDeviceWrite"));
        EXPECT_TRUE(dev.records().usbWritten().empty());
    }
    holder.release();
    USBApplicationList usb;
    usb.SetDeviceName("QVR M300");
    EXPECT_EQ(usb.SendApplicationList("list"), 0);
    EXPECT_EQ(s2pc->appList(), "list");
}

// Another local user who makes first the files a port lock shared by name would take in /dev/shm
// stops none of a user's transfers.
TEST_F(UsbDevice, AnotherUsersFilesAtSharedPortNamesStopNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes the test's users";
    qvrtest::LocalUser user("qvrn"), other("qvro");
    ASSERT_TRUE(user.made()) << user.why();
    ASSERT_TRUE(other.made()) << other.why();
    // The device in a folder the user may reach (the test's home is root's alone), open to the user
    // as a printer's node is, and the user's own runtime folder.
    std::string base = "/tmp/qvr-usb-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    ::chmod(base.c_str(), 0711);
    const std::filesystem::path shared = std::filesystem::path(base) / "s2pc.usb";
    const std::filesystem::path runtime = std::filesystem::path(base) / "runtime";
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chown(runtime.c_str(), user.uid(), user.gid()), 0);
    ::chmod(runtime.c_str(), 0700);
    devsim::Options o = Options();
    o.usbSocket = shared;
    devsim::Device device{devsim::parseDescription(kDevice, DEVSIM_FIXTURES), o};
    std::shared_ptr<devsim::Scan2Pc> appList = devsim::Scan2Pc::attach(device);
    device.start();
    for (const std::string& file : {shared.string(), shared.string() + ".lock"})
        ASSERT_EQ(::chown(file.c_str(), user.uid(), user.gid()), 0) << file;
    std::vector<std::string> squatted;
    for (const wchar_t* name : {L"Global\\orveldevm.port.153", L"Global\\orveldevm.port.128"})
        squatted.push_back("/dev/shm" + plat::namedObjectPath('m', name));
    // Each user's part runs in a child test of its own: a fork of this process, whose device
    // threads run, could wait forever on a lock one of them held at the fork.
    const auto asUser = [](const qvrtest::LocalUser& who, const char* role, std::map<std::string, std::string> env) {
        env[qvrtest::kChildRoleVar] = role;
        env["QVR_AS_UID"] = std::to_string(who.uid());
        env["QVR_AS_GID"] = std::to_string(who.gid());
        return qvrtest::runSelf("UsbDeviceChild.DISABLED_AsUser", env, 60000);
    };
    std::string files;
    for (const std::string& file : squatted)
        files += file + "\n";
    const qvrtest::ChildResult squat = asUser(other, "squat", {{"QVR_SQUAT", files}});
    EXPECT_TRUE(squat.ok()) << squat.describe();
    const qvrtest::ChildResult sent = asUser(
        user, "send", {{"QVR_AS_RUNTIME", runtime.string()}, {"QVR_USB_BACKEND", "loopback:" + shared.string()}});
    EXPECT_TRUE(sent.ok()) << sent.describe();
    EXPECT_EQ(appList->appList(), "list");
    device.stop();
    for (const std::string& file : squatted)
        ::unlink(file.c_str());
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

// The child side of a user's part, as the user of QVR_AS_UID and QVR_AS_GID: "squat" makes the files
// QVR_SQUAT lists, one a line, first; "send" sends the device an application list from its own
// runtime folder (QVR_AS_RUNTIME).
TEST(UsbDeviceChild, DISABLED_AsUser)
{
    const std::string role = qvrtest::childRole();
    ASSERT_TRUE(role == "squat" || role == "send") << role;
    const char* uid = std::getenv("QVR_AS_UID");
    const char* gid = std::getenv("QVR_AS_GID");
    ASSERT_TRUE(uid && gid);
    s2pc::SetProgramFolder(std::filesystem::path(ORVELDEVM_LIBRARY).parent_path());
    ASSERT_TRUE(qvrtest::LocalUser::become(static_cast<uid_t>(std::stoul(uid)), static_cast<gid_t>(std::stoul(gid))));
    if (role == "squat") {
        std::istringstream files(std::getenv("QVR_SQUAT") ? std::getenv("QVR_SQUAT") : "");
        for (std::string file; std::getline(files, file);) {
            const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
            ASSERT_GE(fd, 0) << file;
            ::close(fd);
        }
        return;
    }
    // The user's own folder is the runtime folder and the home (its private folder below it).
    ::setenv("XDG_RUNTIME_DIR", std::getenv("QVR_AS_RUNTIME"), 1);
    ::setenv("HOME", std::getenv("QVR_AS_RUNTIME"), 1);
    USBApplicationList usb;
    usb.SetDeviceName("QVR M300");
    EXPECT_EQ(usb.SendApplicationList("list"), 0);
}

} // namespace
