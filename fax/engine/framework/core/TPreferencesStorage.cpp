// The logger's preferences file, read with the suite's INI reader.
#include "core/TPreferencesStorage.h"

#include "common/IniFile.h"
#include "plat/text.h"

#include <algorithm>
#include <cwctype>

namespace VeltorFramework::Logger {

template <typename CharT, typename Traits>
struct TPreferencesStorage<CharT, Traits>::File {
    explicit File(const std::wstring& path) : ini(path) {}
    IniFile ini;
};

namespace {

std::wstring wide(const std::string& s)
{
    return plat::fromCodePage(s);
}

} // namespace

template <typename CharT, typename Traits>
TPreferencesStorage<CharT, Traits>::TPreferencesStorage(std::basic_string<CharT> path) : path_(std::move(path))
{
    if (!path_.empty())
        file_ = std::make_unique<File>(wide(path_));
}

template <typename CharT, typename Traits>
TPreferencesStorage<CharT, Traits>::~TPreferencesStorage() = default;

template <typename CharT, typename Traits>
bool TPreferencesStorage<CharT, Traits>::readInt(const CharT* section, const CharT* key, int& value)
{
    if (path_.empty() || !file_) {
        lastError_ = ENODATA;
        return false;
    }
    if (!section || !key) {
        lastError_ = EINVAL;
        return false;
    }
    lastError_ = 0;
    // A profile read: names in any letter case, the value's leading decimal number.
    std::wstring text = file_->ini.GetValueNoCase(wide(section), wide(key));
    std::wstring_view t = plat::trim(std::wstring_view(text));
    if (t.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == L'-' || t[0] == L'+') {
        negative = t[0] == L'-';
        ++i;
    }
    long long n = 0;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i)
        n = std::min<long long>(n * 10 + (t[i] - L'0'), 0x7FFFFFFF);
    value = static_cast<int>(negative ? -n : n);
    return true;
}

template class TPreferencesStorage<char>;

} // namespace VeltorFramework::Logger
