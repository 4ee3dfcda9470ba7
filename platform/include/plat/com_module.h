// The five entry points of a library of in-process classes whose classes are in the process's class
// table: DllGetClassObject, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer (the
// machine's classes) and DllInstall ("user" for the user's classes).
#pragma once

#include "plat/com.h"
#include "plat/com_registration.h"

#define QVR_COM_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the entry points over `canUnload()` (true when no object is alive) and the library's
// `registerServer(bool perUser)` and `unregisterServer(bool perUser)`.
#define QVR_COM_MODULE_EXPORTS(canUnload, registerServer, unregisterServer)                                  \
    QVR_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)                     \
    {                                                                                                        \
        return plat::com::getClassObject(clsid, riid, object);                                               \
    }                                                                                                        \
    QVR_COM_EXPORT HRESULT DllCanUnloadNow()                                                                 \
    {                                                                                                        \
        return (canUnload)() ? S_OK : S_FALSE;                                                               \
    }                                                                                                        \
    QVR_COM_EXPORT HRESULT DllRegisterServer()                                                               \
    {                                                                                                        \
        return (registerServer)(false);                                                                      \
    }                                                                                                        \
    QVR_COM_EXPORT HRESULT DllUnregisterServer()                                                             \
    {                                                                                                        \
        return (unregisterServer)(false);                                                                    \
    }                                                                                                        \
    QVR_COM_EXPORT HRESULT DllInstall(BOOL install, const wchar_t* cmdLine)                                  \
    {                                                                                                        \
        return plat::com::installModule(install, cmdLine, registerServer, unregisterServer);                 \
    }
