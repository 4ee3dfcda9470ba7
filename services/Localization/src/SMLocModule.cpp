#include "SMLocModule.h"

#include "LocText.h"
#include "SMStringFile.h"

namespace {

// A text compared for a direct lookup: no ":", no blank, no ".", and A-Z folded.
std::wstring directKey(std::wstring_view text)
{
    return LocText::NormaliseKey(LocText::Without(text, L":."));
}

} // namespace

// Module 2, "SM", in "Strings/SM".
SMLocModule::SMLocModule() : ILocModule(L"SM", 2, L"SM") {}

// The fallback tables go with the cache.
void SMLocModule::Reset()
{
    ILocModule::Reset();
    noDot_.clear();
    noColon_.clear();
    noBoth_.clear();
}

// "panel_<locale>.trs".
std::wstring SMLocModule::FileName(const std::wstring& locale) const
{
    return L"panel_" + locale + L".trs";
}

// Later lines win; then the fallback tables, each keeping the smallest key of a form.
void SMLocModule::InitializeStringCache()
{
    noDot_.clear();
    noColon_.clear();
    noBoth_.clear();
    if (file_.empty())
        return;
    for (auto& [key, value] : SMStringFile::Read(file_))
        cache_[LocText::NormaliseKey(key)] = std::move(value);
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it) {
        noDot_.emplace(LocText::Without(it->first, L"."), it);
        noColon_.emplace(LocText::Without(it->first, L":"), it);
        noBoth_.emplace(LocText::Without(it->first, L".:"), it);
    }
}

// The first entry in key order that equals the text in any of the three forms.
SMLocModule::StringMap::const_iterator SMLocModule::FallbackEntry(const std::wstring& key) const
{
    auto best = cache_.cend();
    const std::pair<const Fallback*, const wchar_t*> forms[] = {
        {&noDot_, L"."}, {&noColon_, L":"}, {&noBoth_, L".:"}};
    for (const auto& [table, removed] : forms) {
        auto found = table->find(LocText::Without(key, removed));
        if (found != table->end() && (best == cache_.cend() || found->second->first < best->first))
            best = found->second;
    }
    return best;
}

// "EN" is the English text; else the key, else the fallback forms.
bool SMLocModule::getStringFromCache(const std::wstring& enStr, std::wstring& out)
{
    if (IsEnglish()) {
        out = enStr;
        return true;
    }
    if (FromCache(enStr, out))
        return true;
    auto it = FallbackEntry(LocText::NormaliseKey(enStr));
    if (it == cache_.cend())
        return false;
    out = it->second;
    return true;
}

// The first line whose key equals the text without ":", blanks and ".", A-Z folded.
bool SMLocModule::getStringFromFile(const std::wstring& localeId, const std::wstring& enStr,
                                    std::wstring& out)
{
    const std::filesystem::path file = StoreFile(localeId);
    if (file.empty())
        return false;
    const std::wstring wanted = directKey(enStr);
    for (const auto& [key, value] : SMStringFile::Read(file))
        if (directKey(key) == wanted) {
            out = value;
            return true;
        }
    return false;
}
