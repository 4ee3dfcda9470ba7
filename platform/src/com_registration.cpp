// Key tables of in-process classes written to and removed from the registry store's classes root.
#include "plat/com_registration.h"

#include "plat/nocase.h"
#include "plat/path.h"
#include "plat/setuproot.h"

#include <cwchar>
#include <filesystem>

namespace plat::com {
namespace {

// The HRESULT of a registry error number.
HRESULT fromRegistry(LONG e)
{
    return HRESULT_FROM_WIN32(static_cast<DWORD>(e));
}

// Writes one key below parent, then its subkeys.
LONG applyKey(HKEY root, const std::wstring& parent, const RegistryKeySpec& spec)
{
    std::wstring path = parent + L"\\" + spec.name;
    if (spec.removal == KeyRemoval::forceRemove) {
        LONG e = plat::regDeleteTree(root, path);
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND)
            return e;
    }
    plat::RegKey key;
    LONG e = key.create(root, path);
    if (!e && spec.defaultValue)
        e = key.setString(L"", *spec.defaultValue);
    for (std::size_t i = 0; !e && i < spec.values.size(); ++i)
        e = key.setString(spec.values[i].name, spec.values[i].text);
    for (std::size_t i = 0; !e && i < spec.subKeys.size(); ++i)
        e = applyKey(root, path, spec.subKeys[i]);
    return e;
}

// Removes what one key of the table wrote below parent.
LONG removeKey(HKEY root, const std::wstring& parent, const RegistryKeySpec& spec)
{
    std::wstring path = parent + L"\\" + spec.name;
    if (spec.removal == KeyRemoval::forceRemove) {
        LONG e = plat::regDeleteTree(root, path);
        return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
    }
    plat::RegKey key;
    LONG e = key.open(root, path, KEY_ALL_ACCESS);
    if (e == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (e)
        return e;
    for (const RegistryKeySpec& sub : spec.subKeys)
        if (LONG s = removeKey(root, path, sub))
            return s;
    if (spec.removal == KeyRemoval::noRemove)
        return ERROR_SUCCESS;
    if (key.subKeyNames().empty()) {
        key.close();
        e = plat::regDeleteTree(root, path);
        return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
    }
    // Something else lies below: keep the key, drop the values this table wrote.
    if (spec.defaultValue)
        key.deleteValue(L"");
    for (const RegistryValue& v : spec.values)
        key.deleteValue(v.name);
    return ERROR_SUCCESS;
}

} // namespace

// The classes root key of the user or of the machine.
HKEY classesRootKey(bool perUser)
{
    return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// The classes root's path below its key.
std::wstring classesRootPath(bool perUser)
{
    return perUser ? L"Software\\Classes" : L"SOFTWARE\\Classes";
}

// Writes the table, removing it again when a step fails.
HRESULT applyKeyTable(const KeyTable& table, bool perUser)
{
    for (const RegistryKeySpec& spec : table)
        if (LONG e = applyKey(classesRootKey(perUser), classesRootPath(perUser), spec)) {
            removeKeyTable(table, perUser);
            return fromRegistry(e);
        }
    return S_OK;
}

// Removes what the table wrote, going on past a failure and returning the first one.
HRESULT removeKeyTable(const KeyTable& table, bool perUser)
{
    LONG first = ERROR_SUCCESS;
    for (const RegistryKeySpec& spec : table)
        if (LONG e = removeKey(classesRootKey(perUser), classesRootPath(perUser), spec); e && !first)
            first = e;
    return fromRegistry(first);
}

namespace {

// Both ProgIDs of a class (the versioned one with its CLSID, the plain one with its CLSID and CurVer)
// and, below a kept "CLSID", the class key (written afresh) with its ProgIDs and the given subkeys.
KeyTable classKeys(const std::wstring& clsid, const std::wstring& progId, const std::wstring& version,
                   const std::wstring& description, std::vector<RegistryKeySpec> subKeys)
{
    std::wstring versioned = progId + L"." + version;
    RegistryKeySpec classKey{clsid,
                             KeyRemoval::forceRemove,
                             description,
                             {},
                             {{L"ProgID", KeyRemoval::normal, versioned, {}, {}},
                              {L"VersionIndependentProgID", KeyRemoval::normal, progId, {}, {}}}};
    for (RegistryKeySpec& key : subKeys)
        classKey.subKeys.push_back(std::move(key));
    return {
        {versioned, KeyRemoval::normal, description, {}, {{L"CLSID", KeyRemoval::normal, clsid, {}, {}}}},
        {progId,
         KeyRemoval::normal,
         description,
         {},
         {{L"CLSID", KeyRemoval::normal, clsid, {}, {}}, {L"CurVer", KeyRemoval::normal, versioned, {}, {}}}},
        {L"CLSID", KeyRemoval::noRemove, std::nullopt, {}, {std::move(classKey)}},
    };
}

} // namespace

// The registration of one in-process class.
KeyTable inprocClassKeys(const InprocClass& cls)
{
    RegistryKeySpec server{
        L"InprocServer32", KeyRemoval::normal, toWide(setupMachinePath(toPath(cls.module))), {}, {}};
    if (!cls.threadingModel.empty())
        server.values.push_back({L"ThreadingModel", cls.threadingModel});
    std::vector<RegistryKeySpec> subKeys{{L"Programmable", KeyRemoval::normal, std::nullopt, {}, {}},
                                         std::move(server)};
    if (!cls.typeLib.empty())
        subKeys.push_back({L"TypeLib", KeyRemoval::normal, cls.typeLib, {}, {}});
    return classKeys(cls.clsid, cls.progId, cls.version, cls.description, std::move(subKeys));
}

// The registration of one class a program serves.
KeyTable localServerClassKeys(const LocalServerClass& cls)
{
    return classKeys(
        cls.clsid, cls.progId, cls.version, cls.description,
        {{L"LocalServer32", KeyRemoval::normal, toWide(setupMachinePath(toPath(cls.program))), {}, {}}});
}

// The registration of one type library.
KeyTable typeLibraryKeys(const TypeLibrary& lib)
{
    const std::filesystem::path modulePath = setupMachinePath(toPath(lib.module));
    const std::wstring module = toWide(modulePath);
    std::wstring folder = toWide(modulePath.parent_path());
    RegistryKeySpec version{lib.version,
                            KeyRemoval::forceRemove,
                            lib.helpString,
                            {},
                            {{lib.locale,
                              KeyRemoval::normal,
                              std::nullopt,
                              {},
                              {{L"win32", KeyRemoval::normal, module, {}, {}}}},
                             {L"FLAGS", KeyRemoval::normal, L"0", {}, {}},
                             {L"HELPDIR", KeyRemoval::normal, folder, {}, {}}}};
    return {{L"TypeLib",
             KeyRemoval::noRemove,
             std::nullopt,
             {},
             {{lib.libid, KeyRemoval::normal, std::nullopt, {}, {std::move(version)}}}}};
}

namespace {

// The whole table of a module's classes and type library.
KeyTable moduleKeys(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib)
{
    KeyTable table;
    for (const InprocClass& cls : classes)
        for (RegistryKeySpec& key : inprocClassKeys(cls))
            table.push_back(std::move(key));
    if (typeLib)
        for (RegistryKeySpec& key : typeLibraryKeys(*typeLib))
            table.push_back(std::move(key));
    return table;
}

} // namespace

// Registers a module's classes and type library all or nothing.
HRESULT registerInprocModule(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib,
                             bool perUser)
{
    return applyKeyTable(moduleKeys(classes, typeLib), perUser);
}

// Removes a module's classes and type library.
HRESULT unregisterInprocModule(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib,
                               bool perUser)
{
    return removeKeyTable(moduleKeys(classes, typeLib), perUser);
}

KeyTable surrogateAppIdKeys(const std::wstring& appId, const std::wstring& description,
                            const std::wstring& moduleFileName, const std::wstring& clsid)
{
    return {{L"AppID",
             KeyRemoval::noRemove,
             std::nullopt,
             {},
             {{appId, KeyRemoval::forceRemove, description, {{L"DllSurrogate", L""}}, {}},
              {moduleFileName, KeyRemoval::normal, std::nullopt, {{L"AppID", appId}}, {}}}},
            {L"CLSID",
             KeyRemoval::noRemove,
             std::nullopt,
             {},
             {{clsid, KeyRemoval::normal, std::nullopt, {{L"AppID", appId}}, {}}}}};
}

HRESULT registerInprocModuleWithAppId(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib,
                                      const KeyTable& appIdKeys, bool perUser)
{
    if (HRESULT hr = registerInprocModule(classes, typeLib, perUser); FAILED(hr))
        return hr;
    if (HRESULT hr = applyKeyTable(appIdKeys, perUser); FAILED(hr)) {
        unregisterInprocModule(classes, typeLib, perUser);
        return hr;
    }
    return S_OK;
}

HRESULT unregisterInprocModuleWithAppId(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib,
                                        const KeyTable& appIdKeys, bool perUser)
{
    const HRESULT removed = removeKeyTable(appIdKeys, perUser);
    const HRESULT hr = unregisterInprocModule(classes, typeLib, perUser);
    return FAILED(removed) ? removed : hr;
}

// Registers or unregisters for the user or the machine, as a DllInstall command line says.
HRESULT installModule(BOOL install, const wchar_t* cmdLine, const std::function<HRESULT(bool perUser)>& reg,
                      const std::function<HRESULT(bool perUser)>& unreg)
{
    bool perUser = cmdLine != nullptr && equalsNoCase(cmdLine, L"user");
    if (!install)
        return unreg(perUser);
    HRESULT hr = reg(perUser);
    if (FAILED(hr))
        unreg(perUser);
    return hr;
}

} // namespace plat::com
