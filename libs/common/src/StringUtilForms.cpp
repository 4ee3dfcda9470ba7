// StringUtil's replace-from-the-start and the text form of a flag.
#include "common/StringUtil.h"

namespace StringUtil {

// Replaces the first occurrence until there is none left.
std::wstring ReplaceAllFromStart(const std::wstring& text, const std::wstring& search,
                                 const std::wstring& replacement)
{
    if (search.empty() || replacement.find(search) != std::wstring::npos)
        return ReplaceAll(text, search, replacement);
    std::wstring out = text;
    for (std::size_t pos = out.find(search); pos != std::wstring::npos; pos = out.find(search))
        out.replace(pos, search.size(), replacement);
    return out;
}

// The low byte decides, as a one-byte flag read from a wider value.
std::wstring FromBool(int flag)
{
    return (flag & 0xFF) == 1 ? L"true" : L"false";
}

} // namespace StringUtil
