// The library's entry points: class objects, unload check and registration, fax class first.
#include "ConfigClassFactory.h"
#include "ConfigServerModule.h"
#include "QVRFaxConfig.h"
#include "WexConfig.h"

#include "plat/com_module.h"
#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/guid.h"
#include "plat/path.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace PCScanConfig;

const char* const kLibraryName = "QVRPCScanConfig.so";

// Per-user registration once DllInstall asked for it, for the rest of the process.
std::atomic<bool> g_perUser{false};

// A class of this library as the registration writes it.
plat::com::InprocClass configClass(REFCLSID clsid, const wchar_t* progId, const wchar_t* description)
{
    std::filesystem::path library =
        plat::moduleDir(reinterpret_cast<const void*>(&configClass)) / kLibraryName;
    return {.clsid = plat::com::formatGuid(clsid),
            .progId = progId,
            .version = L"1",
            .description = description,
            .module = plat::toWide(library),
            .threadingModel = L"Free",
            .typeLib = plat::com::formatGuid(LIBID_QVRPCScanConfigLib_CALDER)};
}

// The object map's classes in its order: fax, then scan.
std::vector<plat::com::InprocClass> classes()
{
    return {
        configClass(CLSID_QVRFaxConfig_CALDER, L"QVRPCScanConfig.FaxConfig_CALDER",
                    L"QVRFaxConfig_CALDER Class"),
        configClass(CLSID_WexConfig_CALDER, L"QVRPCScanConfig.WexConfig_CALDER", L"WexConfig_CALDER Class")};
}

// Writes both classes, all or nothing.
HRESULT registerServer(bool perUser)
{
    return plat::com::registerInprocModule(classes(), nullptr, perUser || g_perUser.load());
}

// Removes both classes; any success is S_OK.
HRESULT unregisterServer(bool perUser)
{
    HRESULT hr = plat::com::unregisterInprocModule(classes(), nullptr, perUser || g_perUser.load());
    return FAILED(hr) ? hr : S_OK;
}

// The cached class factory of a class.
template <class T> IClassFactory* factoryOf()
{
    static IClassFactory* factory = [] {
        auto* f = new ConfigClassFactory(&plat::com::createObject<T>);
        f->AddRef();
        return f;
    }();
    return factory;
}

} // namespace

// The cached class factory of one of the two classes.
QVR_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid == CLSID_QVRFaxConfig_CALDER)
        return factoryOf<QVRFaxConfig>()->QueryInterface(riid, object);
    if (clsid == CLSID_WexConfig_CALDER)
        return factoryOf<WexConfig>()->QueryInterface(riid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// S_OK when no object and no lock holds the library.
QVR_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return ConfigServerModule::CanUnload() ? S_OK : S_FALSE;
}

// Registers both classes.
QVR_COM_EXPORT HRESULT DllRegisterServer()
{
    return registerServer(false);
}

// Removes both classes.
QVR_COM_EXPORT HRESULT DllUnregisterServer()
{
    return unregisterServer(false);
}

// Registers or removes, per user with "user".
QVR_COM_EXPORT HRESULT DllInstall(BOOL install, const wchar_t* cmdLine)
{
    return plat::com::installModule(
        install, cmdLine,
        [](bool perUser) {
            if (perUser)
                g_perUser = true;
            return registerServer(perUser);
        },
        unregisterServer);
}
