// The library's entry points: class object, unload check and registration.
#include "QVRLogger.h"

#include "plat/folders.h"
#include "plat/guid.h"
#include "plat/registry.h"

#include <cwchar>
#include <string>

namespace {

const wchar_t* const kProgId = L"QVRLogger.QVRLogger_CALDER";
const wchar_t* const kVersion = L"1";
const wchar_t* const kDescription = L"QVRLogger_CALDER Class";
const wchar_t* const kThreading = L"Free";
const wchar_t* const kLibraryName = L"QVR.Logger.so";

plat::com::ClassRegistrar<QVRLogger> g_registrar(CLSID_QVRLogger_CALDER);

// The classes key of the machine or of the current user.
HKEY classesRoot(bool perUser)
{
    return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}
std::wstring classesPath(bool perUser)
{
    return perUser ? L"Software\\Classes\\" : L"SOFTWARE\\Classes\\";
}

// Writes one key's default value.
LONG setDefault(bool perUser, const std::wstring& subKey, const std::wstring& value)
{
    plat::RegKey key;
    LONG e = key.create(classesRoot(perUser), classesPath(perUser) + subKey);
    return e ? e : key.setString(L"", value);
}

// Writes the ProgIDs and the class key, then the library path with its threading model.
HRESULT registerServer(bool perUser)
{
    std::wstring clsid = plat::com::formatGuid(CLSID_QVRLogger_CALDER);
    std::wstring versioned = std::wstring(kProgId) + L"." + kVersion;
    LONG e = setDefault(perUser, kProgId, kDescription);
    if (!e)
        e = setDefault(perUser, std::wstring(kProgId) + L"\\CLSID", clsid);
    if (!e)
        e = setDefault(perUser, std::wstring(kProgId) + L"\\CurVer", versioned);
    if (!e)
        e = setDefault(perUser, versioned, kDescription);
    if (!e)
        e = setDefault(perUser, versioned + L"\\CLSID", clsid);
    if (!e)
        e = setDefault(perUser, L"CLSID\\" + clsid, kDescription);
    if (!e)
        e = setDefault(perUser, L"CLSID\\" + clsid + L"\\ProgID", versioned);
    if (!e)
        e = setDefault(perUser, L"CLSID\\" + clsid + L"\\VersionIndependentProgID", kProgId);
    if (!e) {
        plat::RegKey key;
        e = key.create(classesRoot(perUser), classesPath(perUser) + L"CLSID\\" + clsid + L"\\Programmable");
    }
    if (!e)
        e = setDefault(perUser, L"CLSID\\" + clsid + L"\\TypeLib",
                       plat::com::formatGuid(LIBID_QVRLoggerLib_CALDER));
    if (e)
        return HRESULT_FROM_WIN32(static_cast<DWORD>(e));
    std::filesystem::path library =
        plat::moduleDir(reinterpret_cast<const void*>(&registerServer)) / kLibraryName;
    return plat::com::registerInprocServer(CLSID_QVRLogger_CALDER, library, perUser, kThreading);
}

// Removes the ProgIDs and the class key.
HRESULT unregisterServer(bool perUser)
{
    std::wstring versioned = std::wstring(kProgId) + L"." + kVersion;
    plat::regDeleteTree(classesRoot(perUser), classesPath(perUser) + kProgId);
    plat::regDeleteTree(classesRoot(perUser), classesPath(perUser) + versioned);
    return plat::com::unregisterInprocServer(CLSID_QVRLogger_CALDER, perUser);
}

} // namespace

#define QVR_EXPORT __attribute__((visibility("default")))

extern "C" {

// The class factory of the logger class.
QVR_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    return plat::com::getClassObject(clsid, riid, object);
}

// S_OK when no logger object is alive.
QVR_EXPORT HRESULT DllCanUnloadNow()
{
    return QVRLogger::LiveObjects() == 0 ? S_OK : S_FALSE;
}

// Registers the class for the machine.
QVR_EXPORT HRESULT DllRegisterServer()
{
    return registerServer(false);
}

// Removes the machine's registration.
QVR_EXPORT HRESULT DllUnregisterServer()
{
    return unregisterServer(false);
}

// Registers (or with install false removes) the class; the command line "user" works on the user's classes.
QVR_EXPORT HRESULT DllInstall(BOOL install, const wchar_t* cmdLine)
{
    bool perUser = cmdLine != nullptr && wcscasecmp(cmdLine, L"user") == 0;
    if (!install)
        return unregisterServer(perUser);
    HRESULT hr = registerServer(perUser);
    if (FAILED(hr))
        unregisterServer(perUser);
    return hr;
}

} // extern "C"
