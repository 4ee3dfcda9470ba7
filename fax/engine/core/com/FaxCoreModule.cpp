// The library's entry points. DeviceEngine is in the process's class table while the library is
// loaded; FaxCore never is (DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE for it).
#include "CDeviceEngine.h"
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

// A DeviceEngine object; no aggregation.
HRESULT CreateDeviceEngineObject(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return CreateDeviceEngine(riid, object);
}

// The library's classes, in the class table from load to unload.
struct ClassTable {
    ClassTable() { plat::com::registerClass(CLSID_DeviceEngine, &CreateDeviceEngineObject); }
    ~ClassTable() { plat::com::unregisterClass(CLSID_DeviceEngine); }
} g_classTable;

// No object of the library is alive.
bool CanUnload()
{
    return ModuleLockCount() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(CanUnload, RegisterServer, UnregisterServer)
