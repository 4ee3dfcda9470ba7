// The localization interface handed to plug-in libraries. Crosses the plug-in boundary as a table of
// virtual functions: keep the slot order. English texts are the lookup keys; "^[", a name and "]^"
// mark the variable parts (tags) of a display text.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

class ILocalize {
public:
    virtual ~ILocalize() = default;
    // The translation with each tag of the map replaced by its value; false when a tag is not in the text.
    virtual bool GetLocalizedStringWithTags(const std::wstring& text, std::wstring& out,
                                            const std::map<std::wstring, std::wstring>& tags) = 0;
    // As above with tag names and values given as runs of "^[item]^".
    virtual bool GetLocalizedStringWithTags(const std::wstring& text, const std::wstring& tagNames,
                                            const std::wstring& tagValues, std::wstring& out) = 0;
    // The translation of text for the string module; the current locale decides.
    virtual bool GetLocalizedString(const std::wstring& locale, const std::wstring& text, std::wstring& out,
                                    int module) = 0;
    // The translation of text for the string module in the current locale.
    virtual bool GetLocalizedString(const std::wstring& text, std::wstring& out, int module) = 0;
    // The translation of text for the application's string module.
    virtual bool GetLocalizedString(const std::wstring& text, std::wstring& out) = 0;
    // The current locale code.
    virtual std::wstring GetLocale() = 0;
    // Whether the locale is written right to left.
    virtual bool IsRightToLeft() = 0;
    // Whether the locale's texts run long.
    virtual bool IsLongStringLanguage() = 0;
    // The document with the attribute translated below the node at path, except under skipped elements.
    virtual std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                     const std::wstring& path, const std::list<std::wstring>& skipNames,
                                     int module) = 0;
    // As above for the application's string module.
    virtual std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                     const std::wstring& path, const std::list<std::wstring>& skipNames) = 0;
    // A device document with the named attributes of every element translated, through its cache file.
    virtual std::wstring LocalizeDeviceXml(const std::wstring& xml,
                                           const std::vector<std::wstring>& attributes) = 0;
    // The document with the attribute of every element translated.
    virtual std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute) = 0;
    // The document with the attribute translated below the node at path.
    virtual std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                     const std::wstring& path) = 0;
};
