// Texts as one file name.
#include "plat/filename.h"

namespace plat {

// Replaces what could leave the folder or break the name.
std::wstring safeFileName(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F)
            c = L'_';
    if (!out.empty() && out.find_first_not_of(L'.') == std::wstring::npos)
        out.assign(out.size(), L'_');
    return out;
}

} // namespace plat
