// The named loggers: settings from Debug.ini, the line prefix, and output to the debugger and Log.txt.
#include "Services/Logger.h"

#include "Services/PreferencesStorage.h"
#include "Services/ShellFolderHelpers.h"
#include "plat/clock.h"
#include "plat/thread.h"
#include "plat/trace.h"

#include <cstdio>
#include <cstring>

namespace {

// The printf-style text, at most kLineSize - 1 characters.
template <std::size_t N> std::string formatText(const char* format, va_list args)
{
    char text[N];
    if (!format || std::vsnprintf(text, sizeof text, format, args) < 0)
        return {};
    return text;
}

// Every "\n" of the text as "\r\n".
std::string withFileLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

// The console logger is always on with its name and thread id; a file logger reads its settings.
template <class PrintingPolicy> Logger<PrintingPolicy>::Logger(const char* name)
{
    std::snprintf(m_name, sizeof m_name, "%s", name ? name : "");
    if constexpr (PrintingPolicy::kFileLineEnds) {
        ReadLoggerSettings(m_name);
    } else {
        m_toDebugger = true;
        m_showModule = true;
        m_showThread = true;
    }
}

// Reads "Modules"/<name> (0 silent, 1 debugger, 2 debugger and file) and the three Format keys.
template <class PrintingPolicy> void Logger<PrintingPolicy>::ReadLoggerSettings(const char* name)
{
    const std::string ini = DebugIniPath();
    PreferencesStorage prefs(ini);
    int level = 0;
    prefs.ReadInt("Modules", name, &level);
    const char* what = level == 2 ? " logs to file" : level == 1 ? " logs to debug console" : " does not log";
    plat::trace(std::string("Module ") + name + what + ". For settings see: " + ini + "\n");
    m_toFile = level == 2;
    m_toDebugger = level != 0;
    auto flag = [&prefs](const char* key) {
        int v = 0;
        return prefs.ReadInt("Format", key, &v) && v != 0;
    };
    m_showTime = flag("ShowTime");
    m_showModule = flag("ShowModule");
    m_showThread = flag("ShowThread");
}

// "[time]", the name and "{thread}" as switched, each after a space, then ": ".
template <class PrintingPolicy> std::string Logger<PrintingPolicy>::prefix() const
{
    std::string p;
    if (m_showTime) {
        const plat::LocalTime t = plat::localNow();
        char time[32];
        std::snprintf(time, sizeof time, "[%02d:%02d:%02d]", t.hour, t.minute, t.second);
        p = time;
    }
    if (m_showModule) {
        if (!p.empty())
            p += ' ';
        p += m_name;
    }
    if (m_showThread) {
        if (!p.empty())
            p += ' ';
        char id[32];
        std::snprintf(id, sizeof id, "{%lX}: ", static_cast<unsigned long>(plat::currentThreadId()));
        p += id;
    } else if (!p.empty()) {
        p += ": ";
    }
    return p;
}

// One line with the prefix and the line end, cut to fit the line buffer.
template <class PrintingPolicy> void Logger<PrintingPolicy>::Log(const char* format, ...)
{
    if (!m_toFile && !m_toDebugger)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = formatText<kLineSize>(format, args);
    va_end(args);
    const std::string end = PrintingPolicy::kLineEnd;
    const std::size_t room = kLineSize - 1 - end.size();
    std::string line = prefix();
    if (line.size() > room)
        line.resize(room);
    line.append(message, 0, room - line.size());
    output(line + end);
}

// The formatted text alone; the file logger widens its line ends.
template <class PrintingPolicy> void Logger<PrintingPolicy>::LogRaw(const char* format, ...)
{
    if (!m_toFile && !m_toDebugger)
        return;
    va_list args;
    va_start(args, format);
    std::string text = formatText<kLineSize>(format, args);
    va_end(args);
    if constexpr (PrintingPolicy::kFileLineEnds)
        text = withFileLineEnds(text);
    if (text.size() > kLineSize - 1)
        text.resize(kLineSize - 1);
    output(text);
}

// The debugger output when switched on, and the policy's own output when "to file" is.
template <class PrintingPolicy> void Logger<PrintingPolicy>::output(const std::string& line)
{
    if (m_toDebugger)
        plat::trace(std::string_view(line));
    if (m_toFile)
        m_policy.Print(line.c_str());
}

template class Logger<PrintingPolicyDebugConsole>;
template class Logger<PrintingPolicyFile>;

// The module's "ODS" logger, made on first use.
AbstractLogger& odsLogger()
{
    static Logger<PrintingPolicyDebugConsole> logger("ODS");
    return logger;
}
