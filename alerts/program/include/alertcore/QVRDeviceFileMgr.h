// The device's cached files as the alert program keeps them: the device I/O library's manager with
// its status-monitor document in the data folder's SM folder as "<key>.xml" and its picture in
// IMG_DB, fetched through the alert program's device classes when not cached yet; with nothing
// cached or fetched the folder's path answers.
#pragma once

#include <string>

#include "DeviceIO/QVRDeviceFileMgr.h"
#include "alertcore/DEV_INFO.h"

namespace Alert {

class QVRDeviceFileMgr : public DevIO::QVRDeviceFileMgr {
public:
    QVRDeviceFileMgr();

    // Keeps the record, the USB flag (any connection type but 0), the file key (the port of a USB
    // device, else the address) and the model name.
    void Initialize(const DEV_INFO& device);
    // The same, with the model name as the file key (the picture of every device of the model).
    void InitializeByModel(const DEV_INFO& device);

    // The file name of the key: every ":" becomes "_".
    std::wstring FileName() const { return SafeId(); }
    // The data folder's subfolder (with a closing "/").
    static std::wstring Folder(const wchar_t* name);
};

} // namespace Alert
