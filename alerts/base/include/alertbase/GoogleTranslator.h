// The translator of type "google": answers only from its per-locale cache files; it sends nothing.
#pragma once

#include <map>
#include <mutex>

#include "alertbase/ITranslator.h"

namespace Alert {

class GoogleTranslator : public ITranslator {
public:
    GoogleTranslator();

    bool Translate(const std::wstring& text, std::wstring& out, int module) override;
    void Initialize(const std::wstring& settingsXml) override;
    void SetLocale(const std::wstring& locale) override;

private:
    std::wstring cacheFolder_;
    std::map<std::wstring, std::wstring> cache_;
    bool doCache_ = false;
    bool cacheLoaded_ = false;
    // Guards the first load of the cache, which any translating thread may make.
    std::mutex cacheLock_;
};

} // namespace Alert
