#include "localization/XmlMapTranslator.h"

#include "common/StringUtil.h"
#include "localization/TranslationFile.h"
#include "localization/TranslatorSettings.h"

// The map folder from "/translator/path", environment variables expanded.
void XmlMapTranslator::Initialize(const std::wstring& configXml)
{
    m_folder = TranslatorSettings(configXml).Folder("/translator/path");
}

// The locale, and its map file unless it is the source language.
void XmlMapTranslator::SetLocale(const std::wstring& locale)
{
    m_targetLocale = locale;
    m_map.clear();
    if (!m_folder.empty() && !StringUtil::EqualNoCase(m_sourceLanguage, locale))
        TranslationFile::ReadInto(TranslationFile::PathOf(m_folder, locale), m_map);
}

// The text itself in the source language, else the map's entry (even an empty one).
bool XmlMapTranslator::Translate(const std::wstring& text, std::wstring& out, int)
{
    if (StringUtil::EqualNoCase(m_sourceLanguage, m_targetLocale)) {
        out = text;
        return true;
    }
    auto it = m_map.find(text);
    if (it == m_map.end()) {
        out = text;
        return false;
    }
    out = it->second;
    return true;
}
