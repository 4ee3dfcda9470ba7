// The main application's handle on one device.
#pragma once

#include "deviceio/QVRUSBDevInfo.h"

#include "plat/types.h"

#include <cstdint>
#include <string>

namespace QVR::DeviceIO {

class IDevice {
public:
    virtual ~IDevice() = default;

    virtual bool Initialize(const QVRUSBDevInfo& info) = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool Read(void* buffer, std::uint32_t length, std::uint32_t& count) = 0;
    virtual bool Write(const void* buffer, std::uint32_t length, std::uint32_t& count) = 0;
    // Asks the device about a job-accounting user; 0 success, E_FAIL failure, `status` the device's code.
    virtual HRESULT GetJobAccountingInfo(const char* userId, const char* password,
                                         const std::wstring& unused1, const std::wstring& unused2,
                                         std::uint32_t& status) = 0;
    virtual int Reserved(int unused) = 0;
};

} // namespace QVR::DeviceIO
