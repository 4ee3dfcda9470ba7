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
