// The alert program's road to the outside power-save library: whether a device sleeps in its micro
// power-save mode, and waking a USB device. Without the library every device counts as awake.
#pragma once

#include <mutex>
#include <string>

#include "plat/library.h"

namespace Alert {

class PowerSaveHelper {
public:
    // The library's file name.
    static constexpr const wchar_t* kLibraryName = L"libpwrnap.so";

    // The process-wide helper over the library of the program folder, created on first call.
    static PowerSaveHelper* Instance();

    // A helper over the library at that path or name (found only by plat::locateLibrary).
    explicit PowerSaveHelper(const std::wstring& library = kLibraryName);
    PowerSaveHelper(const PowerSaveHelper&) = delete;
    PowerSaveHelper& operator=(const PowerSaveHelper&) = delete;

    // Whether the library and its three entries are there.
    bool Available() const { return usbQuery_ && usbWake_ && networkQuery_; }
    // True when the network device at the address answers that it sleeps.
    bool IsNetworkDeviceSleeping(const std::wstring& address);
    // Wakes the USB device on the port when it sleeps: -1 without the library, 122 with an empty
    // model code or port, else the query's answer or the wake's.
    int WakeIfSleeping(const std::wstring& modelCode, const std::wstring& portName);
    // The SNMP community stored for the suite; empty when none.
    std::wstring GetCommunityName();

private:
    using UsbEntry = int (*)(const char*, const char*);
    using NetworkEntry = int (*)(const char*, const char*);

    plat::SharedLibrary library_;
    UsbEntry usbQuery_ = nullptr;
    UsbEntry usbWake_ = nullptr;
    NetworkEntry networkQuery_ = nullptr;
};

// The SNMP community the suite stores for the user (the OEM's registry key, value named by the
// product code); empty when none is stored. Every SNMP session of the alert program uses it.
std::wstring ReadSnmpCommunityName();

} // namespace Alert
