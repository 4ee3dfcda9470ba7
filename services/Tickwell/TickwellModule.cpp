// The library's entry points: class object, unload check and registration. The registration is the
// standard one of an in-process class with an "AppID" value, and an AppID key holding the class
// description and an empty "DllSurrogate" value, so the server may also run the class out of process.
#include "CTimerMonitor.h"
#include "tickwell/TickwellIds.h"

#include "plat/com_module.h"
#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/path.h"

namespace {

const wchar_t* const kProgId = L"TimerMonitor.TimerMonitor_CALDER";
const wchar_t* const kVersion = L"1";
const wchar_t* const kDescription = L"TimerMonitor_CALDER Class";
const wchar_t* const kThreading = L"Apartment";
const char* const kLibraryName = "Tickwell.so";

// The only class of the library.
struct Registrar {
    Registrar()
    {
        plat::com::registerClass(CLSID_TimerMonitor, &plat::com::createAggregatable<CTimerMonitor>);
    }
    ~Registrar() { plat::com::unregisterClass(CLSID_TimerMonitor); }
} g_registrar;

// The keys: the class's standard table with its AppID value, and the AppID key.
plat::com::KeyTable moduleKeys()
{
    const std::wstring clsid = plat::com::formatGuid(CLSID_TimerMonitor);
    const std::filesystem::path library =
        plat::moduleDir(reinterpret_cast<const void*>(&moduleKeys)) / kLibraryName;
    plat::com::KeyTable keys =
        plat::com::inprocClassKeys({.clsid = clsid,
                                    .progId = kProgId,
                                    .version = kVersion,
                                    .description = kDescription,
                                    .module = plat::toWide(library),
                                    .threadingModel = kThreading,
                                    .typeLib = plat::com::formatGuid(LIBID_TickwellLib)});
    for (plat::com::RegistryKeySpec& key : keys)
        if (key.name == L"CLSID")
            for (plat::com::RegistryKeySpec& cls : key.subKeys)
                cls.values.push_back({L"AppID", clsid});
    keys.push_back(
        {L"AppID",
         plat::com::KeyRemoval::noRemove,
         std::nullopt,
         {},
         {{clsid, plat::com::KeyRemoval::forceRemove, kDescription, {{L"DllSurrogate", L""}}, {}}}});
    return keys;
}

// Writes the keys, all or nothing.
HRESULT registerServer(bool perUser)
{
    return plat::com::applyKeyTable(moduleKeys(), perUser);
}

// Removes the keys.
HRESULT unregisterServer(bool perUser)
{
    return plat::com::removeKeyTable(moduleKeys(), perUser);
}

// No object alive.
bool canUnload()
{
    return CTimerMonitor::LiveObjects() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(canUnload, registerServer, unregisterServer)
