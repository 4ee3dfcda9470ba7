// The panel string module: the INI store "Strings/PSU/str_<locale>.dat" (UTF-16LE with its
// byte-order mark, or UTF-8), English texts as the keys of its section "STRING".
#pragma once

#include "ILocModule.h"

class PSULocModule : public ILocModule {
public:
    // The section that holds the strings.
    static constexpr const wchar_t* kSection = L"STRING";
    // The longest value a direct lookup reads.
    static constexpr std::size_t kMaxValueChars = 498;

    PSULocModule();

protected:
    std::wstring FileName(const std::wstring& locale) const override;
    void InitializeStringCache() override;
    bool getStringFromCache(const std::wstring& enStr, std::wstring& out) override;
    bool getStringFromFile(const std::wstring& localeId, const std::wstring& enStr,
                           std::wstring& out) override;
};
