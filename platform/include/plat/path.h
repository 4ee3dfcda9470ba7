// File-system paths from the suite's wide strings and back, always through UTF-8: the C++ library's
// own conversion goes through the program's locale, which knows no letter beyond ASCII and throws.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// The wide text as a path of its UTF-8 bytes; a value that is no Unicode scalar value becomes U+FFFD.
std::filesystem::path toPath(std::wstring_view text);
// The path as wide text; bytes of a name that is not UTF-8 become U+FFFD. Never throws.
std::wstring toWide(const std::filesystem::path& p);

} // namespace plat
