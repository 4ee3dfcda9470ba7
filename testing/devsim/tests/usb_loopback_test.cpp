// The loopback USB backend against the simulated device's USB side.
#include "devsim/device.h"
#include "devsim/frames.h"

#include "plat/usb.h"
#include "plat/usb_ports.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/localuser.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using devsim::fromHex;
using plat::UsbStatus;

// A file's bytes.
std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* kDescription = R"(<device model="QVR T100">
  <usb vendor="0x1A2B" product="0x3C4D" deviceid="MFG:QVR;MDL:QVR T100;FWV:V1_2.34 build;">
    <document selector="0xF4" body="&lt;DeviceCapability/&gt;"/>
    <document selector="0xF5" body="&lt;root&gt;&lt;QVRInfo/&gt;&lt;/root&gt;"/>
    <document selector="0xF6" body="solution" accept="0"/>
    <settings body="&lt;PrinterSettingsInfo/&gt;"/>
    <registration reply="&lt;Result&gt;OK&lt;/Result&gt;"/>
    <picture file="printer.png"/>
    <datetime current="2026-12-18T12:00:00"/>
    <vendor code="0x02" reply="01 02 03 04 05 06 07 08"/>
    <vendor code="0x56" reply="56 31 5F 32 2E 33 34 20 62 75 69 6C 64"/>
    <chunked code="0x0D" file="sm.xml"/>
    <chunked code="0x1D" file="scan.xml" length="60000"/>
    <diagnostic data="00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15"/>
  </usb>
  <jobaccounting><answer result="0xF7"/></jobaccounting>
</device>)";

struct Usb : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    devsim::Device dev{devsim::parseDescription(kDescription, DEVSIM_FIXTURES), options()};
    std::unique_ptr<plat::UsbDevice> usb;

    devsim::Options options()
    {
        auto o = devsim::Options::at(addr.ip());
        o.usbSocket = qvrtest::currentHome().tmp() / "devsim.usb";
        return o;
    }
    void SetUp() override
    {
        dev.start();
        usb = plat::makeLoopbackUsbDevice(dev.usbSocket().string());
        ASSERT_EQ(usb->open(0x1A2B, 0x3C4D), UsbStatus::Ok);
    }
    // Writes a whole frame.
    void put(const std::string& bytes)
    {
        std::size_t n = 0;
        ASSERT_EQ(usb->write(bytes.data(), bytes.size(), n, 0), UsbStatus::Ok);
        ASSERT_EQ(n, bytes.size());
    }
    // Reads up to n bytes.
    std::string get(std::size_t n)
    {
        std::string out(n, '\0');
        std::size_t got = 0;
        usb->read(out.data(), n, got, 0);
        out.resize(got);
        return out;
    }
    // One vendor request's reply.
    std::string vendor(std::uint8_t code, std::uint16_t value, std::size_t len)
    {
        std::string out(len, '\0');
        std::size_t got = 0;
        EXPECT_EQ(
            usb->vendorRequest({code, std::uint8_t(value >> 8), std::uint8_t(value)}, out.data(), len, got),
            UsbStatus::Ok);
        out.resize(got);
        return out;
    }
};

TEST_F(Usb, OpensOnlyWithTheDescribedIdsAndRecordsTheSession)
{
    auto other = plat::makeLoopbackUsbDevice(dev.usbSocket().string());
    EXPECT_EQ(other->open(0x1A2B, 0x0001), UsbStatus::NoDevice);
    EXPECT_FALSE(other->isOpen());

    std::string id;
    ASSERT_EQ(usb->deviceId(id), UsbStatus::Ok);
    EXPECT_EQ(id, "MFG:QVR;MDL:QVR T100;FWV:V1_2.34 build;");
    usb->setTimeouts({20000, 7000, 10000, 2000, 1});
    put("x");
    EXPECT_EQ(get(10), ""); // nothing to read: a time-out, not a hang
    usb->close();

    auto recs = dev.records().usb();
    using K = devsim::UsbRecord::Kind;
    std::vector<K> kinds;
    for (const auto& r : recs)
        kinds.push_back(r.kind);
    EXPECT_EQ(kinds,
              (std::vector<K>{K::Open, K::Timeouts, K::DeviceId, K::Timeouts, K::Write, K::Read, K::Close}));
    EXPECT_EQ(recs[3].whole, 20000u);
    EXPECT_EQ(recs[3].read, 10000u);
    EXPECT_EQ(recs[3].between, 2000u);
    EXPECT_EQ(recs[3].retries, 1);
    EXPECT_EQ(recs[4].timeoutMs, 7000u); // 0 takes the profile's write time-out
    EXPECT_EQ(recs[5].timeoutMs, 10000u);
}

// A device list shows the description's strings; a device without them shows empty ones.
TEST(UsbPortList, ShowsTheDescriptorStrings)
{
    qvrtest::LoopbackAddress a, b;
    devsim::Description named;
    named.usb.serial = "SER-1";
    named.usb.productName = "QVR F100";
    named.usb.manufacturer = "Veltor";
    devsim::Description plain;
    plain.usb.productId = 0x0001;
    auto at = [](const qvrtest::LoopbackAddress& ip, const char* name) {
        auto o = devsim::Options::at(ip.ip());
        o.usbSocket = qvrtest::currentHome().tmp() / name;
        return o;
    };
    devsim::Device first(named, at(a, "a.usb")), second(plain, at(b, "b.usb"));
    first.start();
    second.start();
    const std::string list = "loopback:" + first.usbSocket().string() + ";" + second.usbSocket().string();
    setenv("QVR_USB_BACKEND", list.c_str(), 1);
    std::vector<plat::UsbPrinterPort> ports = plat::listUsbPrinterPorts();
    unsetenv("QVR_USB_BACKEND");
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].serial, "SER-1");
    EXPECT_EQ(ports[0].product, "QVR F100");
    EXPECT_EQ(ports[0].manufacturer, "Veltor");
    EXPECT_EQ(ports[1].productId, 0x0001);
    EXPECT_EQ(ports[1].serial + ports[1].product + ports[1].manufacturer, "");
}

// A user who may not write the machine's hive still gets a port name for the device it sees, numbered
// above the machine's numbers in the user's own hive, the same at every look; the machine's numbers
// stay as they were.
TEST(UsbPortList, APlainUserGetsItsDevicesPortName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes the test's users";
    namespace fs = std::filesystem;
    qvrtest::LocalUser user("qvru");
    ASSERT_TRUE(user.made()) << user.why();
    // The machine's folders, root's and readable by all, and the user's home, below a folder both
    // may pass (the test's home is root's alone).
    std::string base = "/tmp/qvr-usbports-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    ::chmod(base.c_str(), 0711);
    const fs::path machine = fs::path(base) / "machine", home = fs::path(base) / "home";
    fs::create_directories(machine);
    ::chmod(machine.c_str(), 0755);
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), user.uid(), user.gid()), 0);
    // A device root numbered first.
    {
        const char* saved = std::getenv("QVR_MACHINE_CONFIG_DIR");
        const std::string restore = saved ? saved : "";
        ::setenv("QVR_MACHINE_CONFIG_DIR", machine.c_str(), 1);
        EXPECT_EQ(plat::usbPortNumberFor(0x1A2B, 0x3C4D, "SER-ROOT"), 1u);
        ::setenv("QVR_MACHINE_CONFIG_DIR", restore.c_str(), 1);
    }
    std::vector<std::pair<fs::path, std::string>> before;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(machine))
        if (e.is_regular_file())
            before.emplace_back(e.path(), contents(e.path()));
    qvrtest::LoopbackAddress a;
    auto o = devsim::Options::at(a.ip());
    o.usbSocket = fs::path(base) / "user.usb";
    devsim::Description d;
    d.usb.serial = "SER-USER";
    devsim::Device device(d, o);
    device.start();
    for (const std::string& file : {o.usbSocket.string(), o.usbSocket.string() + ".lock"})
        ASSERT_EQ(::chown(file.c_str(), user.uid(), user.gid()), 0) << file;
    const qvrtest::ChildResult r = qvrtest::runSelf("UsbPortListChild.DISABLED_AsUser",
                                                    {{qvrtest::kChildRoleVar, "user"},
                                                     {"QVR_AS_UID", std::to_string(user.uid())},
                                                     {"QVR_AS_GID", std::to_string(user.gid())},
                                                     {"QVR_AS_HOME", home.string()},
                                                     {"QVR_AS_MACHINE", machine.string()},
                                                     {"QVR_USB_BACKEND", "loopback:" + o.usbSocket.string()}},
                                                    60000);
    EXPECT_TRUE(r.ok()) << r.describe();
    for (const auto& [file, text] : before)
        EXPECT_EQ(contents(file), text) << file;
    std::error_code ec;
    fs::remove_all(base, ec);
}

// The user's side: its device listed twice under one port name above the machine's, and found by
// its serial number.
TEST(UsbPortListChild, DISABLED_AsUser)
{
    ASSERT_EQ(qvrtest::childRole(), "user");
    ASSERT_TRUE(qvrtest::LocalUser::become(static_cast<uid_t>(std::stoul(std::getenv("QVR_AS_UID"))),
                                           static_cast<gid_t>(std::stoul(std::getenv("QVR_AS_GID")))));
    const std::string home = std::getenv("QVR_AS_HOME");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("QVR_MACHINE_CONFIG_DIR", std::getenv("QVR_AS_MACHINE"), 1);
    for (int look = 0; look < 2; ++look) {
        const std::vector<plat::UsbPrinterPort> ports = plat::listUsbPrinterPorts();
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_EQ(ports[0].serial, "SER-USER");
        EXPECT_EQ(ports[0].portName, L"USB002");
    }
    EXPECT_EQ(plat::usbPortNameForSerial("SER-USER"), L"USB002");
    EXPECT_EQ(plat::usbPortNameForSerial("SER-ROOT"), L"USB001");
}

// The watcher reports a device that starts answering after the watch began, and its leaving.
TEST(UsbPortList, TheWatcherReportsArrivalsAndRemovals)
{
    qvrtest::LoopbackAddress a;
    auto o = devsim::Options::at(a.ip());
    o.usbSocket = qvrtest::currentHome().tmp() / "watched.usb";
    devsim::Description d;
    d.usb.serial = "SER-W";
    const std::string list = "loopback:" + o.usbSocket.string();
    setenv("QVR_USB_BACKEND", list.c_str(), 1);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<plat::UsbPrinterWatcher::Change, std::wstring>> seen;
    plat::UsbPrinterWatcher watcher;
    ASSERT_TRUE(watcher.start([&](plat::UsbPrinterWatcher::Change c, const plat::UsbPrinterPort& p) {
        std::lock_guard<std::mutex> g(lock);
        seen.emplace_back(c, p.portName);
        changed.notify_all();
    }));
    EXPECT_FALSE(watcher.start([](auto, const auto&) {}));
    auto waitFor = [&](std::size_t n) {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::seconds(10), [&] { return seen.size() >= n; });
    };
    auto device = std::make_unique<devsim::Device>(d, o);
    device->start();
    ASSERT_TRUE(waitFor(1));
    device.reset();
    ASSERT_TRUE(waitFor(2));
    watcher.stop();
    unsetenv("QVR_USB_BACKEND");
    EXPECT_FALSE(watcher.running());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, plat::UsbPrinterWatcher::Change::Arrival);
    EXPECT_EQ(seen[1].first, plat::UsbPrinterWatcher::Change::Removal);
    EXPECT_EQ(seen[0].second, plat::usbPortNameForSerial("SER-W"));
    EXPECT_EQ(seen[1].second, seen[0].second);
}

TEST_F(Usb, DocumentFramesReadAndWrite)
{
    // Length, then data.
    put(fromHex("1B 24 F5 00 00 00 00 00 00 00"));
    std::string head = get(10);
    ASSERT_EQ(head.size(), 10u);
    EXPECT_EQ(head.substr(0, 2), "\x1b\x24");
    std::uint32_t n = devsim::getU32(head, 6);
    EXPECT_EQ(n, std::string("<root><QVRInfo/></root>").size());
    put(fromHex("1B 24 F5 01 00 00 00 00 00 00"));
    EXPECT_EQ(get(n), "<root><QVRInfo/></root>");

    // A 70000-byte write carries 00 01 11 70; the device accepts it and serves it back.
    std::string doc(70000, 'a');
    put(fromHex("1B 24 F5 02 00 00 00 01 11 70") + doc.substr(0, 30000));
    EXPECT_EQ(get(10), ""); // no answer before the whole document came
    put(doc.substr(30000));
    EXPECT_EQ(get(10), fromHex("1B 24 F5 02 00 00 00 00 00 01"));
    put(fromHex("1B 24 F5 00 00 00 00 00 00 00"));
    EXPECT_EQ(devsim::getU32(get(10), 6), 70000u);
    put(fromHex("1B 24 F5 01 00 00 00 00 00 00"));
    EXPECT_EQ(get(70000), doc);

    // The solution document refuses writes (byte 9 is 0).
    put(fromHex("1B 24 F6 02 00 00 00 00 00 01") + "x");
    EXPECT_EQ(get(10), fromHex("1B 24 F6 02 00 00 00 00 00 00"));

    // The clock document.
    put(fromHex("1B 24 F5 03 00 00 00 00 00 01"));
    head = get(10);
    std::string body = get(devsim::getU32(head, 6));
    EXPECT_NE(body.find("<DateTime CURRENT=\"2026-12-18T12:00:00\"/>"), std::string::npos) << body;
}

TEST_F(Usb, SettingsRegistrationPictureAndLogin)
{
    put(fromHex("1B 23 00 00 00 04 41 4C 4C 3F"));
    std::string head = get(8);
    ASSERT_EQ(head.size(), 8u);
    std::uint32_t n = devsim::getU32(head, 2);
    put(fromHex("1B 23 00 00 00 04 44 41 54 41"));
    EXPECT_EQ(get(n), "<PrinterSettingsInfo/>");
    put(fromHex("1B 23 00 00 00 03") + "new");
    EXPECT_EQ(get(8), fromHex("1B 23 00 00 00 00 00 00"));

    put(fromHex("1B 9A 03 01 00 00 00 05") + "hello");
    head = get(8);
    EXPECT_EQ(head.substr(0, 2), fromHex("1B 9A"));
    EXPECT_EQ(get(devsim::getU32(head, 4)), "<Result>OK</Result>");

    put(fromHex("1B 91 00 00 00 00 00 03 00 00 00 01 00 00 00 00"));
    head = get(16);
    std::string picture = get(devsim::getU32(head, 12));
    EXPECT_EQ(picture.substr(1, 3), "PNG");

    put(fromHex("1B 91 00 00 00 00 00 04 00 00 00 01 00 00 00 B1") + std::string(177, '\0'));
    head = get(16);
    EXPECT_EQ(get(devsim::getU32(head, 12)).substr(0, 2), fromHex("FF F7"));

    // The diagnostic query: 32 bytes, length 28 in bytes 2-3, the data from byte 10.
    put(fromHex("1B A4 00 05 50 E0 82 C1 41"));
    std::string diag = get(32);
    ASSERT_EQ(diag.size(), 32u);
    EXPECT_EQ(diag.substr(0, 4), fromHex("1B A4 00 1C"));
    EXPECT_EQ(diag.substr(10, 2), fromHex("00 01"));
    EXPECT_EQ(std::uint8_t(diag[31]), 0x15);
}

TEST_F(Usb, VendorRequestsAndChunkedDocuments)
{
    EXPECT_EQ(vendor(0x02, 0, 255), fromHex("01 02 03 04 05 06 07 08"));
    EXPECT_EQ(vendor(0x56, 0, 64), "V1_2.34 build");
    EXPECT_EQ(vendor(0x02, 0, 4), fromHex("01 02 03 04")); // cut to the length asked

    // The status document: its length in bytes 2-5, then chunks of 255.
    std::string len = vendor(0x0D, 0, 8);
    ASSERT_EQ(len.size(), 8u);
    std::uint32_t n = devsim::getU32(len, 2);
    std::string doc;
    for (std::uint32_t c = 1; c <= n / 255 + 1; ++c)
        doc += vendor(0x0D, static_cast<std::uint16_t>(c), 255);
    EXPECT_EQ(doc.size(), n);
    EXPECT_NE(doc.find("<StatusMonitorInfo>"), std::string::npos);

    // An announced length beyond the real document: 60000 bytes, the last chunk of 75.
    EXPECT_EQ(devsim::getU32(vendor(0x1D, 0, 8), 2), 60000u);
    EXPECT_EQ(vendor(0x1D, 235, 255).size(), 255u);
    EXPECT_EQ(vendor(0x1D, 236, 255).size(), 75u);
    EXPECT_EQ(vendor(0x1D, 300, 255).size(), 0u);

    // A request the device does not know is refused.
    char buf[8];
    std::size_t got = 0;
    EXPECT_EQ(usb->vendorRequest({0x77, 0, 0}, buf, sizeof buf, got), UsbStatus::Failed);
    auto recs = dev.records().usb();
    EXPECT_EQ(recs.back().kind, devsim::UsbRecord::Kind::Vendor);
    EXPECT_EQ(recs.back().data, fromHex("77 00 00"));
}

TEST(UsbChunks, LengthsAtTheChunkEdges)
{
    // 255 bytes: chunks of 255 and 0; 256 bytes: 255 and 1.
    for (auto [size, last] : {std::pair{255, 0}, std::pair{256, 1}}) {
        devsim::Description d;
        d.usb.chunked[0x0D].bytes = std::string(static_cast<std::size_t>(size), 'z');
        std::string r;
        ASSERT_TRUE(devsim::vendorReply(d, 0x0D, 1, r));
        EXPECT_EQ(r.size(), 255u);
        ASSERT_TRUE(devsim::vendorReply(d, 0x0D, 2, r));
        EXPECT_EQ(r.size(), static_cast<std::size_t>(last));
    }
    devsim::Description d;
    d.usb.chunked[0x0D].announcedLength = -5;
    std::string r;
    ASSERT_TRUE(devsim::vendorReply(d, 0x0D, 0, r));
    EXPECT_EQ(r, fromHex("00 00 FF FF FF FB 00 00"));
}

TEST(UsbFrames, PartialUnknownAndOversizedInput)
{
    devsim::Description d;
    d.usb.documents[0xF5].bytes = "doc";
    std::size_t logins = 0;
    auto chain = devsim::makeUsbChain(d, logins);
    // One byte at a time still gives one answer.
    std::string frame = fromHex("1B 24 F5 00 00 00 00 00 00 00"), out;
    for (char c : frame)
        out += chain.feed(std::string(1, c));
    EXPECT_EQ(out, fromHex("1B 24 F5 00 00 00 00 00 00 03"));
    // Print data before a frame is passed over.
    EXPECT_EQ(chain.feed("plain text\x0c" + fromHex("1B 24 F5 01 00 00 00 00 00 00")), "doc");
    // A frame announcing 4 GB is dropped, and the next frame is answered.
    EXPECT_EQ(chain.feed(fromHex("1B 24 F5 02 00 00 FF FF FF FF") + "abc"), "");
    EXPECT_EQ(chain.pending(), 0u);
    EXPECT_EQ(chain.feed(frame), fromHex("1B 24 F5 00 00 00 00 00 00 03"));
}

} // namespace

namespace {

// A device whose answers are off in the ways a client must survive.
const char* kOddDescription = R"(<device model="QVR T200">
  <usb deviceidhex="00 4D 46 47" writes="fail"/>
</device>)";

const char* kLyingDescription = R"(<device model="QVR T300">
  <usb>
    <document selector="0xF5" body="short" length="0xFFFFFFFF"/>
    <settings body="s" length="70000"/>
    <registration reply="text" header="1B 00 03 01 00 00 00 04"/>
    <picture body="tiny" length="100001"/>
  </usb>
  <jobaccounting><answer result="0xF1" body="FF F1 00" length="80"/></jobaccounting>
</device>)";

// Opens the loopback USB side of a device described by `xml`, with nothing in between.
struct UsbRig {
    qvrtest::LoopbackAddress addr;
    devsim::Device dev;
    std::unique_ptr<plat::UsbDevice> usb;
    explicit UsbRig(const char* xml) : dev(devsim::parseDescription(xml, "."), options(addr))
    {
        dev.start();
        usb = plat::makeLoopbackUsbDevice(dev.usbSocket().string());
    }
    static devsim::Options options(const qvrtest::LoopbackAddress& a)
    {
        auto o = devsim::Options::at(a.ip());
        o.usbSocket = qvrtest::currentHome().tmp() / ("devsim-" + a.ip() + ".usb");
        return o;
    }
    // Writes a frame and reads back up to `n` bytes.
    std::string ask(const std::string& frame, std::size_t n)
    {
        std::size_t done = 0;
        EXPECT_EQ(usb->write(frame.data(), frame.size(), done, 0), UsbStatus::Ok);
        std::string out(n, '\0');
        usb->read(out.data(), n, done, 0);
        out.resize(done);
        return out;
    }
};

TEST(UsbOddDevice, IdentificationWithALeadingZeroAndFailingWrites)
{
    UsbRig rig(kOddDescription);
    ASSERT_EQ(rig.usb->open(0x1A2B, 0x3C4D), UsbStatus::Ok);
    std::string id;
    ASSERT_EQ(rig.usb->deviceId(id), UsbStatus::Ok);
    EXPECT_EQ(id, std::string("\0MFG", 4));
    std::size_t n = 7;
    EXPECT_EQ(rig.usb->write("abc", 3, n, 0), UsbStatus::Failed);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(rig.dev.records().usbWritten(), "abc"); // still recorded

    UsbRig silent(R"(<device model="M"><usb/></device>)");
    ASSERT_EQ(silent.usb->open(0x1A2B, 0x3C4D), UsbStatus::Ok);
    EXPECT_EQ(silent.usb->deviceId(id), UsbStatus::Failed);
}

TEST(UsbOddDevice, AnnouncedLengthsThatAreNotTheRealOnes)
{
    UsbRig rig(kLyingDescription);
    ASSERT_EQ(rig.usb->open(0x1A2B, 0x3C4D), UsbStatus::Ok);
    struct Case {
        std::string frame;
        std::size_t headLength, at;
        std::uint32_t announced;
    } cases[] = {
        {fromHex("1B 24 F5 00 00 00 00 00 00 00"), 10, 6, 0xFFFFFFFF},
        {fromHex("1B 23 00 00 00 04 41 4C 4C 3F"), 8, 2, 70000},
        {fromHex("1B 91 00 00 00 00 00 03 00 00 00 01 00 00 00 00"), 16, 12, 100001},
        {fromHex("1B 91 00 00 00 00 00 04 00 00 00 01 00 00 00 B1") + std::string(177, '\0'), 16, 12, 80},
    };
    for (const auto& c : cases) {
        std::string head = rig.ask(c.frame, c.headLength);
        ASSERT_EQ(head.size(), c.headLength);
        EXPECT_EQ(devsim::getU32(head, c.at), c.announced);
        std::string rest(1 << 20, '\0');
        std::size_t got = 0;
        rig.usb->read(rest.data(), rest.size(), got, 0); // what follows the header
    }
    // A new session does not see what the last one left unread.
    rig.ask(fromHex("1B 24 F5 00 00 00 00 00 00 00"), 4);
    rig.usb->close();
    ASSERT_EQ(rig.usb->open(0x1A2B, 0x3C4D), UsbStatus::Ok);
    EXPECT_EQ(rig.ask(fromHex("1B 24 F5 01 00 00 00 00 00 00"), 100), "short");

    // The registration header as described, wrong lead bytes and all.
    EXPECT_EQ(rig.ask(fromHex("1B 9A 03 01 00 00 00 01") + "r", 12),
              fromHex("1B 00 03 01 00 00 00 04") + "text");
}

} // namespace

// A sleeper answers the power-save query, reads asleep until woken and a while after, and a vendor
// reply set while it runs stands in for the description's.
TEST(UsbSleeper, SleepsUntilWokenAndRepliesChangeWhileItRuns)
{
    qvrtest::ScopedFakeClock clock;
    qvrtest::LoopbackAddress addr;
    auto o = devsim::Options::at(addr.ip());
    o.httpPort = o.rawPort = 0;
    o.usbSocket = qvrtest::currentHome().tmp() / "sleeper.usb";
    devsim::Device dev(devsim::parseDescription(R"(<device model="m"><usb deviceid="MDL:m;">
        <vendor code="0x02" reply="04 00 00 00 64 64 64 64"/><sleep wake-ms="1200"/></usb></device>)",
                                                "."),
                       o);
    dev.start();
    auto usb = plat::makeLoopbackUsbDevice(dev.usbSocket().string());
    ASSERT_EQ(usb->open(0x1A2B, 0x3C4D), UsbStatus::Ok);
    auto vendor = [&](std::uint8_t code, std::uint16_t value) {
        std::string out(255, '\0');
        std::size_t got = 0;
        EXPECT_EQ(
            usb->vendorRequest({code, std::uint8_t(value >> 8), std::uint8_t(value)}, out.data(), 255, got),
            UsbStatus::Ok);
        out.resize(got);
        return out;
    };
    EXPECT_EQ(vendor(0xE0, 0x0100), "PWRNAP");
    EXPECT_EQ(vendor(0x02, 0), fromHex("04 AA AA AA 64 64 64 64"));
    clock->advance(60000);
    EXPECT_EQ(vendor(0x02, 0), fromHex("04 AA AA AA 64 64 64 64")) << "asleep until asked to wake";
    EXPECT_EQ(vendor(0x99, 0), "");
    clock->advance(1199);
    EXPECT_EQ(vendor(0x02, 0), fromHex("04 AA AA AA 64 64 64 64"));
    clock->advance(1);
    EXPECT_EQ(vendor(0x02, 0), fromHex("04 00 00 00 64 64 64 64"));

    dev.setUsbVendorReply(0x03, 0, std::string("TAG1234\0", 8));
    EXPECT_EQ(vendor(0x03, 0), std::string("TAG1234\0", 8));
    dev.setUsbVendorReply(0x02, 0, fromHex("08 00 00 00 01 02 03 04"));
    EXPECT_EQ(vendor(0x02, 0), fromHex("08 00 00 00 01 02 03 04"));
    dev.setUsbVendorReply(0x02, 0, std::nullopt);
    EXPECT_EQ(vendor(0x02, 0), fromHex("04 00 00 00 64 64 64 64"));
}
