// Lookups in a type library table and its registration form.
#include "plat/com_typelib.h"
#include "plat/nocase.h"
#include "plat/path.h"

#include <algorithm>
#include <cwchar>

namespace plat::com {

// The parameters Invoke takes.
UINT MemberInfo::inCount() const
{
    return static_cast<UINT>(
        std::count_if(params.begin(), params.end(), [](const ParamInfo& p) { return !p.out; }));
}

// The member with that DISPID.
const MemberInfo* InterfaceInfo::find(DISPID id) const
{
    for (const MemberInfo& m : members)
        if (m.id == id)
            return &m;
    return nullptr;
}

// The member with that name, in any letter case.
const MemberInfo* InterfaceInfo::find(std::wstring_view memberName) const
{
    for (const MemberInfo& m : members)
        if (equalsNoCase(m.name, memberName))
            return &m;
    return nullptr;
}

// The interface with that IID.
const InterfaceInfo* TypeLibInfo::find(REFIID iid) const
{
    for (const InterfaceInfo* i : interfaces)
        if (i->iid == iid)
            return i;
    return nullptr;
}

// The TypeLib keys of this library carried by module.
TypeLibrary TypeLibInfo::registration(const std::filesystem::path& module) const
{
    wchar_t localeText[16];
    std::swprintf(localeText, 16, L"%x", static_cast<unsigned>(locale));
    return {.libid = formatGuid(libid),
            .version = std::wstring(version),
            .helpString = std::wstring(help),
            .locale = localeText,
            .module = toWide(module)};
}

} // namespace plat::com
