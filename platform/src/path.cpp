#include "plat/path.h"

#include "plat/text.h"

namespace plat {

std::filesystem::path toPath(std::wstring_view text)
{
    return std::filesystem::path(toUtf8(text));
}

std::wstring toWide(const std::filesystem::path& p)
{
    return fromUtf8(p.native());
}

} // namespace plat
