// The device port of a device reached through the outside device-manager library: the library's
// port is acquired with the description's flags, the device opened by its identifiers and model,
// read and written through the library, and both given back on close. One device-manager port of
// the process may be acquired or open at a time.
#pragma once

#include "device/ISDevicePort.h"
#include "device/SDMDeviceInfo.h"

#include "plat/library.h"
#include "plat/types.h"

namespace VeltorFramework::Common::DM {

class SDMDevicePort final : public ISDevicePort {
public:
    explicit SDMDevicePort(const SDMDeviceInfo& info);
    ~SDMDevicePort() override;

    bool release() override;
    DevicePortResult open() override;
    bool isOpen() const override { return acquired_ && opened_; }
    DevicePortResult write(const void* data, std::uint32_t length, std::uint32_t& written,
                           std::uint32_t timeoutMs) override;
    DevicePortResult read(void* buffer, std::uint32_t size, std::uint32_t& received,
                          std::uint32_t timeoutMs) override;
    bool discardInput() override { return true; }
    DevicePortResult requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request,
                                           std::uint16_t value, std::uint16_t index, void* data,
                                           std::uint16_t length, std::uint32_t& transferred,
                                           std::uint32_t timeoutMs) override;
    bool close() override;
    bool getLocalIpAddress(std::uint8_t (&)[16]) override { return false; }
    bool getLocalIpAddress(std::uint8_t (&)[4]) override { return false; }
    bool getLocalIpAddress(SWString&) override { return false; }

    // Whether the library and its seven entry points were loaded.
    bool loaded() const { return module_.loaded(); }
    bool acquired() const { return acquired_; }

private:
    using PortAcquireFn = BOOL (*)(DWORD flags);
    using PortReleaseFn = BOOL (*)(DWORD flags);
    using DeviceOpenFn = BOOL (*)(DWORD select, DWORD port, WORD vendorId, WORD productId, const char* model);
    using DeviceCloseFn = BOOL (*)(DWORD port);
    using DeviceReadFn = BOOL (*)(void* buffer, DWORD size, DWORD* received);
    using DeviceWriteFn = BOOL (*)(const void* data, DWORD length, DWORD* written);
    using SetDeviceTimeoutFn = BOOL (*)(DWORD ms);

    // Loads the library and its entry points, all or none.
    void loadDM();
    // Hands a new time-out to the library.
    void applyTimeout(std::uint32_t timeoutMs);

    SDMDeviceInfo info_;
    std::uint32_t lastTimeout_ = 0;
    bool acquired_ = false;
    bool opened_ = false;
    plat::SharedLibrary module_;
    PortAcquireFn portAcquire_ = nullptr;
    PortReleaseFn portRelease_ = nullptr;
    DeviceOpenFn deviceOpen_ = nullptr;
    DeviceCloseFn deviceClose_ = nullptr;
    DeviceReadFn deviceRead_ = nullptr;
    DeviceWriteFn deviceWrite_ = nullptr;
    SetDeviceTimeoutFn setDeviceTimeout_ = nullptr;
};

} // namespace VeltorFramework::Common::DM
