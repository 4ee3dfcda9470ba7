#include "PSULocModule.h"

#include "LocText.h"

#include "common/IniFile.h"
#include "plat/text.h"

// Module 4, "PSU", in "Strings/PSU".
PSULocModule::PSULocModule() : ILocModule(L"PSU", 4, L"PSU") {}

// "str_<locale>.dat".
std::wstring PSULocModule::FileName(const std::wstring& locale) const
{
    return L"str_" + locale + L".dat";
}

// The section named exactly "STRING", in file order; a key with an empty value is no entry.
void PSULocModule::InitializeStringCache()
{
    if (file_.empty())
        return;
    IniFile store(plat::fromUtf8(file_.string()));
    if (!store.IsLoaded())
        return;
    for (const auto& [key, value] : store.GetSection(kSection))
        cache_[LocText::NormaliseKey(key)] = value;
}

// "EN" is the English text itself; no file is read for it.
bool PSULocModule::getStringFromCache(const std::wstring& enStr, std::wstring& out)
{
    if (IsEnglish()) {
        out = enStr;
        return true;
    }
    return FromCache(enStr, out);
}

// One profile read (section and key in any case); without a value the output is the English text.
bool PSULocModule::getStringFromFile(const std::wstring& localeId, const std::wstring& enStr,
                                     std::wstring& out)
{
    const std::filesystem::path file = StoreFile(localeId);
    std::wstring value;
    if (!file.empty())
        value =
            IniFile(plat::fromUtf8(file.string())).GetValueNoCase(kSection, enStr).substr(0, kMaxValueChars);
    if (value.empty()) {
        out = enStr;
        return false;
    }
    out = value;
    return true;
}
