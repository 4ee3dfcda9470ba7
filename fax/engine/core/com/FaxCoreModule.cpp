// The library's entry points. FaxPackage and DeviceEngine are in the process's class table while the
// library is loaded; FaxCore never is (DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE for it).
#include "CDeviceEngine.h"
#include "CFaxPackage.h"
#include "EngineGlobal.h"
#include "FaxCoreRegistration.h"

#include "plat/com_module.h"
#include "plat/folders.h"
#include "plat/path.h"
#include "plat/setuproot.h"

namespace {

// This library's full path, as the machine it is registered for sees it.
std::wstring ModulePath()
{
    return plat::toWide(plat::setupMachinePath(plat::modulePath(reinterpret_cast<const void*>(&ModulePath))));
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

// An object of one of the library's classes; no aggregation.
template <HRESULT (*Create)(REFIID, void**)>
HRESULT CreateClassObject(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return Create(riid, object);
}

// The library's classes, in the class table from load to unload.
struct ClassTable {
    ClassTable()
    {
        plat::com::registerClass(CLSID_FaxPackage, &CreateClassObject<&CreateFaxPackage>);
        plat::com::registerClass(CLSID_DeviceEngine, &CreateClassObject<&CreateDeviceEngine>);
    }
    ~ClassTable()
    {
        plat::com::unregisterClass(CLSID_DeviceEngine);
        plat::com::unregisterClass(CLSID_FaxPackage);
    }
} g_classTable;

// No object of the library is alive.
bool CanUnload()
{
    return ModuleLockCount() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(CanUnload, RegisterServer, UnregisterServer)
