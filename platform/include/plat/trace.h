// The trace sink that stands in for debugger output.
//
// Silent by default. The environment variable QVR_TRACE, read at each call, switches it on:
//   QVR_TRACE=stderr       each line goes to standard error
//   QVR_TRACE=file:/path   each line is appended to /path
// Each call is one line; trailing line breaks of the message are dropped. Lines are written as
// "[pid] text" so several processes can share one file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Whether a trace line goes anywhere (a capture or the sink), so a caller may skip formatting one.
bool tracing();
// Traces wide text.
void trace(std::wstring_view text);
// Traces UTF-8 text.
void trace(std::string_view utf8);
// Disambiguates string literals and C strings (UTF-8).
inline void trace(const char* utf8)
{
    trace(std::string_view(utf8 ? utf8 : ""));
}
inline void trace(const wchar_t* text)
{
    trace(std::wstring_view(text ? text : L""));
}
// Traces printf-style formatted text (UTF-8).
void tracef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Traces wprintf-style formatted wide text.
void tracefW(const wchar_t* fmt, ...);

// Captures every trace line of the process while it lives (from any thread), whether or not the
// sink is switched on. Captures may be nested; each sees every line traced during its life.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The lines captured so far, in UTF-8, without the "[pid]" prefix.
    std::vector<std::string> lines() const;
    // Whether any captured line contains `needle` (UTF-8).
    bool contains(std::string_view needle) const;
    // Forgets the lines captured so far.
    void clear();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace plat
