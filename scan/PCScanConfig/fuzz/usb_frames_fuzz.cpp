// Fuzzes the server's USB answer readers with what a device sends: the first byte picks the
// exchange (the registration, the local user's registration, the fax-to-PC options), the next four
// are the registration answer's announced length, the rest are the answer's bytes.
#include "QVRUsbDevice.h"
#include "ScanToPCMonitor.h"

#include "devsim/description.h"
#include "devsim/device.h"
#include "qvrtest/fuzzhome.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path g_dir;

} // namespace

// A folder of the process's own for the device's socket.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = qvrtest::fuzzFolder("pcscanconfig_usb_fuzz");
    ::setenv("XDG_DATA_HOME", (g_dir / "data").c_str(), 1);
    ::setenv("QVR_USB_BACKEND", ("loopback:" + (g_dir / "usb").string()).c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::uint8_t kind = data[0] % 3;
    const std::string reply(reinterpret_cast<const char*>(data) + 5, size - 5);
    devsim::Description d;
    d.usb.deviceId = reply.substr(0, 64);
    d.usb.registrationHeader =
        std::string("\x1B\x9A\x03\x01", 4) + std::string(reinterpret_cast<const char*>(data) + 1, 4);
    d.usb.registrationReply = reply;
    d.usb.faxToPcReplies = {reply};
    devsim::Options o;
    o.httpPort = 0;
    o.rawPort = 0;
    o.usbSocket = g_dir / "usb";
    devsim::Device dev(d, o);
    dev.start();

    std::wstring text, result, regiBy;
    switch (kind) {
    case 0: {
        QVR::DeviceIO::QVRUSBDevInfo info(d.usb.vendorId, d.usb.productId, L"QVR");
        QVR::DeviceIO::QVRDevice device;
        device.Initialize(info);
        device.RegisterUserForScan2PC(L"<r/>", text);
        break;
    }
    case 1:
        ScanToPCMonitor::RegisterLocalUSBUser(d.usb.vendorId, d.usb.productId, L"QVR", L"CHECK_CURRENT_USER",
                                              result, regiBy);
        break;
    default:
        ScanToPCMonitor::SetFax2PCOptionsOverUSB(d.usb.vendorId, d.usb.productId, L"QVR");
        break;
    }
    dev.stop();
    return 0;
}
