// ENTER and LEAVE texts and the printed lines of a traced call, and the debug line writer.
#include "common/TraceScope.h"

#include "plat/trace.h"

#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>
#include <wchar.h>

namespace {

constexpr std::size_t kPrintMax = 32767;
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

int threadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

} // namespace

// Stores the fields and writes the ENTER text.
TraceScope::TraceScope(const char* narrowName, const wchar_t* wideName, bool enabled, const HRESULT* hr,
                       const void* object)
    : m_szName(narrowName), m_wszName(wideName), m_phr(hr), m_bEnabled(enabled), m_pObject(object)
{
    if (!m_bEnabled || (!m_szName && !m_wszName))
        return;
    wchar_t self[64];
    objectText(self, 64);
    if (m_szName)
        Print(L"\nENTER %hs() PID=%i TID=%i%ls\n", m_szName, static_cast<int>(::getpid()), threadId(), self);
    else
        Print(L"\nENTER %ls() PID=%i TID=%i%ls\n", m_wszName, static_cast<int>(::getpid()), threadId(), self);
}

// Writes the LEAVE text with the HRESULT as it is now.
TraceScope::~TraceScope()
{
    if (!m_bEnabled || (!m_szName && !m_wszName))
        return;
    wchar_t self[64];
    objectText(self, 64);
    wchar_t result[32] = L"";
    if (m_phr)
        std::swprintf(result, 32, L" hr=%.8Xh", static_cast<unsigned>(*m_phr));
    if (m_szName)
        Print(L"LEAVE %hs() PID=%i TID=%i%ls%ls\n\n", m_szName, static_cast<int>(::getpid()), threadId(),
              self, result);
    else
        Print(L"LEAVE %ls() PID=%i TID=%i%ls%ls\n\n", m_wszName, static_cast<int>(::getpid()), threadId(),
              self, result);
}

// The object named as a pointer followed by "h".
void TraceScope::objectText(wchar_t* out, unsigned size) const
{
    out[0] = 0;
    if (m_pObject)
        std::swprintf(out, size, L" this=%ph", m_pObject);
}

// Formats into a bounded text and writes it line by line.
void TraceScope::Print(const wchar_t* format, ...)
{
    if (!m_bEnabled || !format)
        return;
    std::vector<wchar_t> text(kPrintMax + 1, L'\0');
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(text.data(), text.size(), format, args);
    va_end(args);
    // A text too long for the buffer keeps what was written of it.
    std::size_t length = n >= 0 ? static_cast<std::size_t>(n) : ::wcsnlen(text.data(), kPrintMax);
    WriteDebugLines(std::wstring_view(text.data(), length));
}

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
