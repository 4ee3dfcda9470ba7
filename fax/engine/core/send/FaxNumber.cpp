// Fax number checks and filtering.
#include "FaxNumber.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::wstring_view kDialable = L"0123456789*#+-";

// One of "0123456789*#+-".
bool IsDialable(wchar_t c)
{
    return kDialable.find(c) != std::wstring_view::npos;
}

} // namespace

// At most 50 characters, 3 to 45 of them dialable, blanks and parentheses allowed unless strict.
bool IsValidFaxNumber(const wchar_t* number, bool strict)
{
    if (!number)
        return false;
    int dialable = 0;
    for (std::size_t i = 0; number[i] != 0; ++i) {
        if (i == 50)
            return false;
        const wchar_t c = number[i];
        if (IsDialable(c))
            ++dialable;
        else if (strict || (c != L' ' && c != L'(' && c != L')'))
            return false;
    }
    return dialable >= 3 && dialable <= 45;
}

// Drops everything but dialable characters and commas.
void FilterFaxNumber(std::wstring& number)
{
    std::wstring kept;
    for (wchar_t c : number) {
        if (kept.size() == 750)
            break;
        if (IsDialable(c) || c == L',')
            kept.push_back(c);
    }
    number = std::move(kept);
}
