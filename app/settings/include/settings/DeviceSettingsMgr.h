// The device settings manager: the selected device's configuration document.
#pragma once

#include <string>

namespace QVR::DevSett {

class DeviceSettingsMgr {
public:
    // The process-wide manager, created on first call.
    static DeviceSettingsMgr* Instance();
    // Deletes the process-wide manager.
    static void DestroyInstance();

    // The selected device's configuration document ("/QVR/QVR.XML", or its USB read) as text;
    // empty when no device is selected or it does not deliver the document.
    void FetchDeviceDocument(std::wstring& text);
};

} // namespace QVR::DevSett
