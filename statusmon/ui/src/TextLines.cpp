#include "statusmonui/TextLines.h"

#include "plat/text.h"

// Split at the position, word boundaries not looked at.
int SplitTextInTwoLines(std::wstring& out, const std::wstring& text, int position, int halve)
{
    out.clear();
    if (text.empty())
        return 0;
    if (halve)
        position /= 2;
    if (position < 0 || static_cast<std::size_t>(position) >= text.size()) {
        out = text;
        return 0;
    }
    out = text.substr(0, position) + L"\r\n" + text.substr(position);
    return 1;
}

// The three languages of wide characters.
int IsRegionKrCpCt(const std::wstring& language)
{
    return language == L"KR" || language == L"CP" || language == L"CT" ? 1 : 0;
}

// The build word compared without regard to ASCII case.
bool IsBuildWord(const std::wstring& name, const char* word)
{
    return plat::equalsNoCaseAscii(plat::toUtf8(name), word);
}
