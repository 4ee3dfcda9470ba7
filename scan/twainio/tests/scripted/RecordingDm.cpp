// A device-manager library for IoDirect's tests: each call is recorded with its arguments; reads and
// writes move every byte. Built once whole and once without SetDeviceTimeout.
#include "DmScript.h"

#include <cstdint>
#include <string>

using twainiotest::dmScript;

using BOOL = int;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;

extern "C" {

__attribute__((visibility("default"))) BOOL PortAcquire(DWORD flags)
{
    dmScript().record("PortAcquire " + std::to_string(flags));
    return 1;
}

__attribute__((visibility("default"))) BOOL PortRelease(DWORD flags)
{
    dmScript().record("PortRelease " + std::to_string(flags));
    return 1;
}

__attribute__((visibility("default"))) BOOL DeviceOpen(DWORD select, DWORD port, WORD first, WORD second,
                                                       const char* name)
{
    dmScript().record("DeviceOpen " + std::to_string(select) + " " + std::to_string(port) + " " +
                      std::to_string(first) + " " + std::to_string(second) + " " + (name ? name : "(none)"));
    std::lock_guard l(dmScript().lock);
    return dmScript().openFails ? 0 : 1;
}

__attribute__((visibility("default"))) BOOL DeviceClose(DWORD port)
{
    dmScript().record("DeviceClose " + std::to_string(port));
    return 1;
}

__attribute__((visibility("default"))) BOOL DeviceWrite(const void*, DWORD size, DWORD* written)
{
    dmScript().record("DeviceWrite " + std::to_string(size));
    *written = size;
    return 1;
}

__attribute__((visibility("default"))) BOOL DeviceRead(void*, DWORD size, DWORD* got)
{
    dmScript().record("DeviceRead " + std::to_string(size));
    *got = size;
    return 1;
}

#ifndef TWAINIO_DM_WITHOUT_TIMEOUT
__attribute__((visibility("default"))) BOOL SetDeviceTimeout(DWORD ms)
{
    dmScript().record("SetDeviceTimeout " + std::to_string(ms));
    return 1;
}
#endif
}
