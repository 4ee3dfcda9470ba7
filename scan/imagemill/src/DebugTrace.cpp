// The debug line writer, its prefix and the listings.
#include "DebugTrace.h"

#include "CTraceScope.h"
#include "plat/trace.h"

#include <mutex>
#include <sstream>

namespace imagemill {
namespace {

constexpr std::size_t kPrefixMax = 63;
constexpr std::size_t kLineMax = 511;

std::mutex& prefixLock()
{
    static std::mutex m;
    return m;
}

std::wstring& prefixText()
{
    static std::wstring p;
    return p;
}

// Sends one line behind the prefix, cut to what a line buffer holds.
void sendLine(const std::wstring& prefix, std::wstring_view line)
{
    std::wstring out = prefix;
    out.append(line);
    if (out.size() > kLineMax)
        out.resize(kLineMax);
    plat::trace(std::wstring_view(out));
}

} // namespace

// Keeps at most 63 characters of the prefix.
void SetTracePrefix(std::wstring_view prefix)
{
    std::lock_guard g(prefixLock());
    prefixText() = std::wstring(prefix.substr(0, kPrefixMax));
}

// The prefix as it is now.
std::wstring TracePrefix()
{
    std::lock_guard g(prefixLock());
    return prefixText();
}

// Nothing for a null text.
void WriteDebugLines(const wchar_t* text)
{
    if (text)
        WriteDebugLines(std::wstring_view(text));
}

// One debug string per line, each line with its line feed.
void WriteDebugLines(std::wstring_view text)
{
    const std::wstring prefix = TracePrefix();
    if (text.empty()) {
        sendLine(prefix, text);
        return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find(L'\n', start);
        std::size_t end = lf == std::wstring_view::npos ? text.size() : lf + 1;
        sendLine(prefix, text.substr(start, end - start));
        start = end;
    }
}

// Each line through an enabled scope without names.
void TraceListing(std::wstring_view text, bool numbered)
{
    CTraceScope scope(nullptr, nullptr, true);
    std::wistringstream in{std::wstring(text)};
    std::wstring line;
    int number = 0;
    while (std::getline(in, line)) {
        if (numbered)
            scope.Print(L"[#%04.4i]%ls\n", ++number, line.c_str());
        else
            scope.Print(L"%ls\n", line.c_str());
    }
}

} // namespace imagemill
