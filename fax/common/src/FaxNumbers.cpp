// Fax number checks and the double-null number list.
#include "faxcommon/FaxNumbers.h"

#include <string_view>

namespace {

constexpr std::wstring_view kDialable = L"0123456789*#+-";

// One of "0123456789*#+-".
bool IsDialable(wchar_t c)
{
    return kDialable.find(c) != std::wstring_view::npos;
}

} // namespace

// At most 50 characters, 3 to 45 of them dialable, blanks and parentheses allowed unless digitsOnly.
bool IsValidFaxNumber(const wchar_t* number, bool digitsOnly)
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
        else if (digitsOnly || (c != L' ' && c != L'(' && c != L')'))
            return false;
    }
    return dialable >= 3 && dialable <= 45;
}

// Each zero-terminated number until the first empty one.
std::vector<std::wstring> ParseNumberList(const wchar_t* list)
{
    std::vector<std::wstring> out;
    if (!list)
        return out;
    while (*list) {
        std::wstring number(list);
        list += number.size() + 1;
        out.push_back(std::move(number));
    }
    return out;
}

// The numbers that fit with their zeros and the list's two closing zeros, then those two zeros.
void WriteNumberList(const std::vector<std::wstring>& numbers, wchar_t* buffer, std::size_t capacity)
{
    if (!buffer || capacity < 2)
        return;
    std::size_t at = 0;
    for (const std::wstring& n : numbers) {
        if (n.empty() || at + n.size() + 1 + 2 > capacity)
            break;
        n.copy(buffer + at, n.size());
        at += n.size();
        buffer[at++] = 0;
    }
    buffer[at] = 0;
    buffer[at + 1] = 0;
}
