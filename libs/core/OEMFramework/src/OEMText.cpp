// Text helpers of the OEM framework.
#include "OEMFramework/OEMText.h"

#include "plat/text.h"

namespace oemtext {

// Folds A-Z to a-z.
std::wstring lower(std::wstring s)
{
    return plat::toLowerAscii(s);
}

// Folds a-z to A-Z.
std::wstring upper(std::wstring s)
{
    return plat::toUpperAscii(s);
}

// Removes U+0020 blanks at both ends.
std::wstring trimBlanks(const std::wstring& s)
{
    return std::wstring(plat::trim(s, L" "));
}

// The value of an attribute of the looked-up child, "" when it has none of that name.
std::wstring childAttribute(QVR::XMLParser::CXMLNode& parent, const wchar_t* name)
{
    if (!parent.m_pAttribMap)
        return {};
    QVR::XMLParser::CXMLAttrib a(parent.m_pAttribMap);
    a[name];
    return a.m_bExist ? a.m_strValue : std::wstring();
}

} // namespace oemtext
