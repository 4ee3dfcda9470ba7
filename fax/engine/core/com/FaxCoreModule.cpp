// The library's entry points. Its classes join the process's class table when their Parts are
// built; until then, and for CLSID_FaxCore always, DllGetClassObject answers
// CLASS_E_CLASSNOTAVAILABLE.
#include "EngineGlobal.h"
#include "FaxCoreRegistration.h"

#include "plat/com_module.h"
#include "plat/folders.h"

namespace {

// This library's full path.
std::wstring ModulePath()
{
    return plat::modulePath(reinterpret_cast<const void*>(&ModulePath)).wstring();
}

// The library's registration.
HRESULT RegisterServer(bool perUser)
{
    return RegisterFaxCore(ModulePath(), perUser);
}

// The library's removal.
HRESULT UnregisterServer(bool perUser)
{
    return UnregisterFaxCore(ModulePath(), perUser);
}

// No object of the library is alive.
bool CanUnload()
{
    return ModuleLockCount() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(CanUnload, RegisterServer, UnregisterServer)
