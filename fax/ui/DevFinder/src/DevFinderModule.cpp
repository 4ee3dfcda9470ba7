// The library's entry points: class object, unload check and registration of its one class with
// its AppID (so it may also run in the system's surrogate) and its type library.
#include "CDevFinder.h"
#include "plat/path.h"

#include <plat/com_module.h>
#include <plat/com_registration.h>
#include <plat/folders.h>
#include <plat/trace.h>

namespace {

const wchar_t* const kProdAbb = L"CdrFax";
const wchar_t* const kProductName = L"CALDER PC Fax";
const wchar_t* const kLibraryName = L"DevFinder.so";

struct Registrar {
    Registrar() { plat::com::registerClass(CLSID_DevFinder, &plat::com::createAggregatable<CDevFinder>); }
    ~Registrar() { plat::com::unregisterClass(CLSID_DevFinder); }
} g_registrar;

std::filesystem::path Library()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&Library)) / plat::toPath(kLibraryName);
}

// The keys: both ProgIDs, the class key with its AppID value, the AppID keys, the type library.
plat::com::KeyTable moduleKeys()
{
    const std::wstring clsid = plat::com::formatGuid(CLSID_DevFinder);
    const std::wstring product = std::wstring(kProductName) + L" DevFinder Class";
    plat::com::KeyTable keys =
        plat::com::inprocClassKeys({.clsid = clsid,
                                    .progId = std::wstring(kProdAbb) + L".DevFinder",
                                    .version = L"1",
                                    .description = L"DevFinder Class",
                                    .module = plat::toWide(Library()),
                                    .threadingModel = L"both",
                                    .typeLib = plat::com::formatGuid(LIBID_DEVFINDERLib)});
    for (plat::com::RegistryKeySpec& key : keys) {
        if (key.name == L"CLSID") {
            for (plat::com::RegistryKeySpec& cls : key.subKeys)
                cls.values.push_back({L"AppID", clsid});
        } else if (key.name.rfind(kProdAbb, 0) == 0) {
            key.defaultValue = product;
        }
    }
    keys.push_back({L"AppID",
                    plat::com::KeyRemoval::noRemove,
                    std::nullopt,
                    {},
                    {{clsid, plat::com::KeyRemoval::forceRemove, product, {{L"DllSurrogate", L""}}, {}},
                     {kLibraryName, plat::com::KeyRemoval::normal, std::nullopt, {{L"AppID", clsid}}, {}}}});
    for (plat::com::RegistryKeySpec& key : plat::com::typeLibraryKeys(kDevFinderLib.registration(Library())))
        keys.push_back(std::move(key));
    return keys;
}

// Writes the keys, all or nothing.
HRESULT registerServer(bool perUser)
{
    const HRESULT hr = plat::com::applyKeyTable(moduleKeys(), perUser);
    if (FAILED(hr))
        plat::tracef("CDevFinder.UpdateRegistry failed. hr=%.8Xh\n", static_cast<unsigned>(hr));
    return hr;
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
