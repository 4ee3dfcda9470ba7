// Small text helpers of the status engine and its readers.
#pragma once

#include <string>
#include <string_view>

#include "plat/text.h"

namespace enginetext {

// The text cut to `length` characters.
inline std::wstring cut(std::wstring_view text, std::size_t length)
{
    return std::wstring(text.substr(0, length));
}

// Whether the word equals the build word with case of ASCII letters ignored.
inline bool sameWord(const std::wstring& word, const char* buildWord)
{
    return plat::equalsNoCaseAscii(plat::toUtf8(word), buildWord);
}

} // namespace enginetext
