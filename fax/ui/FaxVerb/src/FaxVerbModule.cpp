// FaxVerb.so: the handler's class object and the registration of the fax command's menu entries,
// which run the FaxVerb program beside the library.
#include "CCtxMenu.h"
#include "Registration.h"

#include <plat/com_module.h>
#include <plat/folders.h>

namespace {

HRESULT CreateCtxMenu(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto menu = plat::com::makeObject<faxverb::CCtxMenu>();
    if (HRESULT hr = menu->FinalConstruct(); FAILED(hr))
        return hr;
    return menu->QueryInterface(riid, object);
}

struct Registrar {
    Registrar() { plat::com::registerClass(faxverb::CLSID_CtxMenu, &CreateCtxMenu); }
    ~Registrar() { plat::com::unregisterClass(faxverb::CLSID_CtxMenu); }
} g_registrar;

std::filesystem::path Program()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&Program)) / "FaxVerb";
}

HRESULT RegisterServer(bool perUser)
{
    return faxverb::RegisterMenuEntries(perUser, Program());
}

HRESULT UnregisterServer(bool perUser)
{
    return faxverb::UnregisterMenuEntries(perUser);
}

bool CanUnload()
{
    return true;
}

} // namespace

QVR_COM_MODULE_EXPORTS(CanUnload, RegisterServer, UnregisterServer)
