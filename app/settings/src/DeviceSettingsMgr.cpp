#include "settings/DeviceSettingsMgr.h"

#include <cstdint>
#include <vector>

#include "UIManager.h"
#include "common/Singleton.h"
#include "deviceio/HTTPClient.h"
#include "deviceio/QVRDevice.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "plat/text.h"

namespace QVR::DevSett {

// The process-wide manager, created on first call under its own lock.
DeviceSettingsMgr* DeviceSettingsMgr::Instance()
{
    return Singleton<DeviceSettingsMgr>::Instance();
}

// Deletes the manager under the same lock.
void DeviceSettingsMgr::DestroyInstance()
{
    Singleton<DeviceSettingsMgr>::DestroyInstance();
}

// The selected device's configuration document: over USB through the device object, else GET of
// "/QVR/QVR.XML" within the HTTP client's time-outs.
void DeviceSettingsMgr::FetchDeviceDocument(std::wstring& text)
{
    text.clear();
    DeviceData device;
    UIManager::Instance()->GetSelectedDevice(&device);
    if (device.uniqueid < 1)
        return;
    if (device.isusb != 0) {
        QVR::DeviceIO::QVRDevice usb;
        int openFailed = 0;
        if (!usb.Initialize(
                QVR::DeviceIO::QVRUSBDevInfo(device.vendorid, device.productid, device.modelname)) ||
            !usb.GetQVRXML(text, openFailed))
            text.clear();
        return;
    }
    if (device.ipaddress.empty())
        return;
    QVR::DeviceIO::HTTPClient client;
    if (client.Initialize(device.ipaddress) && client.Connect()) {
        std::vector<std::uint8_t> bytes;
        if (client.Get(L"/QVR/QVR.XML", bytes) > 0) {
            std::size_t n = 0;
            while (n < bytes.size() && bytes[n] != 0)
                ++n;
            text = plat::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
        }
    }
    client.Disconnect();
}

} // namespace QVR::DevSett
