// The scan-to-PC program's logging: lines through the common logger at the trace, info and error
// levels with the source file and line, and the method trace scope ("ENTER: " / "EXIT:  ").
#pragma once

#include <orvellog/orvellog.h>

#include <log4cplus/tracelogger.h>

namespace s2pclog {

constexpr int kTrace = 0;
constexpr int kInfo = 20000;
constexpr int kError = 40000;

// Formats printf-style (UTF-8, the program's ANSI code page) and logs it when the level is on.
void Log(int level, const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// As Log, and the same text also goes to the debugger output.
void LogAndDebug(int level, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace s2pclog

#define S2PC_LOG(level, ...) ::s2pclog::Log(level, __FILE__, __LINE__, __VA_ARGS__)
#define S2PC_TRACE(...) ::s2pclog::Log(::s2pclog::kTrace, __FILE__, __LINE__, __VA_ARGS__)
#define S2PC_ERROR(...) ::s2pclog::Log(::s2pclog::kError, __FILE__, __LINE__, __VA_ARGS__)
#define S2PC_TRACE_DEBUG(...) ::s2pclog::LogAndDebug(::s2pclog::kTrace, __FILE__, __LINE__, __VA_ARGS__)
// Opens the method trace scope of the enclosing function with its full signature.
#define S2PC_METHOD_TRACE()                                                                                  \
    ::log4cplus::TraceLogger s2pcMethodTrace_(CommonLogger(), __PRETTY_FUNCTION__, __FILE__, __LINE__)
