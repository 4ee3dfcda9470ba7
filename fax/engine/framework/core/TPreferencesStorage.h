// Integer keys of the logger's preferences file.
#pragma once

#include <cerrno>
#include <memory>
#include <string>

namespace VeltorFramework::Logger {

template <typename CharT>
struct PreferencesStorageTraits {
    using Char = CharT;
};

// Reads keys of one INI file, loaded once when the storage is made.
template <typename CharT, typename Traits = PreferencesStorageTraits<CharT>>
class TPreferencesStorage {
public:
    explicit TPreferencesStorage(std::basic_string<CharT> path);
    virtual ~TPreferencesStorage();

    // True with `value` set when the key is present; false with `value` untouched when absent.
    bool readInt(const CharT* section, const CharT* key, int& value);
    // The error code of the last read (EINVAL for a missing argument, ENODATA for no path).
    int lastError() const { return lastError_; }

private:
    struct File;
    std::basic_string<CharT> path_;
    std::unique_ptr<File> file_;
    int lastError_ = 0;
};

using SPreferencesStorage = TPreferencesStorage<char>;

} // namespace VeltorFramework::Logger
