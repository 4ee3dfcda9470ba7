#include "deviceio/PwrnapLibrary.h"

#include <OEMFramework/COEMManager.h>

#include <mutex>

#include "common/CriticalSectionLock.h"
#include "deviceio/SnmpCommunityStore.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"

std::atomic<int> g_pwrnapUnavailable{1};

namespace {

// Answers of the USB calls when they cannot ask the library.
constexpr int kUnavailable = -1;
constexpr int kEmptyText = 122; // ERROR_INSUFFICIENT_BUFFER

std::atomic<PwrnapLibrary*> g_instance{nullptr};
CriticalSection g_instanceLock;

std::mutex g_lookupLock;
PwrnapLibrary::ModelCodeLookup g_modelCodeLookup;

// The OEM description's model code; empty for a model it does not know.
std::wstring oemModelCode(const std::wstring& modelName)
{
    COEMManager oem;
    oem.Initialize();
    std::wstring code;
    if (oem.GetModelCode(modelName, code) < 0)
        code.clear();
    oem.UnInitialize();
    return code;
}

} // namespace

// The process-wide wrapper, created under the lock with a second test inside it.
PwrnapLibrary* PwrnapLibrary::Instance()
{
    PwrnapLibrary* p = g_instance.load(std::memory_order_acquire);
    if (p == nullptr) {
        CriticalSectionLock lock(g_instanceLock);
        p = g_instance.load(std::memory_order_relaxed);
        if (p == nullptr) {
            p = new PwrnapLibrary(libraryName());
            g_instance.store(p, std::memory_order_release);
        }
    }
    return p;
}

// Deletes the process-wide wrapper under the lock.
void PwrnapLibrary::DestroyInstance()
{
    CriticalSectionLock lock(g_instanceLock);
    delete g_instance.exchange(nullptr, std::memory_order_acq_rel);
}

// The library's file name.
const char* PwrnapLibrary::libraryName()
{
    return "libpwrnap.so";
}

// Loads the library and its entries; marks the library unavailable unless all three were found.
PwrnapLibrary::PwrnapLibrary(const std::string& libraryName) : libraryName_(libraryName)
{
    const bool ready = Load() && ResolveEntries();
    g_pwrnapUnavailable.store(ready ? 0 : 1);
}

// Frees the library when it is loaded.
PwrnapLibrary::~PwrnapLibrary() = default;

// Loads the library from the file Locate names.
bool PwrnapLibrary::Load()
{
    if (module_.loaded())
        return true;
    std::filesystem::path file = plat::locateLibrary(plat::fromUtf8(libraryName_));
    if (file.empty()) {
        plat::tracef("PwrnapLibrary: %s not found in the program folder", libraryName_.c_str());
        return false;
    }
    if (!module_.load(file))
        plat::tracef("PwrnapLibrary: %s", module_.error().c_str());
    return module_.loaded();
}

// Looks up the three entries; all three or none count.
bool PwrnapLibrary::ResolveEntries()
{
    if (!module_.loaded())
        return false;
    usbQuery_ = module_.function<UsbEntry>("isMicroPowerSaveMode_USB");
    usbWakeUp_ = module_.function<UsbEntry>("WakeUpAndWait_USB");
    networkQuery_ = module_.function<NetworkEntry>("isMicroPowerSaveMode_Network");
    if (usbQuery_ && usbWakeUp_ && networkQuery_)
        return true;
    usbQuery_ = usbWakeUp_ = nullptr;
    networkQuery_ = nullptr;
    return false;
}

// Sets the process's model-code lookup.
void PwrnapLibrary::SetModelCodeLookup(ModelCodeLookup lookup)
{
    std::lock_guard<std::mutex> hold(g_lookupLock);
    g_modelCodeLookup = std::move(lookup);
}

// The process's lookup's model code for the model name.
std::wstring PwrnapLibrary::modelCodeOf(const std::wstring& modelName)
{
    ModelCodeLookup lookup;
    {
        std::lock_guard<std::mutex> hold(g_lookupLock);
        lookup = g_modelCodeLookup;
    }
    return lookup ? lookup(modelName) : oemModelCode(modelName);
}

// Calls a USB entry with the 8-bit model code and upper-cased port name.
int PwrnapLibrary::callUsb(UsbEntry entry, const std::wstring& modelCode, const std::wstring& portName)
{
    const std::string code = plat::toCodePage(modelCode);
    const std::string port = plat::toCodePage(plat::toUpper(portName));
    return entry(code.c_str(), port.c_str());
}

// The library's USB power-save answer for the model and port.
int PwrnapLibrary::IsUSBInPowerSave(std::wstring modelName, std::wstring portName)
{
    if (!usbQuery_)
        return kUnavailable;
    if (modelName.empty() || portName.empty())
        return kEmptyText;
    return callUsb(usbQuery_, modelCodeOf(modelName), portName);
}

// Wakes the USB device and waits; the library's answer is handed back unchanged.
int PwrnapLibrary::WakeUpUSB(std::wstring modelCode, std::wstring portName)
{
    if (!usbWakeUp_)
        return kUnavailable;
    if (modelCode.empty() || portName.empty())
        return kEmptyText;
    return callUsb(usbWakeUp_, modelCode, portName);
}

// Wakes the USB device only when the query answers 1.
int PwrnapLibrary::WakeUpUSBIfAsleep(std::wstring modelName, std::wstring portName)
{
    if (!usbQuery_)
        return kUnavailable;
    const std::wstring code = modelCodeOf(modelName);
    if (code.empty() || portName.empty())
        return kEmptyText;
    const int asleep = callUsb(usbQuery_, code, portName);
    if (asleep != 1)
        return asleep;
    return WakeUpUSB(code, portName);
}

// Whether the network device at the address is asleep; "public" when no community is stored.
bool PwrnapLibrary::IsNetworkInPowerSave(std::wstring ipAddress)
{
    std::wstring community = GetCommunityName();
    if (community.empty())
        community = L"public";
    if (!networkQuery_)
        return false;
    const std::string address = plat::toCodePage(ipAddress);
    const std::string name = plat::toCodePage(community);
    return networkQuery_(address.c_str(), name.c_str()) == 1;
}

// The SNMP community stored for the product in the user registry.
std::wstring PwrnapLibrary::GetCommunityName()
{
    return StoredSnmpCommunity();
}
