// A network device read by symbolic key.
#pragma once

#include <string>

#include "deviceio/SNMPWrapper.h"

namespace QVR::DeviceIO {

class ISNMPDevice {
public:
    virtual ~ISNMPDevice() = default;
    // Reads the key's object or subtree into `values`; 1 when read, else 0.
    virtual int ReadByKey(const std::wstring& key, OidValueMap& values, int* deviceAnswers) = 0;
    // Takes the device's address text; 1.
    virtual int SetDevice(std::wstring address) = 0;
};

} // namespace QVR::DeviceIO
