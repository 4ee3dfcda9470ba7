#include "plat/trace.h"

#include "plat/text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace plat {

struct TraceCapture::State {
    mutable std::mutex lock;
    std::vector<std::string> lines;
};

namespace {

std::mutex g_captureLock;
std::vector<TraceCapture::State*> g_captures;
std::atomic<int> g_captureCount{0};

// Writes all of `data` to `fd`, retrying on interruption.
void writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

constexpr char kSwitch[] = "QVR_TRACE=";
constexpr std::size_t kSwitchLength = sizeof kSwitch - 1;

// This thread's last look at the environment for the switch, kept with what shows a change: the
// array and one slot of it. setenv and putenv add a variable at the end, unsetenv moves the later
// entries down, an overwrite puts a new entry in the variable's slot, clearenv or a new array
// changes `environ`; each changes the array or the slot looked at.
struct SwitchLook {
    char** env = nullptr;
    bool found = false;
    std::size_t slot = 0;        // found: the entry's index; else the number of entries
    const char* entry = nullptr; // found: env[slot]; else the last entry, if any
};
thread_local SwitchLook t_look;

// Whether the entry is the switch's "QVR_TRACE=..." (compared in place: most entries differ at once).
bool isSwitch(const char* entry)
{
    for (std::size_t i = 0; i < kSwitchLength; ++i)
        if (entry[i] != kSwitch[i])
            return false;
    return true;
}

// Whether the environment is as this thread's last look found it.
bool unchanged(char** env, const SwitchLook& look)
{
    if (!env || env != look.env)
        return false;
    if (look.found)
        return env[look.slot] == look.entry && isSwitch(look.entry);
    if (env[look.slot] != nullptr)
        return false;
    return look.slot == 0 || (env[look.slot - 1] == look.entry && !isSwitch(look.entry));
}

// The value of QVR_TRACE as getenv gives it (the first entry of the name), the environment read
// again only when it changed since this thread's last look.
const char* switchValue()
{
    char** env = environ;
    SwitchLook& look = t_look;
    if (!unchanged(env, look)) {
        look = SwitchLook{env};
        if (!env)
            return nullptr;
        std::size_t i = 0;
        while (env[i] && !isSwitch(env[i]))
            ++i;
        look.found = env[i] != nullptr;
        look.slot = i;
        look.entry = look.found ? env[i] : i > 0 ? env[i - 1] : nullptr;
    }
    return look.found ? look.entry + kSwitchLength : nullptr;
}

// Sends one finished line to the sink QVR_TRACE names, if any.
void writeToSink(const std::string& line)
{
    const char* where = switchValue();
    if (!where || !*where)
        return;
    std::string text;
    text.reserve(line.size() + 16);
    text.append("[").append(std::to_string(getpid())).append("] ").append(line).append("\n");
    if (std::strcmp(where, "stderr") == 0) {
        writeAll(STDERR_FILENO, text);
    } else if (std::strncmp(where, "file:", 5) == 0 && where[5]) {
        const int fd = ::open(where + 5, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        writeAll(fd, text); // one write per line: O_APPEND keeps lines of several processes whole
        ::close(fd);
    }
}

// Whether a trace line has anywhere to go.
bool anyoneListening()
{
    if (g_captureCount.load(std::memory_order_acquire) > 0)
        return true;
    const char* where = switchValue();
    return where && *where;
}

// Hands one line (valid UTF-8, line breaks at its end removed here) to the captures and the sink.
void deliver(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    {
        std::lock_guard<std::mutex> l(g_captureLock);
        for (TraceCapture::State* s : g_captures) {
            std::lock_guard<std::mutex> sl(s->lock);
            s->lines.push_back(line);
        }
    }
    writeToSink(line);
}

// Formats a printf-style message; on a formatting error the format itself is returned.
std::string formatNarrow(const char* fmt, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return fmt;
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Formats a wprintf-style message; on a formatting error the format itself is returned.
std::wstring formatWide(const wchar_t* fmt, va_list args)
{
    // vswprintf reports a short buffer and a bad argument alike, so grow up to a bound.
    for (std::size_t size = 512; size <= (std::size_t(1) << 24); size *= 4) {
        std::wstring out(size, L'\0');
        va_list copy;
        va_copy(copy, args);
        const int n = std::vswprintf(out.data(), out.size(), fmt, copy);
        va_end(copy);
        if (n >= 0) {
            out.resize(static_cast<std::size_t>(n));
            return out;
        }
    }
    return fmt;
}

} // namespace

bool tracing()
{
    return anyoneListening();
}

void trace(std::wstring_view text)
{
    if (!anyoneListening())
        return;
    deliver(toUtf8(text));
}

void trace(std::string_view utf8)
{
    if (!anyoneListening())
        return;
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
    deliver(ascii ? std::string(utf8) : toUtf8(fromUtf8(utf8)));
}

void tracef(const char* fmt, ...)
{
    if (!fmt || !anyoneListening())
        return;
    va_list args;
    va_start(args, fmt);
    const std::string text = formatNarrow(fmt, args);
    va_end(args);
    trace(std::string_view(text));
}

void tracefW(const wchar_t* fmt, ...)
{
    if (!fmt || !anyoneListening())
        return;
    va_list args;
    va_start(args, fmt);
    const std::wstring text = formatWide(fmt, args);
    va_end(args);
    trace(std::wstring_view(text));
}

TraceCapture::TraceCapture() : state_(std::make_unique<State>())
{
    std::lock_guard<std::mutex> l(g_captureLock);
    g_captures.push_back(state_.get());
    g_captureCount.fetch_add(1, std::memory_order_release);
}

TraceCapture::~TraceCapture()
{
    std::lock_guard<std::mutex> l(g_captureLock);
    g_captures.erase(std::find(g_captures.begin(), g_captures.end(), state_.get()));
    g_captureCount.fetch_sub(1, std::memory_order_release);
}

std::vector<std::string> TraceCapture::lines() const
{
    std::lock_guard<std::mutex> l(state_->lock);
    return state_->lines;
}

bool TraceCapture::contains(std::string_view needle) const
{
    std::lock_guard<std::mutex> l(state_->lock);
    return std::any_of(state_->lines.begin(), state_->lines.end(),
                       [&](const std::string& line) { return line.find(needle) != std::string::npos; });
}

void TraceCapture::clear()
{
    std::lock_guard<std::mutex> l(state_->lock);
    state_->lines.clear();
}

} // namespace plat
