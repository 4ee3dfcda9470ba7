// A scope timer: holds the start tick while open and the elapsed milliseconds after.
#pragma once

#include <cstdint>
#include <string>

class PerfTrace {
public:
    PerfTrace(const char* file, std::int32_t line);
    ~PerfTrace();
    PerfTrace(const PerfTrace&) = delete;
    PerfTrace& operator=(const PerfTrace&) = delete;

    std::int32_t Line() const { return line_; }
    const std::wstring& File() const { return file_; }
    std::uint32_t TickCount() const { return tickCount_; }

private:
    std::int32_t line_;
    std::wstring file_;
    std::uint32_t tickCount_;
};
