// The spooler half of the helpers against a private CUPS scheduler (a USB queue of a simulated
// device's serial number, a socket queue and a WSD queue) and the USB printer interfaces of
// simulated devices attached through the loopback backend.
#include "DeviceIO/DeviceIO_Helper.h"

#include "devsim/device.h"
#include "plat/text.h"
#include "plat/usb_ports.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Alert::DevIO;

namespace {

// Simulated USB printers with these serial numbers, attached while it lives.
class AttachedUsb {
public:
    explicit AttachedUsb(const std::vector<std::string>& serials)
    {
        std::string backend = "loopback:";
        for (std::size_t i = 0; i < serials.size(); ++i) {
            devsim::Description d;
            d.model = "QVR T100";
            d.usb.vendorId = 0x1A2B;
            d.usb.productId = 0x3C4D;
            d.usb.serial = serials[i];
            d.usb.deviceId = "MFG:Calder;MDL:QVR T100;";
            devsim::Options o;
            o.httpPort = 0;
            o.rawPort = 0;
            o.usbSocket = qvrtest::currentHome().tmp() / ("usb" + std::to_string(i) + ".sock");
            devices_.push_back(std::make_unique<devsim::Device>(std::move(d), o));
            devices_.back()->start();
            backend += (i ? ";" : "") + o.usbSocket.string();
        }
        ::setenv("QVR_USB_BACKEND", backend.c_str(), 1);
    }
    ~AttachedUsb() { ::unsetenv("QVR_USB_BACKEND"); }

private:
    std::vector<std::unique_ptr<devsim::Device>> devices_;
};

} // namespace

TEST(SpoolerLookups, PrintersPortsAndJobs)
{
    AttachedUsb usb({"S1"});
    const std::wstring usbPort = plat::usbPortName(plat::usbPortNumberFor(0x1A2B, 0x3C4D, "S1"));
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("usb1", "usb://Calder/QVR%20T100?serial=S1"));
    ASSERT_TRUE(lab.add("net9", "socket://192.168.0.9"));
    ASSERT_TRUE(lab.add("wsd", "wsd://0c5b7b4a-1b1e-4bd0-9a1a-4f1e1c2d3e4f"));
    DeviceIO_Helper h;

    std::wstring port;
    EXPECT_EQ(h.GetPortNameByPrinterName(L"usb1", port), 0);
    EXPECT_EQ(port, usbPort);
    EXPECT_EQ(h.GetPortNameByPrinterName(L"net9", port), 0);
    EXPECT_EQ(port, L"IP_192.168.0.9");
    EXPECT_EQ(h.GetPortNameByPrinterName(L"nobody", port), kDevIOFailed);
    PRINTER_INFO_2W printer;
    ASSERT_EQ(h.GetPrinterInfo(L"net9", printer), 0);
    EXPECT_EQ(printer.printerName, L"net9");
    EXPECT_EQ(printer.portName, L"IP_192.168.0.9");

    const struct {
        std::wstring port;
        long answer;
        PORT_TYPE type;
        const wchar_t* monitor;
    } kinds[] = {
        {usbPort, 0, PT_USB, L"USB Print Monitor"},
        {L"IP_192.168.0.9", 0, PT_NETWORK, L"TCPMON.DLL"},
        {L"WSD-0c5b7b4a-1b1e-4bd0-9a1a-4f1e1c2d3e4f", 0, PT_OTHER, L"WSD Port Monitor"},
        {L"ip_192.168.0.9", kDevIOFailed, PT_OTHER, L""},
        {L"USB999", kDevIOFailed, PT_OTHER, L""},
    };
    for (const auto& k : kinds) {
        PORT_TYPE type = PT_OTHER;
        EXPECT_EQ(h.GetPortType(k.port, type), k.answer) << plat::toUtf8(k.port);
        EXPECT_EQ(type, k.type) << plat::toUtf8(k.port);
        PORT_INFO_2W info;
        EXPECT_EQ(h.GetPortInfo(k.port, info), k.answer) << plat::toUtf8(k.port);
        EXPECT_EQ(info.monitorName, k.monitor) << plat::toUtf8(k.port);
    }

    // A held job: the queue is not empty, the job and its printer are found by its id.
    EXPECT_EQ(h.isSplJobTableEmpty(L"net9"), TRUE);
    ASSERT_TRUE(lab.stop("net9"));
    cups_option_t* options = nullptr;
    const int count = cupsAddOption("job-hold-until", "indefinite", 0, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, "net9", "held", count, options);
    cupsFreeOptions(count, options);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    EXPECT_EQ(h.isSplJobTableEmpty(L"net9"), FALSE);
    EXPECT_EQ(h.isSplJobTableEmpty(L"usb1"), TRUE);
    EXPECT_EQ(h.isSplJobTableEmpty(L"nobody"), FALSE);
    std::vector<JOB_INFO_2W> jobs;
    ASSERT_EQ(h.GetAllJobsInfo(L"net9", jobs), 0);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].jobId, static_cast<std::uint32_t>(job));
    JOB_INFO_2W one;
    EXPECT_EQ(h.GetJobInfo(L"net9", job, one), 0);
    EXPECT_EQ(one.printerName, L"net9");
    EXPECT_EQ(h.GetJobInfo(L"net9", job + 1000, one), kDevIOFailed);
    EXPECT_EQ(h.GetAllJobsInfo(L"nobody", jobs), kDevIOFailed);
    DEV_INFO info;
    ASSERT_EQ(h.GetDevInfoFromJobID(info, job), 0);
    EXPECT_EQ(info.printerName, L"net9");
    EXPECT_EQ(info.portName, L"IP_192.168.0.9");
    EXPECT_FALSE(info.driverName.empty());
    // A job no printer holds leaves the record as it was.
    DEV_INFO untouched;
    untouched.printerName = L"kept";
    EXPECT_EQ(h.GetDevInfoFromJobID(untouched, job + 1000), 0);
    EXPECT_EQ(untouched.printerName, L"kept");
    EXPECT_TRUE(untouched.portName.empty());
    EXPECT_EQ(h.GetIpAddrByPortName(), kDevIOFailed);
}

TEST(SpoolerLookups, UsbInterfaceOfAPort)
{
    AttachedUsb usb({"A1", "A2"});
    const std::vector<plat::UsbPrinterPort> ports = plat::listUsbPrinterPorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].portNumber, 1u);
    EXPECT_EQ(ports[1].portNumber, 2u);
    DeviceIO_Helper h;
    SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
    ASSERT_EQ(h.GetDeviceInterfaceInfo(L"USB002", detail), 0);
    EXPECT_EQ(detail.port.serial, ports[1].serial);
    EXPECT_EQ(detail.devicePath, plat::fromUtf8(ports[1].path));
    EXPECT_EQ(h.GetDeviceInterfaceInfo(L"USB003", detail), kDevIONotAvailable);
    EXPECT_EQ(h.GetDeviceInterfaceInfo(L"USB02", detail), kDevIONotAvailable);
    EXPECT_EQ(h.GetDeviceInterfaceInfo(L"usb002", detail), kDevIONotAvailable);
}
