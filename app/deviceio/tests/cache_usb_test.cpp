// The device data cache for a USB device against the simulated device: the firmware rule, the
// USB-failure mark and a picture that is not kept when the transfer fails.
#include "deviceio/DeviceDataCache.h"

#include "common/FileUtil.h"
#include "picture_fixture.h"
#include "usb_fixture.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

// A status-monitor document of more than 1024 bytes.
std::string bigDocument(const std::string& text)
{
    std::string s = "<?xml version=\"1.0\"?><StatusMonitorInfo><Status><Ready STRING=\"" + text +
                    "\"><Status>[00][01]</Status></Ready>";
    for (int i = 0; s.size() < 1500; ++i)
        s += "<F" + std::to_string(i) + "><Status>[00][FE]</Status></F" + std::to_string(i) + ">";
    return s + "</Status></StatusMonitorInfo>";
}

devsim::Description usbDevice(const std::string& firmwareReply, const std::string& document)
{
    auto d = usbtest::description("MFG:QVR;CMD:PJL;MDL:QVR T100;CLS:PRINTER;FWV:V1_2.34;");
    if (!firmwareReply.empty())
        d.usb.vendor[0x56u << 16] = firmwareReply;
    d.usb.chunked[0x0D].bytes = document;
    return d;
}

DeviceData usbRecord()
{
    DeviceData r;
    r.isusb = 1;
    r.portname = L"USB001";
    r.vendorid = usbtest::kVendor;
    r.productid = usbtest::kProduct;
    r.modelname = L" QVR T100 ";
    r.deviceid = L"MFG:QVR;CMD:PJL;MDL:QVR T100;CLS:PRINTER;FWV:V1_2.34;";
    return r;
}

fs::path smFile()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM" / "USB001.xml";
}

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t chunkReads(usbtest::SimulatedUsb& sim)
{
    std::size_t n = 0;
    for (const std::string& r : sim.vendorRequests())
        n += !r.empty() && static_cast<unsigned char>(r[0]) == 0x0D;
    return n;
}

void letTimePass()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the update time moves on (10 ms units)
}

} // namespace

TEST(DeviceDataCacheUsb, FirmwareVersionDecidesFreshness)
{
    const std::wstring expected = plat::fromUtf8(smFile().string());
    {
        usbtest::SimulatedUsb sim(usbDevice("V1_2.34 build", bigDocument("first")));
        DeviceDataCache cache;
        cache.SetDevice(usbRecord());
        EXPECT_EQ(cache.GetStatusMonitorXml(true), expected);
        EXPECT_NE(readAll(smFile()).find("first"), std::string::npos);
        plat::xml::ParseResult index = plat::xml::parseFile(
            fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts" / "CacheMgr.xml");
        ASSERT_TRUE(index);
        EXPECT_NE(plat::xml::selectSingle(index.doc.get(),
                                          "//device[@uniquename='USB001'][@type='usb']/keyidentifiers/"
                                          "devSM[@fw_version='2.34'][@lastupdatedtime!='']"),
                  nullptr);

        // Same firmware later on: the copy is current.
        letTimePass();
        sim.clear();
        EXPECT_EQ(cache.GetStatusMonitorXml(true), expected);
        EXPECT_EQ(chunkReads(sim), 0u);
    }
    {
        // New firmware: fetched again.
        usbtest::SimulatedUsb sim(usbDevice("V1_2.35", bigDocument("second")));
        letTimePass();
        DeviceDataCache cache;
        cache.SetDevice(usbRecord());
        EXPECT_EQ(cache.GetStatusMonitorXml(true), expected);
        EXPECT_GT(chunkReads(sim), 0u);
        EXPECT_NE(readAll(smFile()).find("second"), std::string::npos);
    }
    {
        // The firmware version cannot be read: the copy is used unchecked.
        usbtest::SimulatedUsb sim(usbDevice("", bigDocument("third")));
        letTimePass();
        DeviceDataCache cache;
        cache.SetDevice(usbRecord());
        EXPECT_EQ(cache.GetStatusMonitorXml(true), expected);
        EXPECT_EQ(chunkReads(sim), 0u);
        EXPECT_NE(readAll(smFile()).find("second"), std::string::npos);
    }
}

TEST(DeviceDataCacheUsb, FailedTransferKeepsTheCopyAndSetsTheMark)
{
    {
        usbtest::SimulatedUsb sim(usbDevice("V1_1.00", bigDocument("kept")));
        DeviceDataCache cache;
        cache.SetDevice(usbRecord());
        ASSERT_FALSE(cache.GetStatusMonitorXml(true).empty());
    }
    // A new firmware, but the device gives an empty document: the old copy stays and is answered.
    auto empty = usbDevice("V1_2.00", "");
    {
        usbtest::SimulatedUsb sim(empty);
        letTimePass();
        DeviceDataCache cache;
        cache.SetDevice(usbRecord());
        EXPECT_EQ(cache.GetStatusMonitorXml(true), plat::fromUtf8(smFile().string()));
        EXPECT_NE(readAll(smFile()).find("kept"), std::string::npos);
        EXPECT_GT(chunkReads(sim), 0u);
    }
    // The read fails: the copy stays, and the mark keeps the same object off the device.
    auto failing = usbDevice("V1_3.00", "<StatusMonitorInfo/>");
    failing.usb.chunked[0x0D].announcedLength = 0x7FFFFFFF;
    usbtest::SimulatedUsb sim(failing);
    letTimePass();
    DeviceDataCache cache;
    cache.SetDevice(usbRecord());
    EXPECT_EQ(cache.GetStatusMonitorXml(true), plat::fromUtf8(smFile().string()));
    EXPECT_NE(readAll(smFile()).find("kept"), std::string::npos);
    EXPECT_EQ(chunkReads(sim), 1u);
    sim.clear();
    letTimePass();
    EXPECT_EQ(cache.GetStatusMonitorXml(true), plat::fromUtf8(smFile().string()));
    EXPECT_EQ(chunkReads(sim), 0u);
    // Setting the device again brings the record's clear mark.
    cache.SetDevice(usbRecord());
    letTimePass();
    cache.GetStatusMonitorXml(true);
    EXPECT_EQ(chunkReads(sim), 1u);

    // A device without "CMP" in its extended identification gets no picture.
    std::uint32_t word = 0;
    EXPECT_EQ(cache.GetDeviceImage(word), L"");
}

TEST(DeviceDataCacheUsb, PictureAndCapabilityDocument)
{
    auto d = usbDevice("V1_2.34", bigDocument("x"));
    d.usb.picture = picturetest::paddedGif(1506, '\x02');
    d.usb.documents[0xF4].bytes = "<?xml version=\"1.0\"?><Capabilities><Fax>1</Fax></Capabilities>";
    usbtest::SimulatedUsb sim(d);
    DeviceData r = usbRecord();
    r.extdevid = L"CMP:1;";
    DeviceDataCache cache;
    cache.SetDevice(r);
    std::uint32_t word = 0;
    const fs::path data(plat::toUtf8(FileUtil::GetAllUsersFolder()));
    EXPECT_EQ(cache.GetDeviceImage(word), plat::fromUtf8((data / "IMG_DB" / "USB001.gif").string()));
    EXPECT_EQ(readAll(data / "IMG_DB" / "USB001.gif"), d.usb.picture);
    bool refreshed = false;
    EXPECT_EQ(cache.GetDeviceCaps(refreshed, true),
              plat::fromUtf8((data / "DeviceCaps" / "USB001.xml").string()));
    EXPECT_TRUE(refreshed);
    EXPECT_NE(readAll(data / "DeviceCaps" / "USB001.xml").find("<Fax>1</Fax>"), std::string::npos);
}
