// The UI language as the page layout sees it: the language id and the list flags that choose the
// layout folder and the long-string class of langinfo.xml.
#pragma once

#include <string>

struct LayoutLanguage {
    std::wstring locale = L"en";
    bool rightToLeft = false;
    bool longString = false;
    bool mediumString = false;

    // The language of the configuration entry "UI"/"Localize" ("/Localize/locale"; "en" when empty).
    static LayoutLanguage Current();
    // The flags of a language id: the lower-cased id found in each list.
    static LayoutLanguage Of(const std::wstring& locale);
    // "2" for a long-string language, else "1" for a medium-string one, else "0".
    std::wstring LongStringClass() const;
};
