// The five exports of a scan helper library, each handing its work to the library's module object:
// DllCanUnloadNow, DllGetClassObject, DllRegisterServer, DllUnregisterServer and DllInstall.
#pragma once

#include "frame/HelperModule.h"

#define QVR_SCAN_HELPER_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the five exports over the module object `module`.
#define QVR_SCAN_HELPER_EXPORTS(module)                                                                      \
    QVR_SCAN_HELPER_EXPORT HRESULT DllCanUnloadNow()                                                         \
    {                                                                                                        \
        return (module).DllCanUnloadNow();                                                                   \
    }                                                                                                        \
    QVR_SCAN_HELPER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)             \
    {                                                                                                        \
        return (module).DllGetClassObject(clsid, riid, object);                                              \
    }                                                                                                        \
    QVR_SCAN_HELPER_EXPORT HRESULT DllRegisterServer()                                                       \
    {                                                                                                        \
        return (module).DllRegisterServer();                                                                 \
    }                                                                                                        \
    QVR_SCAN_HELPER_EXPORT HRESULT DllUnregisterServer()                                                     \
    {                                                                                                        \
        return (module).DllUnregisterServer();                                                               \
    }                                                                                                        \
    QVR_SCAN_HELPER_EXPORT HRESULT DllInstall(BOOL install, const wchar_t* cmdLine)                          \
    {                                                                                                        \
        return (module).DllInstall(install, cmdLine);                                                        \
    }
