#include "devicelist/Updrun.h"

#include "common/CriticalSectionLock.h"
#include "devicelist/PrinterInfo.h"
#include "plat/library.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/IUIManagerServices.h"

namespace {

Updrun* g_holder = nullptr;
CriticalSection g_holderLock;

} // namespace

// Creates the holder under the lock on first call.
Updrun* Updrun::Instance()
{
    CriticalSectionLock lock(g_holderLock);
    if (g_holder == nullptr) {
        std::wstring enable;
        IUIManagerServices::Instance()->GetOemProperty(L"oem.properties.huel_enable", enable);
        g_holder = new Updrun(enable == L"Enable");
    }
    return g_holder;
}

// Deletes the holder (and so frees the library) under the lock.
void Updrun::DestroyInstance()
{
    CriticalSectionLock lock(g_holderLock);
    delete g_holder;
    g_holder = nullptr;
}

// The library's file name.
const char* Updrun::LibraryName()
{
    return "libUpdrun.so";
}

// A holder with nothing loaded.
Updrun::Updrun(bool enabled) : enabled_(enabled ? 1 : 0) {}

// Loads the library from the program folder and takes its entries, replacing the ones held.
void Updrun::Load()
{
    if (enabled_ == 0)
        return;
    execute_ = nullptr;
    isSupport_ = nullptr;
    latestUrl_ = nullptr;
    std::filesystem::path file =
        plat::locateLibrary(plat::fromUtf8(LibraryName()), IUIManagerServices::Instance()->ProgramFolder());
    if (file.empty() || !library_.load(file)) {
        plat::tracef("Updrun: %s not loaded", LibraryName());
        library_.unload();
        return;
    }
    execute_ = library_.function<ExecuteEntry>("Execute");
    isSupport_ = library_.function<IsSupportEntry>("IsSupport");
    latestUrl_ = library_.function<LatestUrlEntry>("GetLastestURL");
}

// A spooler printer by its name, a network device by its address; a USB device is not passed on.
bool Updrun::Run(const PrinterInfo& entry, int& status)
{
    if (!library_.loaded() || execute_ == nullptr || entry.caps.bishuel == 0)
        return false;
    if (entry.bisfromspooler != 0 && !entry.printername.empty())
        status = execute_(0, 1, entry.printername.c_str());
    else if (entry.bisfromspooler == 0 && entry.isusb == 0 && !entry.ipaddress.empty())
        status = execute_(2, 2, entry.ipaddress.c_str());
    return status == 1;
}
