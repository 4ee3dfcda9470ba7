#include "Registration.h"

#include <plat/guid.h>
#include <plat/registry.h>
#include <platbus/activation.h>
#include <platbus/bus.h>

#include "plat/path.h"
#include "tavrecords/TavRecords.h"

namespace Alert {

namespace {

constexpr const wchar_t* kProgId = L"QVRAlert.QVRAlert_CALDER";
constexpr const wchar_t* kVersioned = L"QVRAlert.QVRAlert_CALDER.1";
constexpr const wchar_t* kDescription = L"QVRAlert_CALDER Class";

// A key with its default value.
LONG writeKey(const std::wstring& path, const std::wstring& value)
{
    plat::RegKey key;
    LONG e = key.create(HKEY_CLASSES_ROOT, path);
    return e == ERROR_SUCCESS ? key.setString(L"", value) : e;
}

// A key tree removed; a missing one is no failure.
LONG removeKey(const std::wstring& path)
{
    LONG e = plat::regDeleteTree(HKEY_CLASSES_ROOT, path);
    return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
}

} // namespace

// The ProgIDs, the class key (replaced whole) and the activation file.
HRESULT RegisterAlertServer(const std::filesystem::path& program)
{
    const std::wstring clsid = plat::com::formatGuid(CLSID_QVRAlert);
    const std::wstring classKey = L"CLSID\\" + clsid;
    LONG e = removeKey(classKey);
    auto step = [&e](const std::wstring& path, const std::wstring& value) {
        if (e == ERROR_SUCCESS)
            e = writeKey(path, value);
    };
    step(kVersioned, kDescription);
    step(std::wstring(kVersioned) + L"\\CLSID", clsid);
    step(kProgId, kDescription);
    step(std::wstring(kProgId) + L"\\CLSID", clsid);
    step(std::wstring(kProgId) + L"\\CurVer", kVersioned);
    step(classKey, kDescription);
    step(classKey + L"\\ProgID", kVersioned);
    step(classKey + L"\\VersionIndependentProgID", kProgId);
    step(classKey + L"\\LocalServer32", plat::toWide(program));
    if (e != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(e);
    return plat::bus::writeActivationFile(plat::bus::sessionServiceDir(false),
                                          plat::bus::serviceName(CLSID_QVRAlert),
                                          {program.string(), "-Embedding"})
               ? S_OK
               : E_FAIL;
}

// The keys and the file removed.
HRESULT UnregisterAlertServer()
{
    LONG e = removeKey(L"CLSID\\" + plat::com::formatGuid(CLSID_QVRAlert));
    if (e == ERROR_SUCCESS)
        e = removeKey(kVersioned);
    if (e == ERROR_SUCCESS)
        e = removeKey(kProgId);
    const bool removed = plat::bus::removeActivationFile(plat::bus::sessionServiceDir(false),
                                                         plat::bus::serviceName(CLSID_QVRAlert));
    if (e != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(e);
    return removed ? S_OK : E_FAIL;
}

} // namespace Alert
