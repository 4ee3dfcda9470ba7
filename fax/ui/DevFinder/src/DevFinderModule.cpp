// The library's entry points: class object, unload check and registration of its one class.
#include "CDevFinder.h"

#include <plat/com_module.h>
#include <plat/com_registration.h>
#include <plat/folders.h>

namespace {

plat::com::ClassRegistrar<CDevFinder> g_registrar(CLSID_DevFinder);

plat::com::KeyTable moduleKeys()
{
    const std::filesystem::path library =
        plat::moduleDir(reinterpret_cast<const void*>(&moduleKeys)) / "DevFinder.so";
    return plat::com::inprocClassKeys({.clsid = plat::com::formatGuid(CLSID_DevFinder),
                                       .progId = L"DevFinder.DevFinder",
                                       .version = L"1",
                                       .description = L"DevFinder Class",
                                       .module = library.wstring(),
                                       .threadingModel = L"Apartment",
                                       .typeLib = {}});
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
    return CDevFinder::LiveObjects() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(canUnload, registerServer, unregisterServer)
