// The file-sending dialog's chunks, repeats of short writes, texts and keys, against the simulated
// device over port 9100 and over loopback USB.
#include "settings/CSendFile.h"

#include "FakeDialogHost.h"
#include "TestApp.h"
#include "UIManager.h"
#include "devsim/device.h"
#include "plat/folders.h"
#include "plat/path.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"
#include "send_file_support.h"
#include "usb_fixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

const std::string kUel = "\x1b%-12345X";
const std::string kHeader = "@PJL PSDOWNLOADFORM NAME=f SIZE=0 CHECKSUM=0\r\n";
const std::uint32_t kHeaderLength = static_cast<std::uint32_t>(kUel.size() + 6 + kHeader.size());
const std::uint32_t kUelLength = static_cast<std::uint32_t>(kUel.size());

using sendfiletest::Messages;
using sendfiletest::writeFile;

// What one run of the dialog left.
struct Outcome {
    int result = 0;
    std::vector<std::uint32_t> writes;
    QString percent, status, size, path;
    std::uint64_t sent = 0;
};

// Runs the dialog for one file on an open connection; the last file is ended with Enter.
Outcome send(const DeviceData& device, const std::string& body, bool last)
{
    auto path = writeFile("send.bin", body);
    CSendFile::SetTestHook([](CSendFile& d) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &enter);
    });
    CSendFile dlg;
    EXPECT_TRUE(dlg.OpenConnection(device));
    dlg.SetFile(plat::toWide(path), kHeader, std::nullopt, last);
    Outcome r;
    r.result = dlg.DoModal();
    dlg.CloseConnection();
    CSendFile::SetTestHook({});
    r.writes = dlg.WriteLengths();
    r.percent = dlg.PercentText();
    r.status = dlg.StatusText();
    r.size = dlg.SizeText();
    r.path = dlg.PathText();
    r.sent = dlg.BytesSent();
    return r;
}

// Each test has an application of its own: the key events' input device goes with it.
struct SendFileTcp : ::testing::Test {
    ScopedTestApp qt;
    qvrtest::LoopbackAddress addr;
    qvrtest::ScopedFakeClock clock;
    Messages messages;
    std::unique_ptr<devsim::Device> dev;
    DeviceData device;

    SendFileTcp()
    {
        dev = std::make_unique<devsim::Device>(
            devsim::parseDescription("<device model=\"M\"><pjl/></device>", "."),
            devsim::Options::at(addr.ip()));
        dev->start();
        device.ipaddress = std::wstring(addr.ip().begin(), addr.ip().end());
        device.devicecaps.rebootafterupdate = 1;
    }
    int connection = 0;
    // The bytes port 9100 took on the next connection, once `n` came.
    std::string received(std::size_t n)
    {
        ++connection;
        for (int i = 0; i < 400 && dev->records().tcpBytes(9100, connection).size() < n; ++i)
            usleep(5000);
        return dev->records().tcpBytes(9100, connection);
    }
};

// Blocks of 44 segments of 1460 bytes.
TEST_F(SendFileTcp, SendsInBlocksOf44SegmentsAndShowsTheCounts)
{
    const std::uint32_t block = 44 * 1460;
    struct Case {
        std::size_t bytes;
        std::vector<std::uint32_t> writes;
        const char* percent;
        const char* size;
    } cases[] = {
        {0, {kHeaderLength, kUelLength}, "0%", "0 bytes"},
        {1461, {kHeaderLength, 1461, kUelLength}, "100 %", "1461 bytes"},
        {block + 1, {kHeaderLength, block, 1, kUelLength}, "100 %", "64241 bytes"},
        {2 * block, {kHeaderLength, block, block, kUelLength}, "100 %", "128480 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string body(c.bytes, 'z');
        Outcome r = send(device, body, false);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.writes, c.writes);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.status, "Writing complete.Do not turn off until your machine is initialized");
        EXPECT_EQ(received(kHeaderLength + c.bytes + kUelLength), kUel + "@PJL\r\n" + kHeader + body + kUel);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SendFileTcp, AFileThatCannotBeOpenedSendsNothing)
{
    CSendFile dlg;
    ASSERT_TRUE(dlg.OpenConnection(device));
    dlg.SetFile(plat::toWide(plat::tempDir() / "missing.ps"), kHeader, std::nullopt, true);
    bool waited = false;
    CSendFile::SetTestHook([&](CSendFile& d) {
        waited = d.OkEnabled();
        d.accept();
    });
    EXPECT_EQ(dlg.DoModal(), 0);
    CSendFile::SetTestHook({});
    EXPECT_TRUE(waited);
    EXPECT_TRUE(dlg.PathText().isEmpty());
    EXPECT_TRUE(dlg.WriteLengths().empty());
    EXPECT_TRUE(clock->sleeps().empty()); // no device wait
}

// Enter and Escape do nothing while OK is off; Enter is OK once it is on. The waiting dialog's
// picture is kept.
TEST_F(SendFileTcp, KeysFollowTheOkButton)
{
    auto path = writeFile("keys.ps", std::string(3000, 'k'));
    CSendFile dlg;
    ASSERT_TRUE(dlg.OpenConnection(device));
    dlg.SetFile(plat::toWide(path), kHeader, std::nullopt, true);
    dlg.show();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &press);
        EXPECT_TRUE(dlg.isVisible()) << key;
    }
    dlg.hide();
    bool escapeKept = false;
    CSendFile::SetTestHook([&](CSendFile& d) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &escape);
        escapeKept = d.isVisible();
        EXPECT_TRUE(SaveScreenshot(d, "send-file"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &enter);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    CSendFile::SetTestHook({});
    EXPECT_TRUE(escapeKept);
    EXPECT_EQ(dlg.PercentText(), "100 %");
    EXPECT_EQ(dlg.StatusText(), "Writing complete.Do not turn off until your machine is initialized");
}

// A device that drops the connection part-way through a large file: the dialog shows how much went
// out before the error, not an older count.
TEST(SendFileDropped, ShowsTheCountSentBeforeTheError)
{
    ScopedTestApp qt;
    qvrtest::LoopbackAddress addr;
    qvrtest::ScopedFakeClock clock;
    Messages messages;
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(9100);
    inet_pton(AF_INET, addr.ip().c_str(), &at.sin_addr);
    // A connection of the address's last holder may still wait out its time on the port.
    const int reuse = 1;
    ASSERT_EQ(::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse), 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    ASSERT_EQ(::listen(listener, 1), 0);
    // Takes 1 MB, then closes with the rest unread, which resets the connection.
    std::thread peer([listener] {
        int c = ::accept(listener, nullptr, nullptr);
        std::vector<char> buf(65536);
        for (std::size_t got = 0; c >= 0 && got < (1u << 20);) {
            ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (c >= 0)
            ::close(c);
    });
    DeviceData device;
    device.ipaddress = std::wstring(addr.ip().begin(), addr.ip().end());
    device.devicecaps.rebootafterupdate = 1;
    const std::size_t size = 16u << 20;
    Outcome r = send(device, std::string(size, 'd'), false);
    peer.join();
    ::close(listener);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, "Error writing to port");
    EXPECT_GE(r.sent, 1u << 20);
    EXPECT_LT(r.sent, size);
    EXPECT_EQ(r.percent, QStringLiteral("%1 %").arg(r.sent * 100 / size));
}

TEST(SendFileLayout, RightToLeftLanguagesMirrorTheDialog)
{
    ScopedTestApp qt;
    FakeDialogHost host;
    host.rightToLeft = true;
    CSendFile dlg;
    dlg.resize(400, 200);
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.layoutDirection(), Qt::RightToLeft);
    auto* label = dlg.findChild<QLabel*>("1050");
    auto* path = dlg.findChild<QLabel*>("1043");
    ASSERT_TRUE(label && path);
    EXPECT_GT(label->x(), path->x()); // the caption stands right of its value
    auto* ok = dlg.findChild<QPushButton*>("1057");
    ASSERT_TRUE(ok);
    EXPECT_LT(ok->x(), dlg.width() / 2);
    EXPECT_FALSE(ok->isEnabled());
    dlg.hide();
}

struct SendFileUsb : ::testing::Test {
    ScopedTestApp qt;
    qvrtest::ScopedFakeClock clock;
    Messages messages;
    std::unique_ptr<usbtest::SimulatedUsb> sim;
    DeviceData device;

    SendFileUsb()
    {
        device.isusb = 1;
        device.vendorid = usbtest::kVendor;
        device.productid = usbtest::kProduct;
        device.modelname = L"QVR T100";
        device.devicecaps.rebootafterupdate = 1;
    }
    void start(const std::string& usbAttributes)
    {
        sim = std::make_unique<usbtest::SimulatedUsb>(
            devsim::parseDescription("<device model=\"QVR T100\"><usb vendor=\"0x1A2B\" product=\"0x3C4D\" " +
                                         usbAttributes + "/><pjl/></device>",
                                     "."));
    }
};

// A device that takes only part of a chunk gets the rest in at most two more writes, each after
// the 500 ms pause; what is still missing then ends the transfer.
TEST_F(SendFileUsb, ShortWritesAreRepeatedTwiceAfterThePause)
{
    struct Case {
        const char* what;
        std::string attributes;
        std::size_t bytes;
        std::vector<std::uint32_t> writes;
        std::vector<std::uint64_t> sleeps;
        int result;
        const char* status;
    } cases[] = {
        {"one chunk",
         "",
         1461,
         {kHeaderLength, 1461, kUelLength},
         {10000},
         1,
         "Writing complete.Do not turn off until your machine is initialized"},
        {"half a chunk taken",
         "writelimit=\"2048\"",
         4096,
         {kHeaderLength, 4096, 2048, kUelLength},
         {500, 10000},
         1,
         "Writing complete.Do not turn off until your machine is initialized"},
        {"two repeats",
         "writelimit=\"1500\"",
         4096,
         {kHeaderLength, 4096, 2596, 1096, kUelLength},
         {500, 500, 10000},
         1,
         "Writing complete.Do not turn off until your machine is initialized"},
        {"still short",
         "writelimit=\"1000\"",
         4096,
         {kHeaderLength, 4096, 3096, 2096},
         {500, 500, 10000},
         0,
         "Error writing to port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.attributes);
        std::size_t before = clock->sleeps().size();
        std::string body(c.bytes, 'u');
        Outcome r = send(device, body, false);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.writes, c.writes);
        EXPECT_EQ(r.status, c.status);
        auto sleeps = clock->sleeps();
        EXPECT_EQ(std::vector<std::uint64_t>(sleeps.begin() + static_cast<long>(before), sleeps.end()),
                  c.sleeps);
        if (c.result == 1) {
            EXPECT_EQ(sim->device().pjl().commands().at(0).data, body);
        }
        sim.reset();
    }
    EXPECT_TRUE(messages.shown.empty());
}

// After a failed last file the dialog still lets the device settle, waits for it and leaves the
// status to the user with OK.
TEST_F(SendFileUsb, AFailedLastFileWaitsForTheDeviceAndShowsTheStatus)
{
    start("writes=\"fail\"");
    Outcome r = send(device, "abc", true);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, "Error writing to port");
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{10000, 3000, 15000, 3000}));
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
