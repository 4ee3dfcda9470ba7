#include "ILocModule.h"

#include "LocText.h"

#include "common/FileUtil.h"
#include "plat/text.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folder of a store below the suite's data folder; empty without a data folder.
fs::path storeFolder(std::wstring_view subFolder)
{
    const std::wstring data = FileUtil::GetAllUsersFolder();
    if (data.empty())
        return {};
    return fs::path(plat::toUtf8(data)) / "Strings" / plat::toUtf8(subFolder);
}

} // namespace

// The folder is fixed for the module's life.
ILocModule::ILocModule(std::wstring name, int moduleId, std::wstring_view subFolder)
    : name_(std::move(name)), moduleId_(moduleId), folder_(storeFolder(subFolder))
{
}

// The cache and the record go with the module.
ILocModule::~ILocModule() = default;

// A fresh start in the locale: no cache, no fallback.
void ILocModule::Initialize(const std::wstring& localeId, bool cache)
{
    Reset();
    locale_ = localeId;
    file_ = StoreFile(localeId);
    cacheLoaded_ = false;
    next_ = nullptr;
    cacheOn_ = cache;
}

// Records untranslated texts while on.
void ILocModule::SetCollectMissing(bool on)
{
    recording_ = on;
}

// Only the module's own locale (in any case) is answered from the cache.
bool ILocModule::GetLocalizedString(const std::wstring& localeId, const std::wstring& enStr,
                                    std::wstring& out)
{
    const bool found = cacheOn_ && plat::equalsNoCaseAscii(localeId, locale_)
                           ? getStringFromCache(enStr, out)
                           : getStringFromFile(localeId, enStr, out);
    return found || Missed(enStr, out,
                           [&](ILocModule* next) { return next->GetLocalizedString(localeId, enStr, out); });
}

// The cache, or the file of the module's locale.
bool ILocModule::GetLocalizedString(const std::wstring& enStr, std::wstring& out)
{
    const bool found = cacheOn_ ? getStringFromCache(enStr, out) : getStringFromFile(locale_, enStr, out);
    return found ||
           Missed(enStr, out, [&](ILocModule* next) { return next->GetLocalizedString(enStr, out); });
}

// The fallback answers; the text is recorded whatever it said.
template <class Ask> bool ILocModule::Missed(const std::wstring& enStr, std::wstring& out, Ask ask)
{
    const bool found = next_ != nullptr && ask(next_);
    if (recording_)
        record_[enStr] = out;
    return found;
}

// The fallback module.
ILocModule* ILocModule::GetNextModule() const
{
    return next_;
}

// Sets the fallback module.
void ILocModule::SetNextModule(ILocModule* next)
{
    next_ = next;
}

// A loaded cache goes; the record always.
void ILocModule::Reset()
{
    if (cacheOn_ && cacheLoaded_) {
        cache_.clear();
        cacheLoaded_ = false;
    }
    record_.clear();
}

// The module's id.
int ILocModule::GetModuleId() const
{
    return moduleId_;
}

// The codes in order of preference, by whether their store file exists.
std::wstring ILocModule::PickLanguage(const std::wstring& first, const std::wstring& second) const
{
    for (const std::wstring* code : {&first, &second}) {
        const fs::path file = StoreFile(*code);
        std::error_code ec;
        if (!file.empty() && fs::is_regular_file(file, ec))
            return *code;
    }
    return L"EN";
}

// Folder and file name; nothing for a locale that could leave the folder.
fs::path ILocModule::StoreFile(const std::wstring& locale) const
{
    if (folder_.empty() || !LocText::IsPlainLocale(locale))
        return {};
    return folder_ / plat::toUtf8(FileName(locale));
}

// A missing or unreadable file is not retried until the next Initialize.
void ILocModule::EnsureCache()
{
    if (cacheLoaded_)
        return;
    cache_.clear();
    cacheLoaded_ = true;
    InitializeStringCache();
}

// A lookup of the normalised text.
bool ILocModule::FromCache(const std::wstring& enStr, std::wstring& out)
{
    EnsureCache();
    // A hit allocates nothing but its answer.
    LocText::NormaliseKeyInto(enStr, lookupKey_);
    auto it = cache_.find(lookupKey_);
    if (it == cache_.end())
        return false;
    out = it->second;
    return true;
}

// The panel and status-monitor stores answer "EN" with the English text itself.
bool ILocModule::IsEnglish() const
{
    return plat::equalsNoCaseAscii(locale_, L"EN");
}
