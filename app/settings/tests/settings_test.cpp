// The message translation and the file-sending dialog against the simulated device.
#include "localization/LocalizeText.h"
#include "settings/CSendFile.h"

#include "UIManager.h"
#include "devsim/device.h"
#include "plat/folders.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include "plat/path.h"
#include "qt_app.h"
#include "send_file_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

const std::string kUel = "\x1b%-12345X";

QApplication& app()
{
    return settingstest::app();
}

using sendfiletest::Messages;
using sendfiletest::writeFile;

struct SendFile : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    qvrtest::ScopedFakeClock clock;
    Messages messages;
    std::unique_ptr<devsim::Device> dev;
    DeviceData device;

    void start(const std::string& pjl)
    {
        app();
        dev = std::make_unique<devsim::Device>(
            devsim::parseDescription("<device model=\"M\">" + pjl + "</device>", "."),
            devsim::Options::at(addr.ip()));
        dev->start();
        device.ipaddress = std::wstring(addr.ip().begin(), addr.ip().end());
        device.isusb = 0;
        device.devicecaps.rebootafterupdate = 1;
    }
    ~SendFile() override { CSendFile::SetTestHook({}); }
};

TEST(LocalizeText, KeepsTheTextWithoutATranslation)
{
    std::wstring t = L"Printer is busy";
    LocalizeText(t);
    EXPECT_EQ(t, L"Printer is busy");
}

TEST_F(SendFile, SendsHeaderFileAndTrailerAndClosesItselfInsideARun)
{
    start("<pjl/>");
    std::string body(5000, 'x');
    body[4999] = 'y';
    auto path = writeFile("f.ps", body);
    CSendFile dlg;
    ASSERT_TRUE(dlg.OpenConnection(device));
    dlg.SetFile(plat::toWide(path), "@PJL PSMULTIDOWNLOADFORM NAME=f.ps SIZE=5000 CHECKSUM=1\r\n",
                std::nullopt, false);
    EXPECT_EQ(dlg.DoModal(), 1);
    dlg.CloseConnection();
    EXPECT_EQ(dlg.Percent(), 100);
    EXPECT_EQ(dlg.BytesSent(), 5000u);
    EXPECT_EQ(dlg.StatusText(), "Writing complete.Do not turn off until your machine is initialized");
    for (int i = 0; i < 200 && dev->pjl().commands().empty(); ++i)
        usleep(5000);
    ASSERT_EQ(dev->pjl().commands().size(), 1u);
    EXPECT_EQ(dev->pjl().commands()[0].data, body);
    EXPECT_EQ(dev->records().tcpBytes(9100, 1),
              kUel + "@PJL\r\n@PJL PSMULTIDOWNLOADFORM NAME=f.ps SIZE=5000 CHECKSUM=1\r\n" + body + kUel);
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{10000}); // the settle wait only
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SendFile, LastFileWaitsForTheDeviceAndLeavesOkToTheUser)
{
    struct Case {
        const char* what;
        std::string pjl;
        bool declared;
        std::vector<std::uint64_t> sleeps; // the first waits
        bool answers;
    } cases[] = {
        {"fixed wait", "<pjl/>", false, {10000, 3000, 45000, 3000}, true},
        {"declared restart time", "<pjl/>", true, {3000, 3000}, true},
        {"device stays down", "<pjl/>", false, {10000, 3000, 3000, 3000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.pjl);
        if (c.declared) {
            device.devicecaps.rebootafterupdate = 0;
            device.devicecaps.rebootmaxtimeout = 30000;
        }
        auto path = writeFile("last.ps", "abc");
        bool hookRan = false;
        CSendFile::SetTestHook([&](CSendFile& d) {
            hookRan = true;
            EXPECT_TRUE(d.OkEnabled());
            d.accept();
        });
        CSendFile dlg;
        ASSERT_TRUE(dlg.OpenConnection(device));
        if (!c.answers) {
            for (int i = 0; i < 400 && dev->openConnections() < 1; ++i)
                usleep(5000);                  // taken by the device, not only queued
            dev->refuseConnections(100000000); // the open connection stays, new ones are refused
        }
        dlg.SetFile(plat::toWide(path), "@PJL PSDOWNLOADFORM NAME=last.ps SIZE=3 CHECKSUM=38\r\n",
                    std::nullopt, true);
        std::size_t before = clock->sleeps().size();
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_TRUE(hookRan);
        auto sleeps = clock->sleeps();
        sleeps.erase(sleeps.begin(), sleeps.begin() + static_cast<long>(before));
        ASSERT_GE(sleeps.size(), c.sleeps.size());
        EXPECT_EQ(
            std::vector<std::uint64_t>(sleeps.begin(), sleeps.begin() + static_cast<long>(c.sleeps.size())),
            c.sleeps);
        if (c.answers) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0],
                      L"Device is not responding. Please check that it is turned on and it's "
                      L"connection status.");
        }
        messages.shown.clear();
        device = DeviceData();
        dev.reset();
    }
}

TEST_F(SendFile, ReportsADeviceThatCannotBeReached)
{
    start("<pjl/>");
    dev->stop();
    auto path = writeFile("down.ps", "abc");
    CSendFile dlg;
    EXPECT_FALSE(dlg.OpenConnection(device));
    dlg.SetFile(plat::toWide(path), "@PJL PSDOWNLOADFORM NAME=down.ps SIZE=3 CHECKSUM=38\r\n", std::nullopt,
                false);
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(messages.shown, std::vector<std::wstring>{L"Device is not responding. Please check that it is "
                                                        L"turned on and it's connection status."});
    EXPECT_TRUE(clock->sleeps().empty()); // no wait for a device that was never reached
}

} // namespace
