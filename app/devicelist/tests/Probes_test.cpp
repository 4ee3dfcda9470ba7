#include "SourcesFixture.h"
#include "devicelist/DeviceIdText.h"
#include "devicelist/QVRNetDeviceInfo.h"
#include "devicelist/QVRUsbDeviceInfo.h"
#include "plat/usb_ports.h"

#include <gtest/gtest.h>

using sources::NetAnswers;
using sources::NetDevice;

TEST(NetProbe, StatusByteDecodesByItsHighestBit)
{
    struct Case {
        const char* bytes;
        std::uint32_t before;
        std::uint32_t after;
    } cases[] = {
        {"05 00 00 00 00 00 00 00", 2, 4}, // bit 2 wins over bit 0
        {"02 00 00 00 00 00 00 00", 2, 3},
        {"00 00 00 00 00 00 00 00", 3, 3}, // no state bit: the entry keeps its status
        {"00 00 00 00 00 00 00 00", 5, 2}, // ... but one that answers is no longer "no answer"
    };
    for (const Case& c : cases) {
        NetAnswers a;
        a.status = c.bytes;
        NetDevice sim(a);
        PrinterInfo e = sim.entry();
        e.status = c.before;
        QVRNetDeviceInfo probe(&e);
        int status = 0;
        EXPECT_TRUE(probe.GetDeviceStatus(&status, false)) << c.bytes;
        EXPECT_EQ(e.status, c.after) << c.bytes;
        EXPECT_EQ(status, static_cast<int>(c.after));
    }
}

TEST(NetProbe, LongStatusKeepsEightBytesAndASilentDeviceIsFive)
{
    NetAnswers a;
    a.status = "04 01 02 03 04 05 06 07 08";
    NetDevice sim(a);
    PrinterInfo e = sim.entry();
    QVRNetDeviceInfo probe(&e);
    ASSERT_TRUE(probe.getStatusFromDevice(&e));
    EXPECT_EQ(e.status, 4u);
    EXPECT_EQ(e.rawstatus[7], 0x07);

    sim.snmp().dropNext(100);
    e.status = 2;
    EXPECT_FALSE(probe.getStatusFromDevice(&e));
    EXPECT_EQ(e.status, 5u);
}

TEST(NetProbe, IdentityFromTheDiscoveryAndTheExtendedId)
{
    NetDevice sim;
    PrinterInfo out = sim.entry();
    out.printername = L"kept";
    QVRNetDeviceInfo probe(&out); // as the status pass asks: the probe on the entry it fills
    std::int32_t useEntry = 0;
    ASSERT_TRUE(probe.GetDeviceInfo(&out, &useEntry));
    EXPECT_EQ(out.isinfoavailable, 1u);
    EXPECT_EQ(out.manufacturer, L"Calder");
    EXPECT_EQ(out.modelname, L"QL-100 Series"); // the MDL field, as the device writes it
    EXPECT_EQ(out.serialnumber, L"SN0001");
    EXPECT_EQ(out.extdevid, L"QVR;SCR");
    EXPECT_EQ(out.isqvrsupported, 1u);
    EXPECT_EQ(out.macaddress, L"001122334455");
    EXPECT_EQ(out.status, 2u);
    EXPECT_EQ(out.printername, L"kept"); // the entry's own fields come back from the record

    // Queried once: a second call does not ask the device again.
    const int before = sim.snmp().requestCount();
    ASSERT_TRUE(probe.GetDeviceInfo(&out, &useEntry));
    EXPECT_EQ(sim.snmp().requestCount(), before);

    PrinterInfo empty;
    QVRNetDeviceInfo none(&empty);
    EXPECT_FALSE(none.GetDeviceInfo(&empty, &useEntry)); // no address: nothing asked
    EXPECT_EQ(empty.status, 5u);
}

TEST(NetProbe, StatusWithoutIdentityIsNotFound)
{
    NetAnswers a;
    a.identity = false;
    a.status = "02 00 00 00 00 00 00 00";
    NetDevice sim(a);
    PrinterInfo e = sim.entry();
    QVRNetDeviceInfo probe(&e);
    int status = 0;
    ASSERT_TRUE(probe.GetDeviceStatus(&status, false));
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(probe.GetDeviceStatus(&status, true)); // the full query: not found
    EXPECT_EQ(status, 5);
}

TEST(UsbProbe, StatusIdentityAndExtendedId)
{
    sources::UsbDevices usb;
    usb.add(sources::usbElement("S-EXT", "MFG:Calder;MDL:QL-200 Series Series;CMD:PCL;EXT;",
                                "05 00 00 00 00 00 00 00", sources::hexOf("QVR;SCR;APO")));
    usb.add(sources::usbElement("S-NOEXT", "MFG:Calder;MDL:QL-300;CMD:PCL;", "00 00 00 00 00 00 00 00"));
    std::vector<plat::UsbPrinterPort> ports = plat::listUsbPrinterPorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].portName, L"USB001");
    EXPECT_EQ(ports[1].portName, L"USB002");
    EXPECT_EQ(plat::listUsbPrinterPorts()[1].portName, L"USB002"); // the numbers stay with the devices

    PrinterInfo ext;
    ext.portname = L"usb001";
    ext.extdevid = L"old";
    QVRUsbDeviceInfo probe(&ext);
    std::int32_t useEntry = 1;
    ASSERT_TRUE(probe.GetDeviceInfo(&ext, &useEntry));
    EXPECT_EQ(ext.isusb, 1u);
    EXPECT_EQ(ext.serialnumber, L"S-EXT");
    EXPECT_EQ(ext.vendorid, 0x1A2B);
    EXPECT_EQ(ext.extdevid, L"QVR;SCR;APO");
    EXPECT_EQ(ext.isqvrsupported, 1u);
    EXPECT_EQ(ext.modelname, L"QL-200 Series Series"); // the identifier's model comes after the cut
    EXPECT_EQ(ext.status, 4u);

    PrinterInfo plain;
    plain.portname = L"USB002";
    plain.extdevid = L"kept";
    QVRUsbDeviceInfo other(&plain);
    ASSERT_TRUE(other.GetDeviceInfo(&plain, &useEntry));
    EXPECT_EQ(plain.extdevid, L"kept"); // no "EXT": not asked
    EXPECT_EQ(plain.status, 5u);        // status byte 0 over USB
    int status = 0;
    EXPECT_TRUE(other.GetDeviceStatus(&status, false));
    EXPECT_EQ(status, 5);

    PrinterInfo missing;
    missing.portname = L"USB0010"; // not USB001 though it begins so
    QVRUsbDeviceInfo absent(&missing);
    EXPECT_FALSE(absent.GetDeviceInfo(&missing, &useEntry));
    EXPECT_EQ(missing.status, 5u);
}

TEST(UsbProbe, FailedExtendedIdKeepsTheIdentifier)
{
    sources::UsbDevices usb;
    usb.add(sources::usbElement("S1", "MFG:Calder;MDL:QL-200 Series;EXT;", "01 00 00 00 00 00 00 00"));
    PrinterInfo e;
    e.portname = L"USB001";
    e.extdevid = L"QVR";
    QVRUsbDeviceInfo probe(&e);
    std::int32_t useEntry = 1;
    ASSERT_TRUE(probe.GetDeviceInfo(&e, &useEntry));
    EXPECT_EQ(e.extdevid, L"QVR");
    EXPECT_EQ(e.isqvrsupported, 1u);
    EXPECT_EQ(e.modelname, L"QL-200 Series"); // the identifier's model comes after the cut
    EXPECT_EQ(e.status, 2u);
}

TEST(ProbeText, ModelSeriesAndStatusByte)
{
    std::wstring model = L"x";
    EXPECT_TRUE(ModelFromDeviceId(L"MFG:A;MDL:QL 1;", model));
    EXPECT_EQ(model, L"QL 1");
    EXPECT_FALSE(ModelFromDeviceId(L"MFG:A;MDL:QL 1", model)); // no ";" after it
    EXPECT_EQ(model, L"QL 1");
    std::wstring s = L"QL Series Series";
    CutSeriesSuffix(s);
    EXPECT_EQ(s, L"QL Series");
    EXPECT_EQ(StatusCodeFromByte(0x07), 4);
    EXPECT_EQ(StatusCodeFromByte(0x03), 3);
    EXPECT_EQ(StatusCodeFromByte(0x01), 2);
    EXPECT_EQ(StatusCodeFromByte(0xF8), 0);
}
