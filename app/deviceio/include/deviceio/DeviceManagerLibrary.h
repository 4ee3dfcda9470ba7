// The device-manager library, found by plat::locateLibrary: its entry points, all of them bound or none.
#pragma once

#include "plat/library.h"
#include "plat/types.h"

#include <string>

namespace QVR::DeviceIO {

class DeviceManagerLibrary {
public:
    using DeviceOpenFn = BOOL (*)(DWORD kind, DWORD mode, WORD vendorId, WORD productId, const char* model);
    using DeviceCloseFn = BOOL (*)(DWORD mode);
    using DeviceReadFn = BOOL (*)(void* buffer, DWORD length, DWORD* count);
    using DeviceWriteFn = BOOL (*)(const void* buffer, DWORD length, DWORD* count);
    using SetDeviceTimeoutFn = BOOL (*)(DWORD ms);
    using PortAcquireFn = BOOL (*)(DWORD port);
    using PortReleaseFn = BOOL (*)(DWORD port);
    using GetDeviceIoControlFn = BOOL (*)(DWORD code, const void* input, DWORD inputLength, void* output,
                                          DWORD outputLength, DWORD* returned);

    // The file name the library is loaded by.
    static const char* libraryName();

    // Loads the library (kept mapped for the process: it holds the device) and binds every entry
    // point; when the library or an entry is missing, nothing stays bound and false is returned.
    bool load();
    // Lets the library go and forgets the entry points.
    void unload();
    // Whether the library and all its entry points are bound.
    bool loaded() const { return library_.loaded(); }
    // The loader's text of the last failure.
    const std::string& error() const { return error_; }

    DeviceOpenFn DeviceOpen = nullptr;
    DeviceCloseFn DeviceClose = nullptr;
    DeviceReadFn DeviceRead = nullptr;
    DeviceWriteFn DeviceWrite = nullptr;
    SetDeviceTimeoutFn SetDeviceTimeout = nullptr;
    PortAcquireFn PortAcquire = nullptr;
    PortReleaseFn PortRelease = nullptr;
    GetDeviceIoControlFn GetDeviceIoControl = nullptr;

private:
    plat::SharedLibrary library_;
    std::string error_;
};

} // namespace QVR::DeviceIO
