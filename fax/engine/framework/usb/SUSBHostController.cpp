// The bus walk over the platform's printer-class list.
#include "usb/SUSBHostController.h"

#include "core/SLogger.h"

#include "plat/text.h"

#include <new>

namespace VeltorFramework::USBSDK {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_USB_SDK");
}

// The bus part of a platform path: "libusb:<bus>" of "libusb:<bus>:<address>", "loopback" for a
// simulated device.
std::string busOf(const std::string& path)
{
    if (path.rfind("libusb:", 0) == 0) {
        const std::size_t colon = path.find(':', 7);
        return path.substr(0, colon);
    }
    return "loopback";
}

// A device string in the current code page as framework text.
SWString wideOf(const std::string& text)
{
    SWString out;
    out.assign(plat::fromCodePage(text).c_str());
    return out;
}

} // namespace

// Groups the attached devices by bus, in the order the platform lists them.
int SUSBHostController::GetUSBHostControllers(std::vector<SUSBHostController>& list)
{
    for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts()) {
        const SWString bus = wideOf(busOf(port.path));
        SUSBHostController* found = nullptr;
        for (SUSBHostController& c : list)
            if (c.devicePath_.view() == bus.view())
                found = &c;
        if (!found) {
            list.emplace_back();
            found = &list.back();
            found->devicePath_ = bus;
        }
        found->ports_.push_back(port);
    }
    return 0;
}

// One record per device of the bus; a device that cannot be opened keeps an empty device ID.
int SUSBHostController::getUSBDevices(SUSBDeviceRecordList& list) const
{
    for (const plat::UsbPrinterPort& port : ports_) {
        auto* record = new (std::nothrow) Inner::SUSBDeviceInfoImpl();
        if (!record) {
            log().print(L"[ERROR] SUSBHostController::getUSBDevices: can't allocate memory");
            return 1;
        }
        SUSBDeviceRecord shared(record);
        record->devicePath = wideOf(port.path);
        record->vendorId = port.vendorId;
        record->productId = port.productId;
        record->serialNumber = wideOf(port.serial);
        record->product = wideOf(port.product);
        record->manufacturer = wideOf(port.manufacturer);
        record->configurationCount = 1; // the backends use the active configuration
        GetDeviceId(port, record->deviceId);
        record->miscInfo.emplace(L"Port Number", static_cast<std::int32_t>(port.portNumber));
        record->miscInfo.emplace(L"Base Name", SWString(L"USB"));
        record->valid = true;
        list.push_back(shared);
    }
    return 0;
}

// Opens the device for its class request; a leading zero byte becomes "*" so the text is not empty.
int GetDeviceId(const plat::UsbPrinterPort& port, SWString& deviceId)
{
    deviceId.clear();
    plat::UsbStatus status = plat::UsbStatus::Ok;
    std::unique_ptr<plat::UsbDevice> device = plat::openUsbPrinterPort(port, status);
    if (!device) {
        log().print(L"[ERROR] USB GetDeviceId: can't create device file '%ts', error 0x%X : %ts",
                    wideOf(port.path).c_str(), static_cast<unsigned>(status),
                    wideOf(plat::usbStatusText(status)).c_str());
        return 1;
    }
    std::string id;
    if (device->deviceId(id) == plat::UsbStatus::Ok && !id.empty()) {
        if (id[0] == '\0')
            id[0] = '*';
        id.resize(std::min(id.find('\0'), id.size()));
        deviceId = wideOf(id);
    }
    device->close();
    return 0;
}

// The record's path and identity as a platform port.
plat::UsbPrinterPort portOfRecord(const Inner::SUSBDeviceInfoImpl& record)
{
    plat::UsbPrinterPort port;
    port.vendorId = record.vendorId;
    port.productId = record.productId;
    port.path = plat::toCodePage(record.devicePath.view());
    return port;
}

} // namespace VeltorFramework::USBSDK
