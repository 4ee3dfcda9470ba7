// The loggers of the TWAIN modules: one formatted line with a prefix (Log), or text as it is (LogRaw).
#pragma once

class AbstractLogger {
public:
    // One printf-style line with the logger's prefix and a line end.
    virtual void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // The formatted text unchanged: no prefix, no line end added.
    virtual void LogRaw(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual ~AbstractLogger() = default;
};
