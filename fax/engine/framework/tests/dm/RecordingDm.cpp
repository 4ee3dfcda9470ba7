// A device-manager library for the port tests: each call is recorded with its arguments and
// answers as the script says. Built once whole and once without SetDeviceTimeout.
#include "RecordingDm.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

using BOOL = std::int32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;

namespace {

fwtest::RecordingDm& script()
{
    static fwtest::RecordingDm s;
    return s;
}

// Records one call; the answer the script gives to a call that can fail.
BOOL record(const std::string& call, bool fails = false)
{
    fwtest::RecordingDm& s = script();
    std::lock_guard<std::mutex> l(s.lock);
    s.calls.push_back(call);
    if (fails)
        errno = s.failErrno;
    return fails ? 0 : 1;
}

} // namespace

#define DM_EXPORT extern "C" __attribute__((visibility("default")))

DM_EXPORT fwtest::RecordingDm* RecordingDmScript()
{
    return &script();
}

DM_EXPORT BOOL PortAcquire(DWORD flags)
{
    return record("PortAcquire " + std::to_string(flags), script().acquireFails);
}

DM_EXPORT BOOL PortRelease(DWORD flags)
{
    return record("PortRelease " + std::to_string(flags));
}

DM_EXPORT BOOL DeviceOpen(DWORD select, DWORD port, WORD vendor, WORD product, const char* model)
{
    return record("DeviceOpen " + std::to_string(select) + " " + std::to_string(port) + " " +
                      std::to_string(vendor) + " " + std::to_string(product) + " " +
                      (model ? model : "(null)"),
                  script().openFails);
}

DM_EXPORT BOOL DeviceClose(DWORD port)
{
    return record("DeviceClose " + std::to_string(port));
}

DM_EXPORT BOOL DeviceWrite(const void*, DWORD length, DWORD* written)
{
    const long count = script().writeCount;
    *written = count < 0 ? length : static_cast<DWORD>(count);
    return record("DeviceWrite " + std::to_string(length));
}

DM_EXPORT BOOL DeviceRead(void* buffer, DWORD size, DWORD* received)
{
    const long count = script().readCount;
    *received = count < 0 ? size : static_cast<DWORD>(count);
    std::memset(buffer, 'd', std::min<DWORD>(*received, size));
    return record("DeviceRead " + std::to_string(size));
}

#ifndef RECORDING_DM_WITHOUT_TIMEOUT
DM_EXPORT BOOL SetDeviceTimeout(DWORD ms)
{
    return record("SetDeviceTimeout " + std::to_string(ms));
}
#endif
