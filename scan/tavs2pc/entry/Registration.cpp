// Registry keys and activation files of the scan-to-PC program.
#include "Registration.h"
#include "plat/path.h"

#include <plat/guid.h>
#include <plat/registry.h>
#include <platbus/activation.h>
#include <platbus/bus.h>

namespace {

const GUID kLibId = plat::com::guid("{75AFAFD1-2A90-458A-A773-D4C2BF97F61F}");

// The classes root written: the user's or the machine's.
std::wstring ClassesRoot(bool perUser, HKEY& root)
{
    root = perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    return perUser ? L"Software\\Classes\\" : L"SOFTWARE\\Classes\\";
}

// Writes a key with its default value (and nothing else when `value` is null).
LONG WriteKey(HKEY root, const std::wstring& path, const std::wstring* value)
{
    plat::RegKey key;
    LONG e = key.create(root, path);
    if (e == ERROR_SUCCESS && value)
        e = key.setString(L"", *value);
    return e;
}

// Removes a key tree; a missing key is no failure.
LONG RemoveKey(HKEY root, const std::wstring& path)
{
    LONG e = plat::regDeleteTree(root, path);
    return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
}

} // namespace

// The program's classes.
const std::vector<S2PCClass>& S2PCClasses()
{
    static const std::vector<S2PCClass> classes = {
        {plat::com::guid("{508B404D-CEC6-43A8-9A97-9715A1B69FE5}"), L"TavS2PC.TavTaskNotifyCallback_CALDER",
         L"TavS2PC_CALDER Class", kLibId, false, true},
        {plat::com::guid("{4977C1E6-FD14-4E44-A130-5539CDB94830}"), L"TavS2PC.S2PCScanProcessor_CALDER",
         L"TavS2PC_S2PCScanProcessor_CALDER Class", plat::com::guid("{F783F2C0-23FE-4CB4-8F6A-4A698C92DD05}"),
         true, false},
        {plat::com::guid("{136B9087-0E72-4A3D-9EF7-52DC029E65A6}"), L"TavS2PC.F2RADorProcessor_CALDER",
         L"TavS2PC_F2RADorProcessor_CALDER Class", plat::com::guid("{C9B64902-8CC3-4175-912E-BC0690E3FC70}"),
         true, false},
        {plat::com::guid("{23D1814C-09BE-461B-9812-E26BE5B0AE1E}"), nullptr, L"TavS2PC_CALDER Class", kLibId,
         false, true},
    };
    return classes;
}

// Writes every class's keys and the activation files.
HRESULT RegisterS2PCServer(bool perUser, const std::filesystem::path& program)
{
    HKEY root;
    const std::wstring base = ClassesRoot(perUser, root);
    const std::wstring module = plat::toWide(program);
    for (const S2PCClass& c : S2PCClasses()) {
        const std::wstring clsid = plat::com::formatGuid(c.clsid);
        const std::wstring description = c.description;
        const std::wstring libId = plat::com::formatGuid(c.libId);
        const std::wstring clsidKey = base + L"CLSID\\" + clsid;
        LONG e = RemoveKey(root, clsidKey);
        auto step = [&](const std::wstring& path, const std::wstring* value) {
            if (e == ERROR_SUCCESS)
                e = WriteKey(root, path, value);
        };
        step(clsidKey, &description);
        if (c.progId) {
            const std::wstring progId = c.progId;
            const std::wstring versioned = progId + L".1";
            step(base + versioned, &description);
            step(base + versioned + L"\\CLSID", &clsid);
            step(base + progId, &description);
            step(base + progId + L"\\CLSID", &clsid);
            step(base + progId + L"\\CurVer", &versioned);
            step(clsidKey + L"\\ProgID", &versioned);
            step(clsidKey + L"\\VersionIndependentProgID", &progId);
        }
        if (c.programmable)
            step(clsidKey + L"\\Programmable", nullptr);
        step(clsidKey + L"\\LocalServer32", &module);
        step(clsidKey + L"\\TypeLib", &libId);
        if (e != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(e);
        if (c.onBus && !plat::bus::writeActivationFile(plat::bus::sessionServiceDir(perUser),
                                                       plat::bus::serviceName(c.clsid), {program.string()}))
            return E_FAIL;
    }
    return S_OK;
}

// Removes the keys and the activation files.
HRESULT UnregisterS2PCServer(bool perUser)
{
    HKEY root;
    const std::wstring base = ClassesRoot(perUser, root);
    HRESULT result = S_OK;
    for (const S2PCClass& c : S2PCClasses()) {
        LONG e = RemoveKey(root, base + L"CLSID\\" + plat::com::formatGuid(c.clsid));
        if (c.progId) {
            if (e == ERROR_SUCCESS)
                e = RemoveKey(root, base + c.progId + L".1");
            if (e == ERROR_SUCCESS)
                e = RemoveKey(root, base + c.progId);
        }
        if (e != ERROR_SUCCESS && result == S_OK)
            result = HRESULT_FROM_WIN32(e);
        if (c.onBus &&
            !plat::bus::removeActivationFile(plat::bus::sessionServiceDir(perUser),
                                             plat::bus::serviceName(c.clsid)) &&
            result == S_OK)
            result = E_FAIL;
    }
    return result;
}
