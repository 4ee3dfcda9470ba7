// Splitting the engine's output and classifying its lines.
#include "OutputLines.h"

#include "frame/CompletionReport.h"

#include <cwchar>

namespace OutputLines {

// The complete lines, each with the offset of its terminator.
std::vector<Line> split(std::wstring_view text)
{
    std::vector<Line> lines;
    std::size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(L"\r\n", at);
        if (at == std::wstring_view::npos)
            break;
        std::size_t end = text.find_first_of(L"\r\n", at);
        if (end == std::wstring_view::npos)
            break;
        lines.push_back({std::wstring(text.substr(at, end - at)), end});
        at = end;
    }
    return lines;
}

// The line's kind by the first candidate that fits.
Match classify(const std::wstring& line, const std::vector<std::wstring>& completions,
               const std::vector<std::wstring>& messages, const std::vector<std::wstring>& progress)
{
    if (line.starts_with(L'@'))
        return {Kind::marker, {}, false};
    for (const std::wstring& c : completions) {
        std::size_t at = line.find(c);
        if (at == std::wstring::npos)
            continue;
        std::wstring_view rest = std::wstring_view(line).substr(at + c.size());
        if (rest.starts_with(L':') && !scanframe::statusOf(rest))
            continue;
        return {Kind::completion, c, rest.starts_with(L':')};
    }
    for (const std::wstring& m : messages)
        if (line.starts_with(m))
            return {Kind::message, m, false};
    for (const std::wstring& p : progress)
        if (line.starts_with(p))
            return {Kind::progress, p, false};
    return {};
}

// The text after the first colon and its blanks.
bool messageText(const std::wstring& line, std::wstring& text)
{
    std::size_t colon = line.find(L':');
    if (colon == std::wstring::npos)
        return false;
    std::size_t start = line.find_first_not_of(L' ', colon + 1);
    if (start == std::wstring::npos)
        return false;
    text = line.substr(start);
    return true;
}

// "Acquire:%n" or "GetImage:%n": n as atoi reads it.
bool previewNumber(const std::wstring& line, int& number)
{
    std::size_t mark = line.find(L":%");
    if (mark == std::wstring::npos)
        return false;
    std::wstring_view name = std::wstring_view(line).substr(0, mark);
    if (name != L"Acquire" && name != L"GetImage")
        return false;
    number = static_cast<int>(std::wcstol(line.c_str() + mark + 2, nullptr, 10));
    return true;
}

} // namespace OutputLines
