// The module MiboPhonebook.so: its load (the satellite string table for the locale), its class
// factory and its four entry points.
#include "CMiboPhonebookControl.h"

#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/path.h"
#include "plat/trace.h"

#include <optional>

#define MIBO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The module's own path.
std::filesystem::path thisModule()
{
    static const int anchor = 0;
    return plat::modulePath(&anchor);
}

// At load: the satellite, chosen by the locale's language, before any object exists.
__attribute__((constructor)) void loadModule()
{
    LoadPhonebookResources(thisModule());
}

// The class factory; each one a client holds keeps the module loaded.
class PhonebookFactory final : public plat::com::ComObject<IClassFactory> {
public:
    PhonebookFactory() { ++PhonebookModuleLocks(); }
    ~PhonebookFactory() override { --PhonebookModuleLocks(); }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* control = new (std::nothrow) CMiboPhonebookControl;
        if (!control)
            return E_OUTOFMEMORY;
        plat::com::ComPtr<CMiboPhonebookControl> hold(control);
        return control->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            ++PhonebookModuleLocks();
        else
            --PhonebookModuleLocks();
        return S_OK;
    }
};

// The registry entries: both ProgIDs, the class key with its control keys, the type library.
plat::com::KeyTable registryKeys()
{
    const std::wstring module = plat::toWide(thisModule());
    plat::com::InprocClass cls;
    cls.clsid = plat::com::formatGuid(CLSID_MiboPhonebookControl);
    cls.progId = L"CdrFax.MiboPhonebookControl";
    cls.version = L"1";
    cls.description = L"CALDER PC Fax MiboPhonebookControl Class";
    cls.module = module;
    cls.threadingModel = L"Apartment";
    cls.typeLib = plat::com::formatGuid(LIBID_MIBOPHONEBOOKLib);
    plat::com::KeyTable table = plat::com::inprocClassKeys(cls);
    auto key = [](std::wstring name, std::optional<std::wstring> value = std::nullopt) {
        plat::com::RegistryKeySpec k;
        k.name = std::move(name);
        k.defaultValue = std::move(value);
        return k;
    };
    for (auto& root : table)
        if (root.name == L"CLSID")
            for (auto& cls : root.subKeys) {
                cls.subKeys.push_back(key(L"Control"));
                cls.subKeys.push_back(key(L"Insertable"));
                cls.subKeys.push_back(key(L"ToolboxBitmap32", module + L", 101"));
                auto misc = key(L"MiscStatus", L"0");
                misc.subKeys.push_back(key(L"1", L"131473"));
                cls.subKeys.push_back(misc);
                cls.subKeys.push_back(key(L"Version", L"1.1"));
            }
    for (auto& key : plat::com::typeLibraryKeys(kMIBOPHONEBOOKLib.registration(thisModule())))
        table.push_back(key);
    return table;
}

} // namespace

// The class factory of the control; no other class.
MIBO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_MiboPhonebookControl)
        return CLASS_E_CLASSNOTAVAILABLE;
    return plat::com::makeObject<PhonebookFactory>()->QueryInterface(riid, object);
}

// S_OK once no control, server lock or factory remains.
MIBO_EXPORT HRESULT DllCanUnloadNow()
{
    return PhonebookModuleLocks().load() == 0 ? S_OK : S_FALSE;
}

// Writes the registry entries; a failure is traced and returned.
MIBO_EXPORT HRESULT DllRegisterServer()
{
    HRESULT hr = plat::com::applyKeyTable(registryKeys(), false);
    if (FAILED(hr))
        plat::trace("MiboPhonebook: registration failed: " + std::to_string(static_cast<unsigned>(hr)));
    return hr;
}

// Removes the registry entries.
MIBO_EXPORT HRESULT DllUnregisterServer()
{
    return plat::com::removeKeyTable(registryKeys(), false);
}
