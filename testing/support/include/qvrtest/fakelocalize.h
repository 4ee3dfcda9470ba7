// A localization service for tests: every text with a prefix ("" gives the text unchanged), or a
// translation of its own; the XML translations are recorded and give the document unchanged. The
// including test has the shell's interface headers on its include path.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "localization/ILocalize.h"

namespace qvrtest {

class FakeLocalize : public ILocalize {
public:
    std::wstring prefix;
    std::map<std::wstring, std::wstring> translations; // texts with a translation of their own
    std::vector<std::wstring> xmlCalls;                // "attribute/path/module" of each XML translation

    bool GetLocalizedStringWithTags(const std::wstring& text, std::wstring& out,
                                    const std::map<std::wstring, std::wstring>&) override
    {
        return GetLocalizedString(text, out);
    }
    bool GetLocalizedStringWithTags(const std::wstring& text, const std::wstring&, const std::wstring&,
                                    std::wstring& out) override
    {
        return GetLocalizedString(text, out);
    }
    bool GetLocalizedString(const std::wstring&, const std::wstring& text, std::wstring& out, int) override
    {
        return GetLocalizedString(text, out);
    }
    bool GetLocalizedString(const std::wstring& text, std::wstring& out, int) override
    {
        return GetLocalizedString(text, out);
    }
    bool GetLocalizedString(const std::wstring& text, std::wstring& out) override
    {
        auto it = translations.find(text);
        out = it != translations.end() ? it->second : prefix + text;
        return true;
    }
    std::wstring GetLocale() override { return L"en"; }
    bool IsRightToLeft() override { return false; }
    bool IsLongStringLanguage() override { return false; }
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute, const std::wstring& path,
                             const std::list<std::wstring>& skip, int module) override
    {
        xmlCalls.push_back(attribute + L"/" + path + L"/" + std::to_wstring(skip.size()) + L"/" +
                           std::to_wstring(module));
        return xml;
    }
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring&, const std::wstring&,
                             const std::list<std::wstring>&) override
    {
        return xml;
    }
    std::wstring LocalizeDeviceXml(const std::wstring& xml, const std::vector<std::wstring>&) override
    {
        return xml;
    }
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring&) override { return xml; }
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring&, const std::wstring&) override
    {
        return xml;
    }
};

} // namespace qvrtest
