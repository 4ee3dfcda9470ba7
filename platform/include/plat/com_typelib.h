// A type library as a table of our own: the library's identity, its interfaces with their members
// (names, DISPIDs, parameter types, help strings) and its coclasses. A library's header holds its
// table, so clients, sinks and the table-driven IDispatch (plat/com_dispatch.h) read the same one;
// registration takes the library's TypeLib keys from it.
#pragma once

#include "plat/com_registration.h"
#include "plat/guid.h"
#include "plat/variant.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace plat::com {

// One parameter of a member. An out parameter is not passed to Invoke; its value is the result.
struct ParamInfo {
    std::wstring_view name;
    VARTYPE type = VT_VARIANT; // VT_VARIANT takes any value
    bool out = false;
};

// One method of an interface or an event of a dispinterface.
struct MemberInfo {
    std::wstring_view name;
    DISPID id = DISPID_UNKNOWN;
    std::vector<ParamInfo> params;
    std::wstring_view help = {};

    // The number of parameters Invoke takes (the in parameters).
    UINT inCount() const;
};

// A dual interface, a custom one or a dispinterface.
struct InterfaceInfo {
    std::wstring_view name;
    IID iid;
    std::wstring_view help;
    std::vector<MemberInfo> members;

    // The member with that DISPID, or with that name in any letter case; null when none.
    const MemberInfo* find(DISPID id) const;
    const MemberInfo* find(std::wstring_view memberName) const;
};

struct CoclassInfo {
    std::wstring_view name;
    CLSID clsid;
    std::wstring_view help;
    IID defaultInterface;
    std::optional<IID> defaultSource;
};

struct TypeLibInfo {
    std::wstring_view name;
    GUID libid;
    std::wstring_view version; // "1.0"
    LCID locale = 0;
    std::wstring_view help;
    std::vector<const InterfaceInfo*> interfaces;
    std::vector<CoclassInfo> coclasses;

    // The interface with that IID; null when the library has none.
    const InterfaceInfo* find(REFIID iid) const;
    // The registration of this library carried by the module at that path.
    TypeLibrary registration(const std::filesystem::path& module) const;
};

} // namespace plat::com
