// The device-manager port against test builds of the library (one recording every call, one
// lacking an entry point) and, with the fax protocol, against the stand-in library on the
// simulated device's USB side.
#include "device/SDevice.h"
#include "dm/RecordingDm.h"
#include "dm/SDMDevicePort.h"
#include "dm/SDMLibrary.h"
#include "fax/SFaxSession.h"
#include "snmp_support.h"
#include "usb_lab.h"

#include "plat/library.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>


using namespace VeltorFramework;
using namespace VeltorFramework::Common;
using DM::SDMDeviceInfo;
using DM::SDMDevicePort;
using Strings = std::vector<std::string>;

namespace {

// The recording library, loaded by the test too so that its script is at hand.
class DmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library_.load(RECORDING_DM_FULL)) << library_.error();
        dm_ = library_.function<fwtest::RecordingDmScriptFn>("RecordingDmScript")();
    }
    // A description of the recording library with these settings.
    static SDMDeviceInfo info(DM::DeviceSelectFlag select = -1)
    {
        return SDMDeviceInfo(0x1A2B, 0x3C4D, L"QVR F100", select, plat::fromUtf8(RECORDING_DM_FULL).c_str(),
                             0x50);
    }

    plat::SharedLibrary library_;
    fwtest::RecordingDm* dm_ = nullptr;
};

} // namespace

TEST_F(DmTest, OpenAndCloseTheLibrarysPort)
{
    fwtest::FrameworkLog log({"VF_CMN_DM"});
    SDMDevicePort port(info());
    ASSERT_TRUE(port.loaded());
    EXPECT_FALSE(port.isOpen());
    ASSERT_EQ(port.open(), SUCCESS);
    EXPECT_EQ(port.open(), SUCCESS) << "already open";
    EXPECT_TRUE(log.contains("SUCCESS: SDMDevicePort::open (is already opened)"));
    EXPECT_EQ(dm_->take(), (Strings{"PortAcquire 80", "DeviceOpen 4 4 6699 15437 QVR F100"}))
        << "an automatic select opens with 4";
    EXPECT_TRUE(
        log.contains("SUCCESS: SDMDevicePort::open (select:4, port:4, PID:3C4D, VID:1A2B, 'QVR F100')"));
    EXPECT_TRUE(port.close());
    EXPECT_EQ(dm_->take(), (Strings{"DeviceClose 4", "PortRelease 80"}));
    EXPECT_TRUE(port.close());
    EXPECT_TRUE(dm_->take().empty()) << "nothing left to give back";

    SDMDevicePort zero(info(0));
    ASSERT_EQ(zero.open(), SUCCESS);
    EXPECT_EQ(dm_->take()[1], "DeviceOpen 0 4 6699 15437 QVR F100");
    std::uint32_t n = 0;
    EXPECT_EQ(zero.requestOnEndpointZero(0xC1, 0, 0, 0, nullptr, 0, n, 0), NOT_SUPPORTED);
    std::uint8_t local[4];
    EXPECT_FALSE(zero.getLocalIpAddress(local));
}

TEST_F(DmTest, OnePortOfTheProcessAtATime)
{
    fwtest::FrameworkLog log({"VF_CMN_DM"});
    SDMDevicePort first(info()), second(info());
    ASSERT_EQ(first.open(), SUCCESS);
    dm_->take();
    EXPECT_EQ(second.open(), MISUSE);
    EXPECT_TRUE(log.contains("ERROR: SDMDevicePort::open (port already used)"));
    EXPECT_TRUE(dm_->take().empty()) << "the library is not asked";
    EXPECT_TRUE(first.close());
    EXPECT_EQ(second.open(), SUCCESS) << "free once the first closed";
    second.close();

    // A failed device open leaves the port acquired, and in use, until close.
    dm_->openFails = true;
    dm_->failErrno = 19;
    SDMDevicePort acquiredOnly(info());
    dm_->take();
    EXPECT_EQ(acquiredOnly.open(), UNKNOWN);
    EXPECT_TRUE(acquiredOnly.acquired());
    EXPECT_TRUE(log.contains("'QVR F100'), error 19"));
    EXPECT_EQ(first.open(), MISUSE);
    EXPECT_TRUE(acquiredOnly.close());
    EXPECT_EQ(dm_->take(),
              (Strings{"PortAcquire 80", "DeviceOpen 4 4 6699 15437 QVR F100", "PortRelease 80"}));
    dm_->openFails = false;
    EXPECT_EQ(first.open(), SUCCESS);
}

TEST_F(DmTest, TimeOutsCountsAndPauses)
{
    qvrtest::ScopedFakeClock clock;
    SDMDeviceInfo paced = info();
    paced.setReadDelay(25);
    paced.setWriteDelay(7);
    paced.setOpenDelay(3);
    SDMDevicePort port(paced);
    ASSERT_EQ(port.open(), SUCCESS);
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{3})) << "the open pause";
    dm_->take();
    std::uint32_t n = 0;
    char buffer[5000];
    ASSERT_EQ(port.write("abc", 3, n, 700), SUCCESS);
    EXPECT_EQ(n, 3u);
    ASSERT_EQ(port.write("abc", 3, n, 700), SUCCESS);
    ASSERT_EQ(port.read(buffer, 100, n, 700), SUCCESS);
    EXPECT_EQ(n, 100u);
    ASSERT_EQ(port.read(buffer, 4096, n, 700), SUCCESS);
    ASSERT_EQ(port.read(buffer, 4095, n, 900), SUCCESS);
    EXPECT_EQ(dm_->take(),
              (Strings{"SetDeviceTimeout 700", "DeviceWrite 3", "DeviceWrite 3", "DeviceRead 100",
                       "DeviceRead 4096", "SetDeviceTimeout 900", "DeviceRead 4095"}))
        << "the time-out is handed over only when it changes";
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{3, 7, 7, 25, 25}))
        << "no pause after a 4096-byte read";
    port.close();

    SDMDevicePort fresh(info());
    ASSERT_EQ(fresh.open(), SUCCESS);
    dm_->take();
    ASSERT_EQ(fresh.write("a", 1, n, 0), SUCCESS);
    EXPECT_EQ(dm_->take(), (Strings{"DeviceWrite 1"})) << "0 is the time-out a new port starts with";

    dm_->writeCount = 0;
    EXPECT_EQ(fresh.write("abc", 3, n, 0), CORRUPTED) << "nothing written is a failure";
    EXPECT_EQ(fresh.write("", 0, n, 0), SUCCESS) << "unless nothing was asked";
    dm_->readCount = 0;
    EXPECT_EQ(fresh.read(buffer, 10, n, 0), CORRUPTED);
    dm_->readCount = 20;
    EXPECT_EQ(fresh.read(buffer, 10, n, 0), CORRUPTED) << "more than the buffer holds";
    EXPECT_EQ(n, 0u);
    fresh.close();
    EXPECT_EQ(fresh.write("a", 1, n, 0), MISUSE);
    EXPECT_EQ(fresh.read(buffer, 1, n, 0), MISUSE);
}

TEST(DmLibrary, MissingLibraryOrEntryPoint)
{
    fwtest::FrameworkLog log({"VF_CMN_DM"});
    SDMDeviceInfo partial(1, 2, L"M", -1, plat::fromUtf8(RECORDING_DM_PARTIAL).c_str(), 0x50);
    SDMDevicePort lacking(partial);
    EXPECT_FALSE(lacking.loaded());
    EXPECT_TRUE(log.contains("ERROR: SDMDevicePort::loadDM (can't load DM functions from '"));
    EXPECT_EQ(lacking.open(), UNKNOWN);
    EXPECT_TRUE(log.contains("ERROR: SDMDevicePort::open (wrong module handle)"));
    EXPECT_TRUE(lacking.close());
    EXPECT_TRUE(log.contains("SUCCESS: SDMDevicePort::close (module handle is null)"));

    SDMDeviceInfo absent(1, 2, L"M", -1, L"libnosuchdm.so", 0x50);
    SDMDevicePort none(absent);
    EXPECT_FALSE(none.loaded());
    EXPECT_TRUE(log.contains("ERROR: SDMDevicePort::loadDM (can't load 'libnosuchdm.so')"));

    // The names the callers give, and where they are looked for.
    EXPECT_EQ(std::wstring(DM::dmLibraryFileName(SWString(L"orveldevm64.dll")).view()), L"liborveldevm.so");
    EXPECT_EQ(std::wstring(DM::dmLibraryFileName(SWString(L"CdrFaxORVELDEVM64.dll")).view()),
              L"libCdrFaxORVELDEVM64.so");
    EXPECT_EQ(DM::locateDMLibrary(SWString(L"../../etc/passwd")), std::filesystem::path()) << "never outside";
    EXPECT_FALSE(DM::locateDMLibrary(SWString(L"orveldevm64.dll")).empty())
        << "the stand-in beside the program";
    DM::setDMLibraryFolderForTesting(qvrtest::currentHome().tmp());
    EXPECT_EQ(DM::locateDMLibrary(SWString(L"orveldevm64.dll")), std::filesystem::path());
    DM::setDMLibraryFolderForTesting({});
}

TEST(DmFax, APageOverTheStandInLibrary)
{
    qvrtest::ScopedFakeClock clock;
    devsim::Description d = fwtest::usbDevice(0x3C4D, "MFG:Veltor;MDL:QVR F100;MODE:FAX;", "S-1", "QVR F100");
    d.fax.present = true;
    fwtest::UsbLab lab({d});
    SDMDeviceInfo info(0x1A2B, 0x3C4D, L"QVR F100", 0, L"", 0x50);
    SDevice device;
    ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS) << "the default library, the stand-in";
    const std::vector<std::string> pages = {fwtest::pageBytes(3000, 5)};
    bool sent = false;
    devsim::FaxRecords rec = fwtest::sendFax(device, lab.device(0), pages, sent);
    ASSERT_TRUE(sent);
    ASSERT_EQ(rec.pages.size(), 1u);
    EXPECT_TRUE(rec.pages[0].data == pages[0]);
    EXPECT_EQ(rec.jobEnds, 1);
    EXPECT_TRUE(device.close());
}
