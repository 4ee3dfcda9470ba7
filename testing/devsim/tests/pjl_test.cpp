// The PJL side of the simulated device over port 9100 and the USB loopback.
#include "devsim/device.h"
#include "devsim/frames.h"
#include "devsim/pjl.h"

#include "plat/usb.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include "tcp_client.h"
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const std::string kUel = "\x1b%-12345X";

using devsimtest::Client;

// A command in the common form.
std::string command(const std::string& line)
{
    return kUel + "@PJL\r\n" + line + "\r\n" + kUel;
}

const char* kDescription = R"(<device model="QVR T100">
  <usb vendor="0x1A2B" product="0x3C4D"/>
  <pjl fmu="BUSY" psfilesys="2" dimmtotal="12345678" dimmfree="345678" hddtotal="99" hddfree="9" enabledmacro="5"
       restart="20000">
    <font id="12" type="1" typeface="Courier" symbolset="10U"/>
    <font id="300" type="0" typeface="A typeface of more than twenty" symbolset="8U"/>
    <macro id="5"/><macro id="7"/>
    <psfont name="Courier" size="35000"/>
    <psform name="Invoice" size="1200"/>
    <reply command="@PJL INQUIRE PSFRMINFO=HDD" body=""/>
  </pjl>
</device>)";

struct Fixture : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    devsim::Device dev{devsim::parseDescription(kDescription, "."), devsim::Options::at(addr.ip())};
    void SetUp() override { dev.start(); }
};

using PjlSim = Fixture;

TEST_F(PjlSim, AnswersFixedLengthInquiries)
{
    struct Case {
        std::string line;
        std::size_t length;
        std::string expected; // the reply's start
    } cases[] = {
        {"@PJL INQUIRE PSFILESYS", 26, "@PJL INQUIRE PSFILESYS\r\n2"},
        {"@PJL INQUIRE PSDIMMSIZE", 58, "@PJL INQUIRE PSDIMMSIZE\r\n00000000123456780000000000345678"},
        {"@PJL INQUIRE PSHDDSIZE", 57, "@PJL INQUIRE PSHDDSIZE\r\n00000000000000990000000000000009"},
        {"@PJL INQUIRE PSFNTINFO=DIMM", 62, "@PJL INQUIRE PSFNTINFO=DIMM\r\n0000000000000001"},
        {"@PJL INQUIRE PSFNTINFO=HDD", 61, "@PJL INQUIRE PSFNTINFO=HDD\r\n0000000000000001"},
        {"@PJL INQUIRE PSFRMINFO=DIMM", 62, "@PJL INQUIRE PSFRMINFO=DIMM\r\n0000000000000001"},
    };
    Client c(addr.ip(), 9100);
    for (const auto& k : cases) {
        c.send(command(k.line));
        std::string r = c.receive(k.length);
        EXPECT_EQ(r.size(), k.length) << k.line;
        EXPECT_EQ(r.substr(0, k.expected.size()), k.expected) << k.line;
        EXPECT_EQ(c.receive(1, 50), "") << k.line; // nothing beyond the fixed length
    }
    c.send(command("@PJL INQUIRE PSFRMINFO=HDD")); // configured silent
    EXPECT_EQ(c.receive(1, 100), "");
}

TEST_F(PjlSim, ListingSizeMatchesTheAnnouncedOne)
{
    Client c(addr.ip(), 9100);
    c.send(command("@PJL INQUIRE PSFNTINFO=DIMM"));
    std::string r = c.receive(62);
    std::size_t size = std::stoul(r.substr(45, 16));
    c.send(command("@PJL FSPSDIRLIST NAME=\"1:/RESOURCE/fonts\""));
    std::string listing = c.receive(size);
    ASSERT_EQ(listing.size(), size);
    EXPECT_NE(listing.find("\nCourier TYPE=FILE SIZE=35000\n"), std::string::npos);
    EXPECT_EQ(listing.back(), '\f');
    EXPECT_EQ(listing.find("Invoice"), std::string::npos);
}

TEST_F(PjlSim, AnswersStatusAndBinaryInventoriesAndLogsInOrder)
{
    Client c(addr.ip(), 9100);
    c.send(kUel + "@PJL INFO STATUS\r\n" + kUel);
    std::string status = c.receive(4096, 200);
    EXPECT_EQ(status.substr(0, 18), "@PJL INFO STATUS\r\n");
    EXPECT_NE(status.find("FMU=BUSY\r\n"), std::string::npos);
    EXPECT_EQ(status.back(), '\f');

    c.send(command("@PJL FSFONTINFO"));
    std::string fonts = c.receive(2 + 2 * 26);
    ASSERT_EQ(fonts.size(), 54u);
    EXPECT_EQ(fonts.substr(0, 5), std::string("\x00\x02\x01\x00\x0c", 5));
    EXPECT_EQ(fonts.substr(5, 23), "Courier             10U");
    EXPECT_EQ(fonts.substr(31, 23), "A typeface of more t8U ");

    c.send(command("@PJL FSMACROINFO"));
    EXPECT_EQ(c.receive(8), devsim::fromHex("00 05 00 02 00 05 00 07"));
    c.send(command("@PJL FSMACROID = 7"));
    c.send(command("@PJL FSMULTIDELETEMACRO = 5") + "@PJL FLASH MULTIJOBEND\r\n");
    c.send(command("@PJL FSMACROINFO"));
    EXPECT_EQ(c.receive(6), devsim::fromHex("00 07 00 01 00 07"));

    std::vector<std::string> expected = {"@PJL INFO STATUS",
                                         "@PJL FSFONTINFO",
                                         "@PJL FSMACROINFO",
                                         "@PJL FSMACROID = 7",
                                         "@PJL FSMULTIDELETEMACRO = 5",
                                         "@PJL FLASH MULTIJOBEND",
                                         "@PJL FSMACROINFO"};
    EXPECT_EQ(dev.pjl().lines(), expected);
    EXPECT_EQ(dev.pjl().commands().front().connection, 1);
}

TEST_F(PjlSim, TakesDownloadDataUpToTheNextUel)
{
    qvrtest::ScopedFakeClock clock; // the restart window does not end while the test runs
    Client c(addr.ip(), 9100);
    std::string data = "\x1b&f00007Y\x1b&f0X" +
                       std::string("abc\x1b"
                                   "E\0z",
                                   6) +
                       "\x1b&f1X";
    std::string job = kUel + "@PJL\r\n@PJL FSMULTIDOWNLOADMACRO SIZE=6\r\n" + data + kUel;
    for (std::size_t i = 0; i < job.size(); i += 5) // arrives in pieces
        c.send(job.substr(i, 5));
    c.send(kUel + "@PJL\r\n@PJL PSDOWNLOADFONT NAME=Courier SIZE=3 CHECKSUM=38\r\nabc" + kUel + "\r\n" +
           "@PJL FLASH MULTIJOBEND\r\n");
    for (int i = 0; i < 200 && dev.pjl().commands().size() < 3; ++i)
        usleep(5000);
    auto got = dev.pjl().commands();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].line, "@PJL FSMULTIDOWNLOADMACRO SIZE=6");
    EXPECT_EQ(got[0].data, data);
    EXPECT_EQ(got[1].data, "abc");
    EXPECT_EQ(got[2].line, "@PJL FLASH MULTIJOBEND");
    // The storage holds what came, once each, and the hard disk's free kilobytes went down.
    devsim::Pjl state = dev.pjl().state();
    EXPECT_EQ(state.macros, (std::vector<std::uint16_t>{5, 7}));
    ASSERT_EQ(state.psFonts.size(), 1u);
    EXPECT_EQ(state.psFonts[0].name, "Courier");
    EXPECT_EQ(state.psFonts[0].size, 3u);
    EXPECT_EQ(state.hddFree, 7); // one kilobyte each
    std::string reply;
    dev.pjl().answer("@PJL FLASH FORMAT", reply);
    state = dev.pjl().state();
    EXPECT_TRUE(state.macros.empty() && state.fonts.empty() && state.psFonts.empty() &&
                state.psForms.empty());
    EXPECT_EQ(state.hddFree, 99);
    EXPECT_EQ(state.dimmFree, 12345678);
    // The single download restarted the device: new connections are refused.
    EXPECT_TRUE(dev.refusingConnections());
    Client refused(addr.ip(), 9100);
    EXPECT_FALSE(refused.connected());
    clock->advance(20000);
    for (int i = 0; i < 400 && dev.refusingConnections(); ++i)
        usleep(5000);
    Client again(addr.ip(), 9100);
    EXPECT_TRUE(again.connected());
}

// Downloads whose data hold pieces of a UEL and an ESC just before the closing one, with an
// announced size short of the data and none at all: the same commands, data and answers however
// the stream is split in two, and fed a byte at a time.
TEST(PjlChain, TakesTheSameDownloadsAtEverySplit)
{
    devsim::Device dev{devsim::parseDescription("<device model=\"QVR T100\"><pjl/></device>", "."),
                       devsim::Options::at("127.0.0.1")};
    const std::string font = std::string("\x1b*c12Dxy\x1b%-1234") + "5\x1b%-12345Z\x1b";
    const std::string macro = "\x1b&f3Y\x1b%";
    const std::string job = kUel + "@PJL\r\n@PJL FSMULTIDOWNLOADFONT SIZE=20\r\n" + font + kUel +
                            "@PJL FSMULTIDOWNLOADMACRO\r\n" + macro + kUel + "\r\n" + "@PJL INFO STATUS\r\n" +
                            kUel;
    auto run = [&](const std::vector<std::string>& pieces) {
        dev.pjl().clear();
        devsim::FrameChain chain;
        chain.add(dev.pjl().makeHandler(true));
        std::string replies;
        for (const auto& p : pieces)
            replies += chain.feed(p);
        EXPECT_EQ(chain.pending(), 0u);
        return replies;
    };
    auto check = [&](const std::string& replies, const std::string& how) {
        SCOPED_TRACE(how);
        auto got = dev.pjl().commands();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].data, font);
        EXPECT_EQ(got[1].line, "@PJL FSMULTIDOWNLOADMACRO");
        EXPECT_EQ(got[1].data, macro);
        EXPECT_EQ(got[2].line, "@PJL INFO STATUS");
        EXPECT_EQ(replies.rfind("@PJL INFO STATUS\r\nCODE=10001\r\n", 0), 0u);
    };
    for (std::size_t i = 0; i <= job.size(); ++i)
        check(run({job.substr(0, i), job.substr(i)}), "split at " + std::to_string(i));
    std::vector<std::string> bytes;
    for (char c : job)
        bytes.emplace_back(1, c);
    check(run(bytes), "a byte at a time");
}

TEST_F(PjlSim, AnswersOverUsbAndRefusesOpensWhileRestarting)
{
    qvrtest::LoopbackAddress usbAddr;
    devsim::Options o = devsim::Options::at(usbAddr.ip());
    o.usbSocket = std::filesystem::temp_directory_path() / ("pjl-" + usbAddr.ip() + ".usb");
    devsim::Device usbDev(devsim::parseDescription(kDescription, "."), o);
    usbDev.start();
    auto usb = plat::makeLoopbackUsbDevice(o.usbSocket.string());
    ASSERT_EQ(usb->open(0x1A2B, 0x3C4D), plat::UsbStatus::Ok);
    std::string cmd = command("@PJL INQUIRE PSFILESYS");
    std::size_t n = 0;
    ASSERT_EQ(usb->write(cmd.data(), cmd.size(), n, 1000), plat::UsbStatus::Ok);
    char reply[64] = {};
    ASSERT_EQ(usb->read(reply, 26, n, 1000), plat::UsbStatus::Ok);
    EXPECT_EQ(std::string(reply, n), "@PJL INQUIRE PSFILESYS\r\n2\f");
    cmd = kUel + "@PJL FLASH FORMAT\r\n" + kUel;
    ASSERT_EQ(usb->write(cmd.data(), cmd.size(), n, 1000), plat::UsbStatus::Ok);
    usb->close();
    EXPECT_TRUE(usbDev.refusingConnections());
    EXPECT_EQ(usb->open(0x1A2B, 0x3C4D), plat::UsbStatus::NoDevice);
    usbDev.refuseConnections(0);
    EXPECT_EQ(usb->open(0x1A2B, 0x3C4D), plat::UsbStatus::Ok);
    ASSERT_EQ(usbDev.pjl().commands().size(), 2u);
    EXPECT_TRUE(usbDev.pjl().commands()[0].usb);
}

} // namespace
