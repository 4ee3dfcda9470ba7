// Fuzzes the USB reply readers with what a device announces and sends: the first byte picks the
// exchange, the next four are the announced length, the rest are the reply bytes.
#include "deviceio/QVRDevice.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "deviceio/UsbDateTime.h"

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

// A folder of the process's own for the device's socket and the files the exchanges write.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = qvrtest::fuzzFolder("usb_frames_fuzz");
    ::setenv("XDG_DATA_HOME", (g_dir / "data").c_str(), 1);
    ::setenv("QVR_USB_BACKEND", ("loopback:" + (g_dir / "usb").string()).c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::uint8_t kind = data[0] % 8;
    const std::uint32_t announced = (std::uint32_t(data[1]) << 24) | (std::uint32_t(data[2]) << 16) |
                                    (std::uint32_t(data[3]) << 8) | data[4];
    const std::string reply(reinterpret_cast<const char*>(data) + 5, size - 5);

    devsim::Description d;
    d.usb.deviceId = "MFG:QVR;FWV:1;";
    switch (kind) {
    case 0:
        d.usb.documents[0xF5] = {reply, 1, announced};
        break;
    case 1:
        d.usb.settings = reply;
        d.usb.settingsLength = announced;
        break;
    case 2:
        d.usb.registrationHeader =
            std::string("\x1B\x9A\x03\x01", 4) + std::string(reinterpret_cast<const char*>(data) + 1, 4);
        d.usb.registrationReply = reply;
        break;
    case 3:
        d.usb.picture = reply;
        d.usb.pictureLength = announced;
        break;
    case 4:
        d.jobAccounting.answers = {{0xF1, false, reply, announced}};
        break;
    case 5:
        d.usb.chunked[0x0D] = {reply, static_cast<std::int32_t>(announced)};
        break;
    case 7:
        d.usb.dateTimeReply = devsim::UsbDocument{reply, 1, announced};
        break;
    default:
        d.usb.chunked[0x1D] = {reply, static_cast<std::int32_t>(announced)};
        d.usb.vendor[0x56u << 16] = reply.substr(0, 80);
        break;
    }
    devsim::Options o;
    o.httpPort = 0;
    o.rawPort = 0;
    o.usbSocket = g_dir / "usb";
    devsim::Device dev(d, o);
    dev.start();

    QVR::DeviceIO::QVRUSBDevInfo info(
        VeltorFramework::Common::DM::SDMDeviceInfo(d.usb.vendorId, d.usb.productId, L"", 0, L"QVR", 0));
    QVR::DeviceIO::QVRDevice device;
    device.Initialize(info);
    std::wstring text;
    int flag = 0;
    switch (kind) {
    case 0:
        device.GetQVRXML(text, flag);
        break;
    case 1:
        device.GetDeviceSettings(text, flag);
        break;
    case 2:
        device.RegisterUserForScan2PC(L"<r/>", text);
        break;
    case 3:
        device.GetPrintImage((g_dir / "picture").wstring());
        break;
    case 4: {
        char user[32] = "u", password[32] = "p";
        std::uint32_t status = 0xF1;
        device.GetJobAccountingInfo(user, password, L"", L"", status);
        break;
    }
    case 5:
        info.ReadStatusDocument(text, false, L"");
        break;
    case 7: {
        std::string clock;
        QVR::DeviceIO::UsbDateTime::Read(info, clock);
        break;
    }
    default: {
        info.ReadScanDocument(text, false, L"");
        std::wstring version;
        info.ReadFirmwareVersion(L"FWV:1", version);
        break;
    }
    }
    dev.stop();
    return 0;
}
