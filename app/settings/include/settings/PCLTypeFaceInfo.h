// One PCL typeface of the emulation page: pitch, point size, their read-only states, the Courier
// flag, its categories and the symbol sets that share one of them.
#pragma once

#include <list>
#include <string>

namespace QVR::DevSett {

class PCLTypeFaceInfo {
public:
    // Empties the categories and takes the comma-separated parts of the text.
    void SetCategories(const std::wstring& text);
    // Appends a symbol set unless it is there already.
    void AddSymbolSet(const std::wstring& name);
    // Whether any comma-separated part of the text is one of the categories.
    bool SharesCategory(const std::wstring& text) const;
    // "<PCL_Typeface>" with pitch, point size, their read-only states, Courier and the symbol sets.
    std::wstring ToXml() const;

    std::wstring name;
    std::wstring pitch;
    std::wstring pointSize;
    std::wstring courier;
    std::wstring pitchReadOnly = L"NOT_SUPPORTED";
    std::wstring pointSizeReadOnly = L"NOT_SUPPORTED";
    std::list<std::wstring> symbolSets;
    std::list<std::wstring> categories;
};

} // namespace QVR::DevSett
