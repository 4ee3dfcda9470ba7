// The library's entry points: the class object (an object, alone or part of an outer one, is created
// only with a fax printer to select), the unload check and the registration of the class, its AppID and its type library.
#include "CFaxAgent.h"
#include "plat/path.h"

#include <plat/com_aggregate.h>
#include <plat/com_module.h>
#include <plat/com_registration.h>
#include <plat/folders.h>
#include <plat/guid.h>

#include <string>

namespace {

constexpr wchar_t kProgId[] = L"CdrFax.FaxAgent";
constexpr wchar_t kDescription[] = L"CALDER PC Fax FaxAgent Class";

struct Registrar {
    Registrar() { plat::com::registerClass(CLSID_FaxAgent, &plat::com::createAggregatable<faxagent::CFaxAgent>); }
    ~Registrar() { plat::com::unregisterClass(CLSID_FaxAgent); }
} g_registrar;

std::filesystem::path ModulePath()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&ModulePath)) / "FaxAgent.so";
}

plat::com::InprocClass AgentClass()
{
    return {.clsid = plat::com::formatGuid(CLSID_FaxAgent),
            .progId = kProgId,
            .version = L"1",
            .description = kDescription,
            .module = plat::toWide(ModulePath()),
            .threadingModel = L"Free",
            .typeLib = plat::com::formatGuid(LIBID_FaxAgentLib)};
}

plat::com::KeyTable AppIdKeys()
{
    return plat::com::surrogateAppIdKeys(plat::com::formatGuid(LIBID_FaxAgentLib), kDescription,
                                         plat::toWide(ModulePath().filename()),
                                         plat::com::formatGuid(CLSID_FaxAgent));
}

HRESULT RegisterServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kFaxAgentLib.registration(ModulePath());
    return plat::com::registerInprocModuleWithAppId({AgentClass()}, &lib, AppIdKeys(), perUser);
}

HRESULT UnregisterServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kFaxAgentLib.registration(ModulePath());
    return plat::com::unregisterInprocModuleWithAppId({AgentClass()}, &lib, AppIdKeys(), perUser);
}

bool CanUnload()
{
    return faxagent::CFaxAgent::LiveObjects() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(CanUnload, RegisterServer, UnregisterServer)
