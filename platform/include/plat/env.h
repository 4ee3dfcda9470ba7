// Environment variables in stored texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Expands %NAME% references from the environment. A name is looked up as written, then in upper case;
// %APPDATA% falls back to userDataDir() when the variable is not set. An unknown or unterminated
// reference stays as written. The result is cut to maxChars.
std::wstring expandEnvironment(std::wstring_view text, std::size_t maxChars = std::wstring::npos);

} // namespace plat
