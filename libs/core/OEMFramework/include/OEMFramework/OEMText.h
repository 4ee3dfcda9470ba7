// Text helpers of the OEM framework: case folding and searches as its lookups use them.
#pragma once

#include "XMLParser/CXMLNode.h"

#include <string>

namespace oemtext {

// Folds A-Z to a-z; other characters stay.
std::wstring lower(std::wstring s);
// Folds a-z to A-Z; other characters stay.
std::wstring upper(std::wstring s);
// Whether s begins with prefix.
inline bool startsWith(const std::wstring& s, const std::wstring& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}
// Whether s contains t.
inline bool contains(const std::wstring& s, const std::wstring& t)
{
    return s.find(t) != std::wstring::npos;
}
// Removes U+0020 blanks at both ends.
std::wstring trimBlanks(const std::wstring& s);
// The value of an attribute of the node's looked-up child ("" when absent).
std::wstring childAttribute(QVR::XMLParser::CXMLNode& parent, const wchar_t* name);
// Visits each element child of an element held as XML text, by position.
template <typename F>
void forEachChildElement(const std::wstring& xml, const std::wstring& rootName, F visit);

} // namespace oemtext

#include "OEMFramework/OEMText.inl"
