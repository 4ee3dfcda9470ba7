// Texts from outside (an address, a model name) as one file name inside a folder.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The text as one file name: folder separators, NUL and other control characters become "_", and a
// name made only of dots becomes as many "_".
std::wstring safeFileName(std::wstring_view text);

} // namespace plat
