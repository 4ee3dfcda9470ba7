// The library's entry points: the class object, the unload check and the registration of the
// class, its ProgIDs, its AppID (whose default surrogate may host it) and its type library.
#include "CFaxAgentUI.h"
#include "plat/path.h"

#include <plat/com_module.h>
#include <plat/com_registration.h>
#include <plat/folders.h>
#include <plat/guid.h>

namespace {

constexpr wchar_t kProgId[] = L"CdrFax.FaxAgentUI";
constexpr wchar_t kDescription[] = L"CALDER PC Fax FaxAgentUI Class";

struct Registrar {
    Registrar() { plat::com::registerClass(CLSID_FaxAgentUI, &plat::com::createObject<faxagentui::CFaxAgentUI>); }
    ~Registrar() { plat::com::unregisterClass(CLSID_FaxAgentUI); }
} g_registrar;

std::filesystem::path ModulePath()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&ModulePath)) / "FaxAgentUI.so";
}

plat::com::InprocClass UiClass()
{
    return {.clsid = plat::com::formatGuid(CLSID_FaxAgentUI),
            .progId = kProgId,
            .version = L"1",
            .description = kDescription,
            .module = plat::toWide(ModulePath()),
            .threadingModel = L"Apartment",
            .typeLib = plat::com::formatGuid(LIBID_FaxAgentUILib)};
}

plat::com::KeyTable AppIdKeys()
{
    return plat::com::surrogateAppIdKeys(plat::com::formatGuid(LIBID_FaxAgentUILib), kDescription,
                                         plat::toWide(ModulePath().filename()),
                                         plat::com::formatGuid(CLSID_FaxAgentUI));
}

HRESULT RegisterServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kFaxAgentUILib.registration(ModulePath());
    return plat::com::registerInprocModuleWithAppId({UiClass()}, &lib, AppIdKeys(), perUser);
}

HRESULT UnregisterServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kFaxAgentUILib.registration(ModulePath());
    return plat::com::unregisterInprocModuleWithAppId({UiClass()}, &lib, AppIdKeys(), perUser);
}

bool CanUnload()
{
    return faxagentui::CFaxAgentUI::LiveObjects() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(CanUnload, RegisterServer, UnregisterServer)
