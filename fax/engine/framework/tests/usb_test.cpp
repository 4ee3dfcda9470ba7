// USB enumeration, the USB channels and port, and the fax protocol and notify table over the
// packet-based USB port, against simulated devices on the loopback USB backend.
#include "device/SDevice.h"
#include "fax/SFaxReports.h"
#include "fax/SFaxSession.h"
#include "snmp_support.h"
#include "usb/SUSBDeviceFinder.h"
#include "usb/SUSBDevicePort.h"
#include "usb_lab.h"

#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace VeltorFramework;
using namespace VeltorFramework::Common;
using Common::USB::SUSBDeviceInfo;
using Common::USB::SUSBDevicePort;
using fwtest::usbDevice;
using USBSDK::SUSBDeviceFinder;
using USBSDK::SUSBDeviceRecordList;

namespace {

// Five devices: FAX, FAX3, SCN, one that gives no device ID, FAX2.
std::vector<devsim::Description> fiveDevices()
{
    return {usbDevice(1, "MFG:Veltor;MDL:QVR F100;MODE:PCL,FAX;", "S-1", "QVR F100", "Veltor"),
            usbDevice(2, "MFG:Veltor;MDL:QVR F200;MODE:PCL,FAX3;", "S-2", "QVR F200", "Veltor"),
            usbDevice(3, "MFG:Veltor;MDL:QVR S1;MODE:SCN;", "S-3", "QVR S1", "Veltor"),
            usbDevice(4, nullptr, "S-4", "QVR X", "Veltor"),
            usbDevice(5, "MDL:QVR F300;MODE:FAX2;", "S-5", "QVR F300", "Other")};
}

std::set<std::uint16_t> productIds(const std::vector<SUSBDeviceInfo>& list)
{
    std::set<std::uint16_t> out;
    for (const SUSBDeviceInfo& i : list)
        out.insert(i.getProductId());
    return out;
}

std::set<std::uint16_t> productIds(const SUSBDeviceRecordList& list)
{
    std::set<std::uint16_t> out;
    for (const auto& r : list)
        out.insert(r->productId);
    return out;
}

std::wstring text(const SWString& s)
{
    return std::wstring(s.view());
}

} // namespace

TEST(UsbEnumeration, RecordsMasksAndMatches)
{
    fwtest::UsbLab lab(fiveDevices());
    SUSBDeviceRecordList all;
    ASSERT_EQ(SUSBDeviceFinder::findAll(all), 0);
    ASSERT_EQ(all.size(), 5u);
    const auto& first = *all[0];
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(text(first.devicePath), lab.path(0));
    EXPECT_EQ(first.vendorId, 0x1A2B);
    EXPECT_EQ(first.productId, 1);
    EXPECT_EQ(text(first.serialNumber), L"S-1");
    EXPECT_EQ(text(first.product), L"QVR F100");
    EXPECT_EQ(text(first.manufacturer), L"Veltor");
    EXPECT_EQ(text(first.deviceId), L"MFG:Veltor;MDL:QVR F100;MODE:PCL,FAX;") << "without its length prefix";
    EXPECT_EQ(std::get<std::int32_t>(first.miscInfo.at(L"Port Number")), 1);
    EXPECT_EQ(text(std::get<SWString>(first.miscInfo.at(L"Base Name"))), L"USB");
    EXPECT_TRUE(all[3]->deviceId.empty()) << "a device without an ID is still listed";
    EXPECT_EQ(std::get<std::int32_t>(all[4]->miscInfo.at(L"Port Number")), 5);

    struct Case {
        std::uint32_t mask;
        std::set<std::uint16_t> products;
    } cases[] = {{28, {1, 2, 5}}, {1, {1, 2, 3, 4, 5}}, {2, {3}}, {4, {1}}, {8, {5}}, {16, {2}},
                 {0, {}},         {6, {1, 3}}};
    for (const Case& c : cases) {
        std::vector<SUSBDeviceInfo> found(3);
        SUSBDeviceFinder(c.mask).collectDevices(found);
        EXPECT_EQ(productIds(found), c.products) << "mask " << c.mask;
    }
    std::vector<SUSBDeviceInfo> fax;
    SUSBDeviceFinder(28).collectDevices(fax);
    ASSERT_EQ(fax.size(), 3u);
    const SUSBDeviceInfo& f3 = fax[1];
    EXPECT_EQ(text(f3.getModelName()), L"QVR F200");
    EXPECT_EQ(text(f3.getVendorName()), L"Veltor");
    EXPECT_EQ(text(f3.getSerialNumber()), L"S-2");
    EXPECT_EQ(text(f3.getDevicePath()), lab.path(1));
    EXPECT_EQ(text(f3.getDeviceId()), L"MFG:Veltor;MDL:QVR F200;MODE:PCL,FAX3;");
    EXPECT_EQ(f3.getPortMode(), USB::OnlyPipes);
    ASSERT_TRUE(f3.getFoundDevice());
    EXPECT_TRUE(f3.getFoundDevice()->valid) << "the description carries its record";
    EXPECT_EQ(text(f3.getFoundDevice()->devicePath), lab.path(1));

    struct Match {
        const char* what;
        std::uint16_t vendor, product;
        const wchar_t *serial, *name, *maker, *path;
        std::set<std::uint16_t> products;
    } matches[] = {
        {"no criteria", 0, 0, L"", L"", L"", L"", {1, 2, 3, 4, 5}},
        {"ids", 0x1A2B, 2, L"", L"", L"", L"", {2}},
        {"another vendor", 0x1A2C, 0, L"", L"", L"", L"", {}},
        {"serial", 0, 0, L"S-3", L"", L"", L"", {3}},
        {"product and maker", 0, 0, L"", L"QVR F300", L"Other", L"", {5}},
        {"maker in other case", 0, 0, L"", L"", L"veltor", L"", {}},
        {"path", 0, 0, L"", L"", L"", nullptr, {4}},
    };
    for (const Match& m : matches) {
        SUSBDeviceRecordList list(2);
        const std::wstring path = m.path ? m.path : lab.path(3);
        ASSERT_EQ(SUSBDeviceFinder::findMatching(m.vendor, m.product, SWString(m.serial), SWString(m.name),
                                                 SWString(m.maker), SWString(path.c_str()), list),
                  0);
        EXPECT_EQ(productIds(list), m.products) << m.what;
    }

    // A test that stops the walk ends it at once.
    class Second final : public SUSBDeviceFinder::SFunctor {
    public:
        bool operator()(const USBSDK::SUSBDeviceRecord&) override { return ++seen < 2; }
        int seen = 0;
    } second;
    EXPECT_EQ(SUSBDeviceFinder::enumerate(second), 0);
    EXPECT_EQ(second.seen, 2);
}

TEST(UsbEnumeration, NoDevicesAndALeadingZero)
{
    {
        fwtest::UsbLab none({});
        SUSBDeviceRecordList all(1);
        EXPECT_EQ(SUSBDeviceFinder::findAll(all), 0);
        EXPECT_TRUE(all.empty());
    }
    devsim::Description odd = usbDevice(7, nullptr);
    odd.usb.deviceId = std::string("\0MDL:Z;MODE:FAX;", 16);
    fwtest::UsbLab lab({odd});
    std::vector<SUSBDeviceInfo> fax;
    SUSBDeviceFinder(28).collectDevices(fax);
    ASSERT_EQ(fax.size(), 1u);
    EXPECT_EQ(text(fax[0].getDeviceId()), L"*MDL:Z;MODE:FAX;") << "a leading zero byte reads as *";
}

namespace {

// Answers "BIG!" with 10000 bytes on the USB bulk side.
class BigReply final : public devsim::FrameHandler {
public:
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        const std::size_t n = std::min<std::size_t>(in.size(), 4);
        if (in.substr(0, n) != std::string_view("BIG!").substr(0, n))
            return Result::NotMine;
        if (in.size() < 4)
            return Result::NeedMore;
        consumed = 4;
        reply.assign(10000, 'r');
        return Result::Handled;
    }
};

class UsbPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devsim::Description d =
            usbDevice(1, "MFG:Veltor;MDL:QVR F100;MODE:FAX;", "S-1", "QVR F100", "Veltor");
        d.usb.vendor[(0x56u << 16) | 0] = "V1_2";
        lab_ = std::make_unique<fwtest::UsbLab>(std::vector<devsim::Description>{d}, [](devsim::Device& dev) {
            dev.addUsbHandler([] { return std::make_unique<BigReply>(); });
        });
        std::vector<SUSBDeviceInfo> found;
        SUSBDeviceFinder(1).collectDevices(found);
        ASSERT_EQ(found.size(), 1u);
        info_ = found[0];
    }
    // The device's USB records of one kind.
    std::vector<devsim::UsbRecord> records(devsim::UsbRecord::Kind kind)
    {
        std::vector<devsim::UsbRecord> out;
        for (const auto& r : lab_->device(0).records().usb())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    qvrtest::ScopedFakeClock clock_;
    std::unique_ptr<fwtest::UsbLab> lab_;
    SUSBDeviceInfo info_;
};

} // namespace

TEST_F(UsbPortTest, ChannelsByPortMode)
{
    std::uint32_t n = 0;
    char buffer[64];
    struct Case {
        std::uint32_t mode;
        DevicePortResult write, ep0;
    } cases[] = {{USB::OnlyPipes, SUCCESS, NOT_SUPPORTED},
                 {USB::OnlyEPZ, NOT_SUPPORTED, SUCCESS},
                 {USB::PipesAndEPZ, SUCCESS, SUCCESS}};
    for (const Case& c : cases) {
        SUSBDevicePort port(info_, c.mode, info_.getFoundDevice());
        EXPECT_EQ(port.write("x", 1, n, 0), MISUSE) << "closed";
        ASSERT_EQ(port.open(), SUCCESS) << c.mode;
        EXPECT_EQ(port.write("x", 1, n, 0), c.write) << c.mode;
        EXPECT_EQ(port.read(buffer, sizeof buffer, n, 0), c.write == SUCCESS ? TIMEOUT : NOT_SUPPORTED)
            << c.mode;
        EXPECT_EQ(port.requestOnEndpointZero(0xC1, 0x56, 0, 0, buffer, sizeof buffer, n, 0), c.ep0) << c.mode;
        if (c.ep0 == SUCCESS) {
            EXPECT_EQ(std::string(buffer, n), "V1_2");
        }
        EXPECT_TRUE(port.close());
    }
    EXPECT_EQ(records(devsim::UsbRecord::Kind::Vendor).size(), 2u);
}

TEST_F(UsbPortTest, TransfersTimeOutsAndRequestTypes)
{
    fwtest::FrameworkLog log({"VF_CMN_USB", "VF_USB_SDK"});
    SUSBDevicePort port(info_, USB::PipesAndEPZ, info_.getFoundDevice());
    ASSERT_EQ(port.open(), SUCCESS);
    std::uint32_t n = 0;
    ASSERT_EQ(port.write("BIG!", 4, n, 0), SUCCESS);
    EXPECT_EQ(n, 4u);
    std::string buffer(10000, '\0');
    ASSERT_EQ(port.read(buffer.data(), 10000, n, 0), SUCCESS);
    EXPECT_EQ(n, 4096u) << "one call moves at most 4096 bytes";
    auto reads = records(devsim::UsbRecord::Kind::Read);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].length, 4096u);
    EXPECT_EQ(reads[0].timeoutMs, 5000u) << "0 stands for 5000 ms";
    ASSERT_EQ(port.read(buffer.data(), 100, n, 1234), SUCCESS);
    EXPECT_EQ(records(devsim::UsbRecord::Kind::Read).back().timeoutMs, 1234u);
    EXPECT_EQ(records(devsim::UsbRecord::Kind::Write).back().timeoutMs, 5000u);

    std::uint8_t id[128] = {};
    ASSERT_EQ(port.requestOnEndpointZero(0xA1, 0, 0, 0, id, sizeof id, n, 0), SUCCESS);
    const std::string wanted = "MFG:Veltor;MDL:QVR F100;MODE:FAX;";
    ASSERT_EQ(n, wanted.size() + 2) << "the ID with its length, as the device sends it";
    EXPECT_EQ((id[0] << 8) | id[1], static_cast<int>(wanted.size() + 2));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(id) + 2, wanted.size()), wanted);

    const std::size_t vendorBefore = records(devsim::UsbRecord::Kind::Vendor).size();
    EXPECT_EQ(port.requestOnEndpointZero(0x40, 0x01, 0, 0, id, sizeof id, n, 0), MISUSE)
        << "a type the class cannot carry is a wrong argument, not a broken device";
    EXPECT_EQ(records(devsim::UsbRecord::Kind::Vendor).size(), vendorBefore) << "nothing was sent";
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.requestOnEndpointZero(0xC1, 0x56, 0, 0, id, 0, n, 0), SUCCESS) << "no bytes, no request";
    EXPECT_EQ(records(devsim::UsbRecord::Kind::Vendor).size(), vendorBefore);

    EXPECT_TRUE(port.close());
    EXPECT_TRUE(port.close());
    EXPECT_TRUE(log.contains("SUCCESS: SUSBDevicePort::close (already close)"));
    EXPECT_TRUE(log.contains("SUSBDevicePort::SUSBDevicePort - initialized port (PipesAndEPZ)"));
}

TEST_F(UsbPortTest, SearchesWhenTheRecordIsNotValid)
{
    SUSBDeviceInfo byIdentity;
    byIdentity.setVendorId(0x1A2B);
    byIdentity.setProductId(1);
    byIdentity.setModelName(L"QVR F100");
    ASSERT_FALSE(byIdentity.getFoundDevice()->valid);
    SUSBDevicePort port(byIdentity, USB::OnlyPipes, byIdentity.getFoundDevice());
    ASSERT_EQ(port.open(), SUCCESS);
    EXPECT_EQ(std::wstring(port.openRecord()->devicePath.view()), lab_->path(0));
    port.close();

    SUSBDeviceInfo other = byIdentity;
    other.setModelName(L"QVR F999");
    SUSBDevicePort none(other, USB::OnlyPipes, other.getFoundDevice());
    EXPECT_EQ(none.open(), ACCESS_ERROR) << "no device found";

    SUSBDeviceInfo gone = info_;
    gone.getFoundDevice()->valid = true;
    gone.getFoundDevice()->devicePath.clear();
    SUSBDevicePort inoperable(gone, USB::OnlyPipes, gone.getFoundDevice());
    EXPECT_EQ(inoperable.open(), ACCESS_ERROR) << "a record without a path";
}

TEST(UsbPortSearch, TwoMatchingDevicesAreTooMany)
{
    fwtest::UsbLab lab({usbDevice(1, "MODE:FAX;", "A"), usbDevice(1, "MODE:FAX;", "B")});
    SUSBDeviceInfo byIds;
    byIds.setVendorId(0x1A2B);
    byIds.setProductId(1);
    fwtest::FrameworkLog log({"VF_CMN_USB"});
    SUSBDevicePort port(byIds, USB::OnlyPipes, byIds.getFoundDevice());
    EXPECT_EQ(port.open(), ACCESS_ERROR);
    EXPECT_TRUE(log.contains("ERROR: SUSBDevicePort::open (too many devices found)"));
    byIds.setSerialNumber(L"B");
    SUSBDevicePort one(byIds, USB::OnlyPipes, byIds.getFoundDevice());
    EXPECT_EQ(one.open(), SUCCESS);
}

TEST_F(UsbPortTest, ADeviceThatGoesAwayBreaksTheDevice)
{
    SDevice device;
    ASSERT_EQ(device.open(info_), SDeviceRes::SUCCESS) << "through the description's packet port";
    SConstByteRange r{"BIG!", 4};
    std::uint32_t n = 0;
    ASSERT_EQ(device.writeGather(&r, 1, n, true), SDeviceRes::SUCCESS);
    char small[10];
    ASSERT_EQ(device.read(small, sizeof small, n, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(n, 10u);

    SUSBDevicePort port(info_, USB::OnlyPipes, info_.getFoundDevice());
    ASSERT_EQ(port.open(), SUCCESS);
    lab_->device(0).stop();
    EXPECT_EQ(port.write("x", 1, n, 0), CORRUPTED) << "a device gone mid-transfer";
    EXPECT_EQ(device.writeGather(&r, 1, n, false), SDeviceRes::IO_ERROR);
    EXPECT_TRUE(device.isOpen()) << "broken: open until closed";
    EXPECT_EQ(device.read(small, sizeof small, n, false), SDeviceRes::IO_ERROR);
    EXPECT_TRUE(device.close());
}

TEST(UsbFax, APageAndTheNotifyTableOverTheUsbPort)
{
    qvrtest::ScopedFakeClock clock;
    devsim::Description d =
        usbDevice(9, "MFG:Veltor;MDL:QVR F100;MODE:PCL,FAX3;", "S-9", "QVR F100", "Veltor");
    d.fax.present = true;
    d.fax.caps = 0x00;
    d.fax.notifyTable = devsim::fromHex("00 05 00 01 00 07");
    fwtest::UsbLab lab({d});
    std::vector<SUSBDeviceInfo> fax;
    SUSBDeviceFinder(28).collectDevices(fax);
    ASSERT_EQ(fax.size(), 1u);

    SDevice device;
    ASSERT_EQ(device.open(fax[0]), SDeviceRes::SUCCESS);
    const std::vector<std::string> pages = {fwtest::pageBytes(5000, 1), fwtest::pageBytes(1023, 2)};
    bool sent = false;
    devsim::FaxRecords rec = fwtest::sendFax(device, lab.device(0), pages, sent);
    ASSERT_TRUE(sent);
    ASSERT_EQ(rec.pages.size(), 2u);
    EXPECT_TRUE(rec.pages[0].data == pages[0]);
    EXPECT_TRUE(rec.pages[1].data == pages[1]);
    EXPECT_TRUE(rec.faults.empty());
    device.close();

    SUSBDeviceInfo control = fax[0];
    control.setPortMode(USB::PipesAndEPZ);
    std::vector<FaxSDK::SFaxNotifyEntry> entries;
    ASSERT_EQ(FaxSDK::getUsbNotifyReport(control, entries), FaxSDK::SUCCESS);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].completed);
    EXPECT_EQ(entries[1].result, FaxSDK::LINE_ERROR);
}
