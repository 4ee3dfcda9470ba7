#include "alertbase/GoogleTranslator.h"

#include "alertbase/StringMapFile.h"
#include "common/FileUtil.h"

namespace Alert {

// The default cache folder: the suite's data folder's "Strings".
GoogleTranslator::GoogleTranslator() : cacheFolder_(FileUtil::GetAllUsersFolder() + L"/Strings") {}

// The caching flag and, with caching on, the cache folder; the cache starts afresh.
void GoogleTranslator::Initialize(const std::wstring& settingsXml)
{
    doCache_ = false;
    cacheLoaded_ = false;
    cache_.clear();
    if (SettingText(settingsXml, L"/translator/docache") != L"1")
        return;
    doCache_ = true;
    std::wstring path = SettingText(settingsXml, L"/translator/cachepath");
    if (!path.empty())
        cacheFolder_ = StringMapFile::ExpandFolder(path);
}

// The target locale only; the cache is not read again.
void GoogleTranslator::SetLocale(const std::wstring& locale)
{
    targetLocale_ = locale;
}

// The cache's non-empty translation, else the text itself; true in every case. The first lookup
// loads the cache under the lock, so threads translating at once read it only once it is whole.
bool GoogleTranslator::Translate(const std::wstring& text, std::wstring& out, int)
{
    out = text;
    if (TargetIsSource() || !doCache_)
        return true;
    std::lock_guard<std::mutex> hold(cacheLock_);
    if (!cacheLoaded_) {
        cacheLoaded_ = true;
        StringMapFile::ReadInto(cacheFolder_, targetLocale_, cache_);
    }
    auto it = cache_.find(text);
    if (it != cache_.end() && !it->second.empty())
        out = it->second;
    return true;
}

} // namespace Alert
