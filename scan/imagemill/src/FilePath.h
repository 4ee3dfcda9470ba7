// Paths between the engine's wide texts and the file system, in UTF-8 whatever the locale, so a
// path no character set of the moment can hold never throws.
#pragma once

#include <filesystem>
#include <string>

namespace imagemill {

// The file-system path of a wide text.
std::filesystem::path FilePath(const std::wstring& text);
// The wide text of a file-system path.
std::wstring WidePath(const std::filesystem::path& path);
// The extension of a path's last component from its last "." on; empty without one.
std::wstring PathExtension(const std::wstring& path);

} // namespace imagemill
