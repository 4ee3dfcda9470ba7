// The device's cached files: its status-monitor document in the data folder's SM folder and its
// picture in IMG_DB, fetched from the device when not cached yet.
#pragma once

#include <string>

#include "alertcore/DEV_INFO.h"

namespace Alert {

class NWAlDeviceIO2;
class USBAlDeviceIO2;

class QVRDeviceFileMgr {
public:
    // Keeps the record, the USB flag, the file key (the port of a USB device, else the address)
    // and the model name.
    void Initialize(const DEV_INFO& device);
    // The same, with the model name as the file key (the picture of every device of the model).
    void InitializeByModel(const DEV_INFO& device);

    // The path of the status-monitor document; the SM folder's path when there is none.
    std::wstring GetDeviceSMFile();
    // The path of the picture; the IMG_DB folder's path when there is none.
    std::wstring GetDeviceImageFile();

    // The file name of the key: every ":" becomes "_".
    std::wstring FileName() const;
    // The data folder's subfolder (with a closing "/").
    static std::wstring Folder(const wchar_t* name);

private:
    // The path of the cached file of this device in the folder: exactly the key's name and one
    // extension; empty when there is none.
    std::wstring FindCached(const std::wstring& folder) const;
    std::wstring CachedOrFetched(const wchar_t* folderName, const wchar_t* extension,
                                 long (*fetch)(NWAlDeviceIO2&, const std::wstring&),
                                 long (*usbFetch)(USBAlDeviceIO2&, const std::wstring&));

    DEV_INFO device_;
    bool usb_ = false;
    std::wstring key_;
    std::wstring model_;
};

} // namespace Alert
