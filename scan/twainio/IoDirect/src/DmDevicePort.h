// The device-manager port: a locally attached scanner reached through the maker's device-manager
// library (liborveldevm.so, beside this module), one library call per transfer.
#pragma once

#include "plat/library.h"
#include "plat/types.h"
#include "twainio/DevicePort.h"

#include <cstdint>

class DmDevicePort final : public DevicePort {
public:
    // The library's file name.
    static constexpr const char* kLibrary = "liborveldevm.so";
    // The port number and the flag value the library is handed.
    static constexpr DWORD kPort = 4;
    static constexpr DWORD kPortFlags = 0x99;

    // Loads the library and finds its seven functions; without them the port is detached.
    DmDevicePort();
    // Closes, then lets the library go.
    ~DmDevicePort() override;
    // Acquires the device-manager port, then opens the device the configuration names.
    bool open(IOConfig* config) override;
    bool write(const void* data, unsigned long size, unsigned long* written,
               unsigned long timeoutMs) override;
    bool read(void* buffer, unsigned long size, unsigned long* got, unsigned long timeoutMs) override;
    bool executeEP0(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) override;
    // Closes the device and releases the port; true when neither remains.
    bool close() override;

private:
    // Drops the library and its functions.
    void detach();
    // Hands a changed time-out to the library.
    void applyTimeout(unsigned long timeoutMs);

    std::uint32_t m_timeout = 0;
    bool m_acquired = false;
    bool m_opened = false;
    int m_vendorId = 0;
    int m_productId = 0;
    int m_select = 0;
    char m_deviceName[260] = {};
    plat::SharedLibrary m_library;
    BOOL (*m_DeviceOpen)(DWORD select, DWORD port, WORD vendorId, WORD productId, const char* name) = nullptr;
    BOOL (*m_DeviceClose)(DWORD port) = nullptr;
    BOOL (*m_DeviceRead)(void* buffer, DWORD size, DWORD* got) = nullptr;
    BOOL (*m_DeviceWrite)(const void* data, DWORD size, DWORD* written) = nullptr;
    BOOL (*m_SetDeviceTimeout)(DWORD timeoutMs) = nullptr;
    BOOL (*m_PortAcquire)(DWORD flags) = nullptr;
    BOOL (*m_PortRelease)(DWORD flags) = nullptr;
};
