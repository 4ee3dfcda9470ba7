#include "veltor/SUSBDiscovery.h"

#include "plat/text.h"
#include "plat/usb_ports.h"
#include "veltor/DeviceIdFields.h"

namespace VeltorFramework::DiscoverySDK {

// The port list entry with the info's path gives ids and serial; the identifier vendor and model.
bool SUSBDiscovery::findDevice(SUSBDeviceInfo& info)
{
    const std::string path = plat::toUtf8(info.getRegistryPath());
    for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts()) {
        if (port.path != path)
            continue;
        const std::wstring& id = info.getDeviceId();
        info.setFound(plat::fromUtf8(port.serial), deviceIdField(id, L"MFG", L"MANUFACTURER"),
                      deviceIdField(id, L"MDL", L"MODEL"), port.vendorId, port.productId);
        return true;
    }
    return false;
}

} // namespace VeltorFramework::DiscoverySDK
