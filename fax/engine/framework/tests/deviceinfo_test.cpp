// Device descriptions and the device-ID utilities.
#include "device/DeviceId.h"
#include "device/SDMDeviceInfo.h"
#include "device/STCPDeviceInfo.h"
#include "device/STCPDevicePort.h"
#include "device/SUSBDeviceInfo.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VeltorFramework;
using namespace VeltorFramework::Common;

TEST(FrameworkDeviceInfo, DefaultsPortsAndCopies)
{
    Net::SNetDeviceInfo net;
    EXPECT_EQ(net.getOpenTimeout(), 60000u);
    EXPECT_EQ(net.getWriteCommandTimeout(), 5000u);
    EXPECT_EQ(net.getReadCommandTimeout(), 5000u);
    EXPECT_EQ(net.getBetweenWriteAndReadTimeout(), 0u);
    EXPECT_EQ(net.getWholeTimeout(), 60000u);
    EXPECT_EQ(net.getRetryDelay(), 1000u);
    EXPECT_EQ(net.getErrorRetryCount(), 2);
    EXPECT_EQ(net.getMaxChunkSize(), 65536u);
    EXPECT_TRUE(net.getIpAddress().empty());
    EXPECT_TRUE(net.getDeviceId().empty());
    EXPECT_EQ(net.getPort(), 0u);
    EXPECT_EQ(net.createPort(), nullptr);

    net.setIpAddress(L"127.0.0.9");
    net.setPort(9100);
    net.setModelName(L"X 100");
    Net::STCPDeviceInfo tcp(net);
    ISDevicePort* port = tcp.createPort();
    ASSERT_NE(port, nullptr);
    tcp.setIpAddress(L"127.0.0.10");
    EXPECT_EQ(std::wstring(static_cast<Net::STCPDevicePort*>(port)->description().getIpAddress().c_str()),
              L"127.0.0.9");
    EXPECT_EQ(std::wstring(static_cast<Net::STCPDevicePort*>(port)->description().getModelName().c_str()),
              L"X 100");
    EXPECT_TRUE(port->release());

    USB::SUSBDeviceInfo usb;
    usb.getFoundDevice()->valid = true;
    usb.getFoundDevice()->vendorId = 0x1A2B;
    USB::SUSBDeviceInfo copy = usb;
    EXPECT_EQ(copy.getFoundDevice().get(), usb.getFoundDevice().get()) << "the record is shared";
    copy.setVendorId(7);
    EXPECT_FALSE(usb.getFoundDevice()->valid) << "a new identity clears the shared record";
    EXPECT_EQ(usb.getFoundDevice()->vendorId, 0);
    EXPECT_EQ(copy.getVendorId(), 7);
    ISDevicePort* usbPort = usb.createPort();
    ASSERT_NE(usbPort, nullptr) << "a packet-based USB port";
    EXPECT_FALSE(usbPort->isOpen());
    EXPECT_TRUE(usbPort->release());

    DM::SDMDeviceInfo dm(0x1A2B, 0x3C4D, L"X 100", -1, L"", 3);
    EXPECT_EQ(dm.getDeviceSelect(), -1);
    EXPECT_EQ(dm.getAcquireFlags(), 3);
    EXPECT_EQ(std::wstring(dm.getModelName().c_str()), L"X 100");
    ISDevicePort* dmPort = dm.createPort();
    ASSERT_NE(dmPort, nullptr) << "a packet-based device-manager port";
    EXPECT_FALSE(dmPort->isOpen());
    EXPECT_TRUE(dmPort->release());
}

TEST(FrameworkDeviceId, ValuesAndModes)
{
    struct Case {
        const wchar_t* id;
        const wchar_t* key;
        const wchar_t* value;
        bool fax2, fax3;
    } cases[] = {
        {L"MFG:Acme;MDL:X 100;MODE:PCL,FAX3;", L"MDL", L"X 100", false, true},
        {L"MFG:Acme;MODE:FAX2", L"MODE", L"FAX2", true, false},
        {L"MODE:FAX, FAX3;", L"MODE", L"FAX, FAX3", false, false},
        {L"MODE:pcl,fax3;", L"MODE", L"pcl,fax3", false, true},
        {L"MFG: \"Acme\" ;", L"MFG", L"Acme", false, false},
        {L"MFG:Acme;", L"CMD", L"", false, false},
        {L"MODE", L"MODE", L"", false, false},
        {L"MFG:Acme;MODEL:X 100;MODE:PCL,FAX3;", L"MODE", L"PCL,FAX3", false, true},
        {L"MFG:Acme;MODEL:FAX3;", L"MODE", L"", false, false},
        {L"XMODE:FAX2; MODE:FAX3", L"MODE", L"FAX3", false, true},
        {L"CMD:MDL;MDL:X 100", L"MDL", L"X 100", false, false},
        {L"", L"MODE", L"", false, false},
    };
    for (const auto& c : cases) {
        SWString id(c.id);
        EXPECT_EQ(std::wstring(getDeviceIdValue(id, c.key).c_str()), c.value);
        EXPECT_EQ(isFax2(id), c.fax2);
        EXPECT_EQ(isFax3(id), c.fax3);
    }
    EXPECT_TRUE(listContains(SWString(L"A,b,C"), L"B"));
    EXPECT_FALSE(listContains(SWString(L"A,b,C"), L""));
    EXPECT_FALSE(listContains(SWString(L""), L"A"));
    EXPECT_FALSE(listContains(SWString(L"AB"), L"A"));
}
