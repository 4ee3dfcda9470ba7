// The status-monitor string module: the line store "Strings/SM/panel_<locale>.trs" of key "="
// value lines. Its files also decide which user-interface languages the server offers.
#pragma once

#include "ILocModule.h"

class SMLocModule : public ILocModule {
public:
    SMLocModule();

    void Reset() override;

protected:
    std::wstring FileName(const std::wstring& locale) const override;
    void InitializeStringCache() override;
    bool getStringFromCache(const std::wstring& enStr, std::wstring& out) override;
    bool getStringFromFile(const std::wstring& localeId, const std::wstring& enStr,
                           std::wstring& out) override;

private:
    using Fallback = std::map<std::wstring, StringMap::const_iterator>;

    // The entry with the smallest key equal to the normalised text once "." or ":", or both, are
    // removed from both; the cache's end when there is none.
    StringMap::const_iterator FallbackEntry(const std::wstring& key) const;

    // Each cache key with "." removed, with ":" removed and with both removed, to the smallest key
    // that gives it.
    Fallback noDot_, noColon_, noBoth_;
};
