// The PJL operations over USB, and the file-sending dialog's USB side, against the simulated
// device's loopback USB side.
#include "usb_fixture.h"

#include "UIManager.h"
#include "common/DeviceData.h"
#include "deviceio/QVRDevicePJL.h"
#include "plat/folders.h"
#include "plat/path.h"
#include "qvrtest/fakeclock.h"
#include "settings/CSendFile.h"

#include <QApplication>

#include <fstream>
#include <limits>

namespace {

using K = devsim::UsbRecord::Kind;
const std::string kUel = "\x1b%-12345X";
const std::wstring kNotResponding =
    L"Device is not responding. Please check that it is turned on and it's connection status.";

struct PjlUsb : ::testing::Test {
    qvrtest::ScopedFakeClock clock;
    std::unique_ptr<usbtest::SimulatedUsb> sim;
    DeviceData device;
    std::vector<std::wstring> shown;

    PjlUsb()
    {
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned) {
            shown.push_back(text);
            return UIManager::kIdOk;
        });
        device.isusb = 1;
        device.vendorid = usbtest::kVendor;
        device.productid = usbtest::kProduct;
        device.modelname = L"QVR T100";
        device.devicecaps.rebootafterupdate = 1;
    }
    ~PjlUsb() override { UIManager::Instance()->SetMessageBoxTestHook({}); }

    void start(const std::string& pjl)
    {
        devsim::Description d = devsim::parseDescription(
            "<device model=\"QVR T100\"><usb vendor=\"0x1A2B\" product=\"0x3C4D\"/>" + pjl + "</device>",
            ".");
        sim = std::make_unique<usbtest::SimulatedUsb>(d);
    }
    std::vector<std::string> lines() { return sim->device().pjl().lines(); }
    // The time-out profiles set, as their whole-transfer time-outs.
    std::vector<std::uint32_t> profiles()
    {
        std::vector<std::uint32_t> out;
        for (auto& r : sim->records(K::Timeouts))
            out.push_back(r.whole);
        return out;
    }
    std::vector<std::uint64_t> sleepsSince(std::size_t from)
    {
        auto s = clock->sleeps();
        return std::vector<std::uint64_t>(s.begin() + static_cast<long>(std::min(from, s.size())), s.end());
    }
};

TEST_F(PjlUsb, InquiriesOnTheDeviceTheCallerOpened)
{
    start(R"(<pjl fmu="BUSY" psfilesys="4" dimmfree="345678" hddfree="99"/>)");
    QVRDevicePJL p;
    EXPECT_EQ(p.GetPJLStatus(), 0); // not open
    EXPECT_EQ(p.GetAvailableSize(1), std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(p.Open(device));
    EXPECT_EQ(p.GetPJLStatus(), 2);
    EXPECT_EQ(p.InquirePSFileSys(), 4);
    EXPECT_EQ(p.GetAvailableSize(1), 345678u);
    EXPECT_EQ(p.GetAvailableSize(3), 99u);
    p.Close();
    auto pr = profiles();
    EXPECT_NE(std::find(pr.begin(), pr.end(), 20000u),
              pr.end()); // the status profile, kept by the two others
    EXPECT_EQ(std::find(pr.begin(), pr.end(), 2200u), pr.end());
    EXPECT_EQ(p.CheckPSFontSystem(device), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"@PJL INFO STATUS", "@PJL INQUIRE PSFILESYS",
                                                 "@PJL INQUIRE PSDIMMSIZE", "@PJL INQUIRE PSHDDSIZE",
                                                 "@PJL INQUIRE PSFILESYS"}));
}

TEST_F(PjlUsb, StatusOfADeviceThatDoesNotAnswerIsNotReady)
{
    start(R"(<pjl><reply command="@PJL INFO STATUS" body=""/></pjl>)");
    QVRDevicePJL p;
    ASSERT_TRUE(p.Open(device));
    EXPECT_EQ(p.GetPJLStatus(), 0);
    EXPECT_EQ(sim->records(K::Read).size(), 2u); // a second transfer after an empty one

    p.Close();
    // A device that takes no writes is not ready either.
    sim.reset();
    devsim::Description d = devsim::parseDescription(
        R"(<device model="QVR T100"><usb vendor="0x1A2B" product="0x3C4D" writes="fail"/></device>)", ".");
    sim = std::make_unique<usbtest::SimulatedUsb>(d);
    QVRDevicePJL q;
    ASSERT_TRUE(q.Open(device));
    EXPECT_EQ(q.GetPJLStatus(), 0);
}

TEST_F(PjlUsb, InventoriesAndMemory)
{
    start(R"(<pjl psfilesys="1" dimmtotal="12345678" dimmfree="345678" enabledmacro="7">
             <font id="12" typeface="Courier" symbolset="10U"/><macro id="5"/><macro id="7"/>
             <psform name="Invoice" size="1200"/></pjl>)");
    QVRDevicePJL p;
    ASSERT_EQ(p.GetFontInfo(device), 1);
    ASSERT_EQ(p.m_fontCount, 1);
    EXPECT_EQ(p.m_fontTable[0].ID, 12);
    std::uint16_t enabled = 0;
    ASSERT_EQ(p.GetMacroInfo(device, enabled), 1);
    EXPECT_EQ(enabled, 7);
    EXPECT_EQ(p.m_macroTable, (std::vector<std::uint16_t>{5, 7}));
    p.GetPSFontSysInfo(device);
    ASSERT_EQ(p.LoadPSFormsFromDevice(device), 1);
    ASSERT_EQ(p.m_resourceList.size(), 1u);
    EXPECT_EQ(p.m_resourceList[0].name, L"Invoice");
    ASSERT_EQ(p.UpdateMemoryStatus(device), 1);
    EXPECT_EQ(p.m_memoryStatus, (std::vector<std::wstring>{L"12,345,678", L"12,000,000", L"345,678"}));
    auto pr = profiles();
    EXPECT_EQ(pr.back(), 11000u); // the memory profile
    EXPECT_EQ(pr.front(), 2200u); // the standard one
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(PjlUsb, RemovalsEnablingAndWaits)
{
    start("<pjl/>");
    QVRDevicePJL p;
    ASSERT_EQ(p.EnableMacro({9, 4}, device), 1); // USB sends several
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{4000});
    std::size_t from = clock->sleeps().size();
    ASSERT_EQ(p.DeleteFont({2, 1}, device), 1);
    EXPECT_EQ(sleepsSince(from), (std::vector<std::uint64_t>{3000, 20000}));
    from = clock->sleeps().size();
    ASSERT_EQ(p.DeleteMacro({3}, device), 1);
    EXPECT_EQ(sleepsSince(from), (std::vector<std::uint64_t>{3000, 20000, 3000}));
    from = clock->sleeps().size();
    ASSERT_EQ(p.FormatMemory(device), 1);
    EXPECT_EQ(sleepsSince(from), (std::vector<std::uint64_t>{20000, 3000, 30000}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"@PJL FSMACROID = 4", "@PJL FSMACROID = 9",
                                                 "@PJL FSMULTIDELETEFONT = 1", "@PJL FSMULTIDELETEFONT = 2",
                                                 "@PJL FLASH MULTIJOBEND", "@PJL FSDELETEMACRO = 3",
                                                 "@PJL FLASH FORMAT"}));

    // A device that stays away: 25 attempts, then "not responding".
    sim->device().refuseConnections(100000000);
    from = clock->sleeps().size();
    EXPECT_EQ(p.WaitforDevice(device), 0);
    EXPECT_EQ(sleepsSince(from), std::vector<std::uint64_t>(26, 3000));
    EXPECT_EQ(p.DeleteFont({1}, device), 0);
    EXPECT_TRUE(shown.empty()); // it could not be opened at all
}

TEST_F(PjlUsb, RemovalAfterWhichTheDeviceDoesNotComeBack)
{
    start("<pjl restart=\"100000000\"/>");
    QVRDevicePJL p;
    EXPECT_EQ(p.DeleteFont({12}, device), 0); // the write reaches the device before the close returns
    EXPECT_EQ(shown, std::vector<std::wstring>{kNotResponding});
    shown.clear();
    sim->device().refuseConnections(0);
    EXPECT_EQ(p.DeletePSFormFontFromDevice(device, {L"Form\x01"}, {}), 1);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(lines(), std::vector<std::string>{"@PJL FSDELETEFONT = 12"}); // the bad name was not sent
}

QApplication& app()
{
    static int argc = 1;
    static char name[] = "deviceio_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

TEST_F(PjlUsb, SendFileInBlocksOf4096AndWaitsAfterTheLastFile)
{
    app();
    start("<pjl/>");
    std::string body(10000, 'q');
    auto path = plat::tempDir() / "f.ps";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << body;
    CSendFile::SetTestHook([](CSendFile& d) { d.accept(); });
    CSendFile dlg;
    ASSERT_TRUE(dlg.OpenConnection(device));
    dlg.SetFile(plat::toWide(path), "@PJL PSDOWNLOADFORM NAME=f.ps SIZE=10000 CHECKSUM=0\r\n", std::nullopt,
                true);
    EXPECT_EQ(dlg.DoModal(), 1);
    dlg.CloseConnection();
    CSendFile::SetTestHook({});
    std::vector<std::size_t> sizes;
    for (auto& r : sim->records(K::Write))
        sizes.push_back(r.data.size());
    ASSERT_EQ(sizes.size(), 5u);
    EXPECT_EQ(sizes[1], 4096u);
    EXPECT_EQ(sizes[2], 4096u);
    EXPECT_EQ(sizes[3], 10000u - 8192u);
    EXPECT_EQ(sim->device().pjl().commands().at(0).data, body);
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{10000, 3000, 15000, 3000}));
    EXPECT_EQ(profiles().front(), 2200u);
}

TEST_F(PjlUsb, SendFileThatCannotWriteSaysSo)
{
    app();
    devsim::Description d = devsim::parseDescription(
        R"(<device model="QVR T100"><usb vendor="0x1A2B" product="0x3C4D" writes="fail"/></device>)", ".");
    sim = std::make_unique<usbtest::SimulatedUsb>(d);
    auto path = plat::tempDir() / "g.ps";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "abc";
    CSendFile::SetTestHook([](CSendFile& d) { d.accept(); });
    CSendFile dlg;
    ASSERT_TRUE(dlg.OpenConnection(device));
    dlg.SetFile(plat::toWide(path), "@PJL PSDOWNLOADFORM NAME=g.ps SIZE=3 CHECKSUM=38\r\n", std::nullopt,
                true);
    EXPECT_EQ(dlg.DoModal(), 0);
    dlg.CloseConnection();
    CSendFile::SetTestHook({});
    // The last file's dialog stays with the status; the device still gets its waits.
    EXPECT_EQ(dlg.StatusText(), "Error writing to port");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{10000, 3000, 15000, 3000}));
}

} // namespace
