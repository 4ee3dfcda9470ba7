// The localisation interface of the alert and supplies programs: English texts are the keys; "^[",
// a name and "]^" mark the variable parts (tags) of a text.
#pragma once

#include <string>
#include <vector>

namespace Alert {

class ILocalize {
public:
    virtual ~ILocalize() = default;
    // The translation with its tags filled in from runs of "^[item]^" names and values.
    virtual bool GetLocalizedStringWithTags(const std::wstring& english, const std::wstring& tagNames,
                                            const std::wstring& tagValues, std::wstring& out) = 0;
    // The translation of english for the string module; localeId only names the locale in traces.
    virtual bool GetLocalizedString(const std::wstring& localeId, const std::wstring& english,
                                    std::wstring& out, int module) = 0;
    // The translation of english for the application module; the language is not used.
    virtual bool GetLocalizedString(const std::wstring& language, const std::wstring& english,
                                    std::wstring& out) = 0;
    // The translation of english for the application module in the UI locale.
    virtual bool GetLocalizedString(const std::wstring& english, std::wstring& out) = 0;
    // The UI locale code.
    virtual std::wstring GetLocale() = 0;
    // The language word of the UI locale code ("german" for "gr"), "english" for a code it does not
    // know (letter case counts).
    virtual std::wstring GetLanguageName() = 0;
    // Whether the UI locale is written right to left.
    virtual bool IsRightToLeft() = 0;
    // The document with the attribute translated below the root, except under skipped elements.
    virtual std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                     const std::wstring& rootName,
                                     const std::vector<std::wstring>& skipNames) = 0;
    // As above with nothing skipped.
    virtual std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                     const std::wstring& rootName) = 0;
};

} // namespace Alert
