// The translator of type "xmlmap": per-locale string maps in a folder.
#pragma once

#include <map>

#include "alertbase/ITranslator.h"

namespace Alert {

class XmlMapTranslator : public ITranslator {
public:
    bool Translate(const std::wstring& text, std::wstring& out, int module) override;
    void Initialize(const std::wstring& settingsXml) override;
    void SetLocale(const std::wstring& locale) override;

private:
    std::wstring folder_;
    std::map<std::wstring, std::wstring> map_;
};

} // namespace Alert
