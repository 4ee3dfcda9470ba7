// The spooler helpers against a private CUPS scheduler.
#include "alertcore/DeviceIO_Helper.h"

#include "plat/resolve.h"
#include "plat/text.h"
#include "plat/usb_ports.h"
#include "qvrtest/cupslab.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace Alert;

TEST(AlertSpooler, PortsTheirKindsAndAddressesAndTheJobQueue)
{
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("usb1", "usb://Calder/QVR%20T100?serial=S1"));
    ASSERT_TRUE(lab.add("net9", "socket://192.168.0.9"));
    ASSERT_TRUE(lab.add("named", "ipp://printer.example/ipp/print"));
    ASSERT_TRUE(lab.add("wsd", "dnssd://Printer._ipp._tcp.local/"));
    const std::wstring usbPort = plat::usbPortName(plat::usbPortNumberFor(0x0A5F, 0x0123, "S1"));
    ASSERT_FALSE(usbPort.empty());

    std::wstring port;
    EXPECT_EQ(DeviceIO_Helper::GetPortNameByPrinterName(L"usb1", port), 0);
    EXPECT_EQ(port, usbPort);
    EXPECT_EQ(DeviceIO_Helper::GetPortNameByPrinterName(L"net9", port), 0);
    EXPECT_EQ(port, L"socket://192.168.0.9");
    EXPECT_EQ(DeviceIO_Helper::GetPortNameByPrinterName(L"nobody", port), kNoPrinter);

    const struct {
        std::wstring port;
        long answer;
        PORT_TYPE type;
    } kinds[] = {
        {usbPort, 0, PORT_TYPE_USB},
        {L"socket://192.168.0.9", 0, PORT_TYPE_NETWORK},
        {L"ipp://printer.example/ipp/print", 0, PORT_TYPE_NETWORK},
        {L"dnssd://Printer._ipp._tcp.local/", 0, PORT_TYPE_OTHER},
        {L"USB999", kNoPrinter, PORT_TYPE_OTHER},
        {L"", kNoPrinter, PORT_TYPE_OTHER},
    };
    for (const auto& k : kinds) {
        PORT_TYPE type = PORT_TYPE_OTHER;
        EXPECT_EQ(DeviceIO_Helper::GetPortType(k.port, type), k.answer) << plat::toUtf8(k.port);
        EXPECT_EQ(type, k.type) << plat::toUtf8(k.port);
    }

    plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name != "printer.example")
            return EAI_NONAME;
        out.push_back(plat::ResolvedAddress::fromNumeric("10.1.2.3"));
        return 0;
    });
    const std::pair<std::wstring, std::wstring> addresses[] = {
        {L"socket://192.168.0.9", L"192.168.0.9"},
        {L"ipp://printer.example/ipp/print", L"10.1.2.3"},
        {L"192.168.0.7", L"192.168.0.7"},
        {L"socket://unknown.example", L""},
    };
    for (const auto& [p, expected] : addresses) {
        std::wstring address;
        EXPECT_EQ(DeviceIO_Helper::GetIpAddrFromPortNm(p, address), 0);
        EXPECT_EQ(address, expected) << plat::toUtf8(p);
    }
    std::wstring resolved;
    EXPECT_EQ(DeviceIO_Helper::ResolveHostName(L"printer.example\n", resolved), 0);
    EXPECT_EQ(resolved, L"10.1.2.3");
    EXPECT_EQ(DeviceIO_Helper::ResolveHostName(L"unknown.example", resolved), E_FAIL);
    plat::setResolveTestHook({});

    // A held job keeps the queue from being empty.
    EXPECT_EQ(DeviceIO_Helper::isSplJobTableEmpty(L"net9"), 1);
    ASSERT_TRUE(lab.stop("net9"));
    cups_option_t* options = nullptr;
    int count = cupsAddOption("job-hold-until", "indefinite", 0, &options);
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, "net9", "held", count, options);
    cupsFreeOptions(count, options);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    EXPECT_EQ(DeviceIO_Helper::isSplJobTableEmpty(L"net9"), 0);
    EXPECT_EQ(DeviceIO_Helper::isSplJobTableEmpty(L"usb1"), 1);
    EXPECT_EQ(DeviceIO_Helper::isSplJobTableEmpty(L"nobody"), 0);
}

TEST(AlertSpooler, AddressTextsAndModelsOfDeviceIds)
{
    const std::pair<const wchar_t*, int> texts[] = {
        {L"10.0.0.5", 1},  {L"192.168.100.200", 1}, {L"255.255.255.255", 1}, {L"1.2.3", 0},
        {L"010.0.0.5", 0}, {L"10.0.0.256", 0},      {L"10..0.5", 0},         {L".10.0.0.5", 0},
        {L"10.0.0.5.", 0}, {L"10.0.0.1234", 0},     {L"10.0.0.a", 0},        {L"1.2.3.4.5.6.7.8", 0},
        {L"fe80::1", 0},
    };
    for (const auto& [text, answer] : texts)
        EXPECT_EQ(DeviceIO_Helper::IsIPAddress(text), answer) << plat::toUtf8(text);

    std::wstring code = L"unchanged";
    EXPECT_EQ(DeviceIO_Helper::GetModelName(L"", code), E_FAIL);
    EXPECT_EQ(DeviceIO_Helper::GetModelName(L"MFG:Calder;CMD:PJL;", code), E_FAIL);
    EXPECT_EQ(DeviceIO_Helper::GetModelName(L"MFG:Calder;MDL:QVR T100", code), E_FAIL);
    EXPECT_EQ(code, L"unchanged");
    EXPECT_EQ(DeviceIO_Helper::GetModelName(L"MFG:Calder;MDL:QVR T100;", code), 0);
}
