// Wide texts and file-system paths in UTF-8.
#include "FilePath.h"

#include "plat/text.h"

namespace imagemill {

std::filesystem::path FilePath(const std::wstring& text)
{
    return std::filesystem::path(plat::toUtf8(text));
}

std::wstring WidePath(const std::filesystem::path& path)
{
    return plat::fromUtf8(path.native());
}

std::wstring PathExtension(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return {};
    return path.substr(dot);
}

} // namespace imagemill
