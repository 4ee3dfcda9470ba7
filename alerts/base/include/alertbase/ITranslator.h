// A translator of the alert program: turns an English text into the text of its target locale.
#pragma once

#include <string>

namespace Alert {

class ITranslator {
public:
    virtual ~ITranslator() = default;
    // Puts the translation of text into out; false when it fell back to the English text.
    virtual bool Translate(const std::wstring& text, std::wstring& out, int module) = 0;
    // Reads the translator's settings from the XML text of its `translator` element.
    virtual void Initialize(const std::wstring& settingsXml) = 0;
    // Sets the target locale.
    virtual void SetLocale(const std::wstring& locale) = 0;
    // The target locale.
    virtual std::wstring GetLocale();

protected:
    // Whether the target locale is the source one (letter case aside).
    bool TargetIsSource() const;
    // The text at an XPath of a translator's settings; empty when absent or not XML.
    static std::wstring SettingText(const std::wstring& settingsXml, const wchar_t* xpath);

    std::wstring targetLocale_ = L"en";
    const std::wstring sourceLocale_ = L"en";
};

} // namespace Alert
