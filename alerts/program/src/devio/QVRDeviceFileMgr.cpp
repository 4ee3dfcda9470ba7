#include "alertcore/QVRDeviceFileMgr.h"

#include "alertcore/NWAlDeviceIO2.h"
#include "alertcore/USBAlDeviceIO.h"
#include "deviceio/PwrnapLibrary.h"

namespace Alert {

namespace {

constexpr std::uint32_t kUsbTimeoutMs = 500;

// The USB device woken and opened by the record, or the network device, asked for one file.
template <class Usb, class Net>
long fetchWith(const DEV_INFO& record, const std::wstring& file, Usb usbFetch, Net netFetch)
{
    if (record.connectionType == 1) {
        PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(record.modelName, record.portName);
        USBAlDeviceIO2 device;
        if (device.OpenDevice(record, kUsbTimeoutMs) != 0)
            return kDeviceFailure;
        return usbFetch(device, file);
    }
    NWAlDeviceIO2 device;
    device.Initialize(record);
    return netFetch(device, file);
}

DevIO::DeviceFileSettings alertSettings()
{
    DevIO::DeviceFileSettings settings;
    settings.stampedDocument = false;
    settings.folderWhenNone = true;
    settings.separatorsRefused = true;
    settings.fetchDocument = [](const DEV_INFO& record, const std::wstring& file) {
        return fetchWith(
            record, file, [](USBAlDeviceIO2& d, const std::wstring& f) { return d.GetSMXML(f); },
            [](NWAlDeviceIO2& d, const std::wstring& f) { return d.GetXML(L"/Glintpad/sm.xml", f); });
    };
    settings.fetchPicture = [](const DEV_INFO& record, const std::wstring& file) {
        return fetchWith(
            record, file, [](USBAlDeviceIO2& d, const std::wstring& f) { return d.GetPrinterImage2(f); },
            [](NWAlDeviceIO2& d, const std::wstring& f) { return d.GetPrinterImage2(f); });
    };
    return settings;
}

// The record with any connection type but 0 taken as USB.
DEV_INFO normalized(const DEV_INFO& device)
{
    DEV_INFO record = device;
    record.connectionType = device.connectionType != 0 ? 1 : 0;
    return record;
}

} // namespace

QVRDeviceFileMgr::QVRDeviceFileMgr() : DevIO::QVRDeviceFileMgr(alertSettings()) {}

// The library's, any connection type but 0 being USB.
void QVRDeviceFileMgr::Initialize(const DEV_INFO& device)
{
    DEV_INFO record = normalized(device);
    DevIO::QVRDeviceFileMgr::Initialize(record);
}

// The library's, keyed by the model.
void QVRDeviceFileMgr::InitializeByModel(const DEV_INFO& device)
{
    DEV_INFO record = normalized(device);
    DevIO::QVRDeviceFileMgr::InitializeByModel(record);
}

// The library's folder with a closing "/".
std::wstring QVRDeviceFileMgr::Folder(const wchar_t* name)
{
    return DataFolder(name) + L"/";
}

} // namespace Alert
