// Log lines of the scan-to-PC program.
#include "TavS2PCLog.h"

#include <plat/trace.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace s2pclog {
namespace {

// Formats a printf-style text.
std::string vformat(const char* fmt, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    char buf[1024];
    int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

// Formats printf-style (UTF-8, the program's ANSI code page) and logs it when the level is on.
void Log(int level, const char* file, int line, const char* fmt, ...)
{
    log4cplus::Logger logger = CommonLogger();
    if (!logger.isEnabledFor(level))
        return;
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    logger.forcedLog(level, text, file, line);
}

// As Log, and the same text also goes to the debugger output.
void LogAndDebug(int level, const char* file, int line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    plat::trace(text);
    log4cplus::Logger logger = CommonLogger();
    if (logger.isEnabledFor(level))
        logger.forcedLog(level, text, file, line);
}

} // namespace s2pclog
