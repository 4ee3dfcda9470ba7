// Registration of in-process classes in the registry store's classes root (the user's
// HKCU\Software\Classes or the machine's HKLM\SOFTWARE\Classes).
//
// A key table is a tree of keys with text values, as a registrar script writes it: a key marked
// forceRemove is removed with its subtree and written afresh at each registration; a key marked
// noRemove is never removed (it is only a parent, such as "CLSID"); other keys are removed when the
// table is removed and nothing else lies below them. A table is applied all or nothing: when a step
// fails, what the table names is removed again and the failure is returned.
//
// On top of that, the standard table of one class (both ProgIDs with CurVer, the CLSID key with
// ProgID, VersionIndependentProgID, Programmable, InprocServer32 with its ThreadingModel and TypeLib)
// and of one type library (TypeLib\{LIBID}\<version>).
#pragma once

#include "plat/registry.h"
#include "plat/types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat::com {

// What removal does with a key of a table.
enum class KeyRemoval {
    normal,      // removed when nothing else lies below it
    forceRemove, // removed with its subtree, and before it is written again
    noRemove,    // never removed
};

// A named text value of a key.
struct RegistryValue {
    std::wstring name;
    std::wstring text;
};

// One key of a table with its values and subkeys.
struct RegistryKeySpec {
    std::wstring name;
    KeyRemoval removal = KeyRemoval::normal;
    std::optional<std::wstring> defaultValue;
    std::vector<RegistryValue> values;
    std::vector<RegistryKeySpec> subKeys;
};

// Keys below the classes root.
using KeyTable = std::vector<RegistryKeySpec>;

// The classes root key of the user or of the machine, and its path below that root.
HKEY classesRootKey(bool perUser);
std::wstring classesRootPath(bool perUser);

// Writes the table under the classes root; on a failure removes the table and returns the failure.
HRESULT applyKeyTable(const KeyTable& table, bool perUser);
// Removes what the table wrote; keys that are missing are no failure.
HRESULT removeKeyTable(const KeyTable& table, bool perUser);

// One creatable in-process class. Texts are written as given (GUIDs in braces).
struct InprocClass {
    std::wstring clsid;
    std::wstring progId; // version-independent; the versioned one appends "." + version
    std::wstring version = L"1";
    std::wstring description;    // default value of the ProgID keys and of the class key
    std::wstring module;         // the library's full path
    std::wstring threadingModel; // empty: no ThreadingModel value
    std::wstring typeLib;        // LIBID text; empty: no TypeLib key
};
// The key table of one class.
KeyTable inprocClassKeys(const InprocClass& cls);

// One class a program serves to other processes (its local server).
struct LocalServerClass {
    std::wstring clsid;
    std::wstring progId; // version-independent; the versioned one appends "." + version
    std::wstring version = L"1";
    std::wstring description;
    std::wstring program; // the program's full path
};
// Its key table: both ProgIDs and the class key with ProgID, VersionIndependentProgID and
// LocalServer32.
KeyTable localServerClassKeys(const LocalServerClass& cls);

// A type library carried by a module.
struct TypeLibrary {
    std::wstring libid;
    std::wstring version = L"1.0";
    std::wstring helpString;
    std::wstring locale = L"0"; // the locale key, in hexadecimal
    std::wstring module;        // the file holding it
};
// TypeLib\{LIBID}\<version> with the help string, <locale>\win32 = module, FLAGS and HELPDIR.
KeyTable typeLibraryKeys(const TypeLibrary& lib);

// Registers the classes and the type library (when given), all or nothing.
HRESULT registerInprocModule(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib,
                             bool perUser);
// Removes what registerInprocModule wrote.
HRESULT unregisterInprocModule(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib,
                               bool perUser);

// The AppID keys of a class the system's default surrogate may host: AppID\{appId} with the
// description and an empty DllSurrogate, AppID\<module file name> naming it, and the class key's
// AppID value. The AppID and CLSID parents are never removed.
KeyTable surrogateAppIdKeys(const std::wstring& appId, const std::wstring& description,
                            const std::wstring& moduleFileName, const std::wstring& clsid);
// registerInprocModule, then the AppID table, all or nothing; and the removal of both.
HRESULT registerInprocModuleWithAppId(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib,
                                      const KeyTable& appIdKeys, bool perUser);
HRESULT unregisterInprocModuleWithAppId(const std::vector<InprocClass>& classes, const TypeLibrary* typeLib,
                                        const KeyTable& appIdKeys, bool perUser);

// What a library's DllInstall does: per user when cmdLine is "user" in any letter case, else for the
// machine; with install it registers and, when that fails, unregisters and returns the failure;
// without it unregisters.
HRESULT installModule(BOOL install, const wchar_t* cmdLine, const std::function<HRESULT(bool perUser)>& reg,
                      const std::function<HRESULT(bool perUser)>& unreg);

} // namespace plat::com
