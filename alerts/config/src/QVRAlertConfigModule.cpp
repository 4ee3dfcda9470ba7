// The library's entry points: class object, unload check and registration of the class with its
// type library.
#include "QVRAlertSetting.h"

#include "plat/com_module.h"
#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/guid.h"
#include "plat/path.h"

namespace {

const wchar_t* const kProgId = L"QVRAlertConfig.QVRAlertSetting_CALDER";
const wchar_t* const kVersion = L"1";
const wchar_t* const kDescription = L"QVRAlertSetting_CALDER Class";
const wchar_t* const kThreading = L"Free";
const char* const kLibraryName = "QVR.AlertConfig.so";

// The only class of the library.
struct Registrar {
    Registrar()
    {
        plat::com::registerClass(CLSID_QVRAlertSetting_CALDER,
                                 &plat::com::createAggregatable<QVRAlertSetting>);
    }
    ~Registrar() { plat::com::unregisterClass(CLSID_QVRAlertSetting_CALDER); }
} g_registrar;

// This library's path.
std::filesystem::path libraryPath()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&libraryPath)) / kLibraryName;
}

// The class as the registration writes it.
plat::com::InprocClass settingClass()
{
    return {.clsid = plat::com::formatGuid(CLSID_QVRAlertSetting_CALDER),
            .progId = kProgId,
            .version = kVersion,
            .description = kDescription,
            .module = plat::toWide(libraryPath()),
            .threadingModel = kThreading,
            .typeLib = plat::com::formatGuid(LIBID_QVRAlertConfigLib_CALDER)};
}

// The ProgIDs, the class key and the type library, all or nothing.
HRESULT registerServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kQVRAlertConfigLib_CALDER.registration(libraryPath());
    return plat::com::registerInprocModule({settingClass()}, &lib, perUser);
}

// What registerServer wrote.
HRESULT unregisterServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kQVRAlertConfigLib_CALDER.registration(libraryPath());
    return plat::com::unregisterInprocModule({settingClass()}, &lib, perUser);
}

// No object alive.
bool canUnload()
{
    return QVRAlertSetting::LiveObjects() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(canUnload, registerServer, unregisterServer)
