#include "OemModelCode.h"

#include <OEMFramework/COEMManager.h>

#include "plat/text.h"

namespace qvrdevio {

// The name, then the OEM's name before it.
std::wstring OemModelCode(const std::wstring& model, std::wstring* asked)
{
    COEMManager oem;
    oem.Initialize();
    std::wstring name = model;
    std::wstring code;
    if (oem.GetModelCode(name, code) < 0) {
        std::wstring oemName;
        oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", oemName);
        name = oemName + L" " + model;
        code.clear();
        if (oem.GetModelCode(name, code) < 0)
            code.clear();
    }
    oem.UnInitialize();
    if (asked)
        *asked = name;
    return std::wstring(plat::trim(std::wstring_view(code)));
}

} // namespace qvrdevio
