// ENTER and LEAVE texts and the printed lines of a traced call.
#include "CTraceScope.h"

#include "DebugTrace.h"

#include <cstdarg>
#include <cwchar>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>
#include <wchar.h>

namespace imagemill {
namespace {

constexpr std::size_t kPrintMax = 32767;

int threadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

} // namespace

// Stores the fields and writes the ENTER text.
CTraceScope::CTraceScope(const char* narrowName, const wchar_t* wideName, bool enabled, const HRESULT* hr,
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
CTraceScope::~CTraceScope()
{
    if (!m_bEnabled || (!m_szName && !m_wszName))
        return;
    wchar_t self[64];
    objectText(self, 64);
    wchar_t result[32] = L"";
    if (m_phr)
        std::swprintf(result, 32, L" hr=%08.8Xh", static_cast<unsigned>(*m_phr));
    if (m_szName)
        Print(L"LEAVE %hs() PID=%i TID=%i%ls%ls\n\n", m_szName, static_cast<int>(::getpid()), threadId(),
              self, result);
    else
        Print(L"LEAVE %ls() PID=%i TID=%i%ls%ls\n\n", m_wszName, static_cast<int>(::getpid()), threadId(),
              self, result);
}

// The object named as a pointer followed by "h".
void CTraceScope::objectText(wchar_t* out, unsigned size) const
{
    out[0] = 0;
    if (m_pObject)
        std::swprintf(out, size, L" this=%ph", m_pObject);
}

// Formats into a bounded text and writes it line by line.
void CTraceScope::Print(const wchar_t* format, ...)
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

} // namespace imagemill
