// The translator of type "xmlmap": one map file per locale in a configured folder.
#pragma once

#include <map>
#include <string>

#include "localization/ITranslator.h"

class XmlMapTranslator : public ITranslator {
public:
    bool Translate(const std::wstring& text, std::wstring& out, int module) override;
    void Initialize(const std::wstring& configXml) override;
    void SetLocale(const std::wstring& locale) override;

private:
    std::wstring m_folder;
    std::map<std::wstring, std::wstring> m_map;
};
