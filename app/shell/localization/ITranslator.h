// A translator: turns an English text into the text of its target locale. The localization manager
// owns one, made by type through the translator factory.
#pragma once

#include <cstdint>
#include <string>

class ITranslator {
public:
    virtual ~ITranslator() = default;
    // Sets out to the translation of text for the string module; true when one was found.
    virtual bool Translate(const std::wstring& text, std::wstring& out, int module) = 0;
    // Reads the translator's settings from the XML text of its configuration element.
    virtual void Initialize(const std::wstring& configXml) = 0;
    // Sets the target locale.
    virtual void SetLocale(const std::wstring& locale) = 0;
    // The target locale.
    virtual std::wstring GetLocale() { return m_targetLocale; }
    // The language id.
    virtual std::int32_t GetLangId() { return m_langId; }

protected:
    std::wstring m_targetLocale = L"en";
    std::wstring m_sourceLanguage = L"en";
    std::int32_t m_langId = 1033;
};
