// The registrar of the scan helper libraries: key tables whose key names and texts may hold
// %NAME% variables, filled from a replacement table (names matched without regard to letter case,
// "%%" a single percent sign) and then written or removed through the plat::com registration helper.
#pragma once

#include "plat/com_registration.h"
#include "plat/guid.h"

#include <map>
#include <string>

namespace scanframe {

// Variable names (compared without regard to letter case) to their texts.
class Replacements {
public:
    Replacements() = default;
    Replacements(std::initializer_list<std::pair<const std::wstring, std::wstring>> values);
    // Adds or replaces one variable.
    void set(const std::wstring& name, const std::wstring& value);
    // The text of a variable; null when there is none.
    const std::wstring* find(const std::wstring& name) const;

private:
    std::map<std::wstring, std::wstring> values_; // by lower-case name
};

class Registrar {
public:
    // The table with every %NAME% replaced; E_INVALIDARG for a variable the table lacks or an
    // unclosed "%".
    static HRESULT expand(const plat::com::KeyTable& script, const Replacements& values,
                          plat::com::KeyTable& out);
    // Writes (register true) or removes the expanded script under the classes root.
    static HRESULT apply(const plat::com::KeyTable& script, const Replacements& values, bool perUser,
                         bool reg);
    // The generic class script: %PROGID%, %VERSION%, %DESCRIPTION%, %CLSID%, %MODULE%,
    // %THREADING_MODEL% and %LIBID%.
    static const plat::com::KeyTable& genericClassScript();
    // The values of the generic class script for one class of the identity table (version "1").
    static Replacements genericClassValues(REFCLSID clsid, REFGUID libid, const std::wstring& progId,
                                           const std::wstring& description,
                                           const std::wstring& threadingModel);
};

} // namespace scanframe
