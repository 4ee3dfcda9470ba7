#include "deviceio/DeviceManagerLibrary.h"

#include "plat/text.h"

#include <filesystem>
#include <type_traits>

namespace QVR::DeviceIO {

// The library's file name.
const char* DeviceManagerLibrary::libraryName()
{
    return "liborveldevm.so";
}

// Loads the library from the suite's folders and binds its eight entry points, all or none.
bool DeviceManagerLibrary::load()
{
    if (loaded())
        return true;
    const std::filesystem::path file = plat::locateLibrary(plat::fromUtf8(libraryName()));
    if (file.empty()) {
        error_ = std::string(libraryName()) + ": not in the program folder or the library folder beside it";
        return false;
    }
    if (!library_.load(file, {.keepMapped = true})) {
        error_ = library_.error();
        return false;
    }
    bool all = true;
    // Binds one entry, remembering the first missing one's text.
    auto bind = [&](auto& slot, const char* name) {
        slot = library_.function<std::remove_reference_t<decltype(slot)>>(name);
        if (!slot && all) {
            all = false;
            error_ = library_.error();
        }
    };
    bind(DeviceOpen, "DeviceOpen");
    bind(DeviceClose, "DeviceClose");
    bind(DeviceRead, "DeviceRead");
    bind(DeviceWrite, "DeviceWrite");
    bind(SetDeviceTimeout, "SetDeviceTimeout");
    bind(PortAcquire, "PortAcquire");
    bind(PortRelease, "PortRelease");
    bind(GetDeviceIoControl, "GetDeviceIoControl");
    if (!all) {
        const std::string why = error_;
        unload();
        error_ = why;
        return false;
    }
    error_.clear();
    return true;
}

// Lets the library go and forgets the entry points.
void DeviceManagerLibrary::unload()
{
    library_.unload();
    DeviceOpen = nullptr;
    DeviceClose = nullptr;
    DeviceRead = nullptr;
    DeviceWrite = nullptr;
    SetDeviceTimeout = nullptr;
    PortAcquire = nullptr;
    PortRelease = nullptr;
    GetDeviceIoControl = nullptr;
}

} // namespace QVR::DeviceIO
