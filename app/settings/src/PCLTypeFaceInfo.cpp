#include "settings/PCLTypeFaceInfo.h"

#include <algorithm>

#include "common/XmlText.h"

namespace QVR::DevSett {

namespace {

// The comma-separated parts of a text; none for an empty text.
std::list<std::wstring> partsOf(const std::wstring& text)
{
    std::list<std::wstring> parts;
    std::size_t from = 0;
    while (!text.empty()) {
        std::size_t comma = text.find(L',', from);
        parts.push_back(text.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from));
        if (comma == std::wstring::npos)
            break;
        from = comma + 1;
    }
    return parts;
}

} // namespace

// Takes the categories from a comma-separated text.
void PCLTypeFaceInfo::SetCategories(const std::wstring& text)
{
    categories = partsOf(text);
}

// Appends a symbol set once.
void PCLTypeFaceInfo::AddSymbolSet(const std::wstring& set)
{
    if (std::find(symbolSets.begin(), symbolSets.end(), set) == symbolSets.end())
        symbolSets.push_back(set);
}

// Whether a part of the text is one of the categories.
bool PCLTypeFaceInfo::SharesCategory(const std::wstring& text) const
{
    for (const std::wstring& part : partsOf(text))
        if (std::find(categories.begin(), categories.end(), part) != categories.end())
            return true;
    return false;
}

// The typeface fragment of the page script.
std::wstring PCLTypeFaceInfo::ToXml() const
{
    std::wstring inner;
    XmlText::SetTagValue(inner, L"Pitch_ReadOnly", pitchReadOnly);
    XmlText::SetTagValue(inner, L"Pitch", pitch);
    XmlText::SetTagValue(inner, L"PointSize_ReadOnly", pointSizeReadOnly);
    XmlText::SetTagValue(inner, L"PointSize", pointSize);
    XmlText::SetTagValue(inner, L"Courier", courier);
    if (!symbolSets.empty()) {
        inner += L"<PCL_SymbolSet>";
        for (const std::wstring& s : symbolSets)
            inner += L"<" + s + L"/>";
        inner += L"</PCL_SymbolSet>";
    }
    return L"<PCL_Typeface>" + inner + L"</PCL_Typeface>";
}

} // namespace QVR::DevSett
