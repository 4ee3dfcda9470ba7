// Text helpers of the OEM framework.
#include "OEMFramework/OEMText.h"

namespace oemtext {

// Folds A-Z to a-z.
std::wstring lower(std::wstring s)
{
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

// Folds a-z to A-Z.
std::wstring upper(std::wstring s)
{
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return s;
}

// Removes U+0020 blanks at both ends.
std::wstring trimBlanks(const std::wstring& s)
{
    std::size_t b = s.find_first_not_of(L' ');
    if (b == std::wstring::npos)
        return {};
    std::size_t e = s.find_last_not_of(L' ');
    return s.substr(b, e - b + 1);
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
