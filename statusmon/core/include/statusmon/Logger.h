// The status monitor's one diagnostic channel: a process-wide logger that writes to the trace sink
// (the debugger output) only when the per-user switch "BriselDebugMode" turns it on.
//
// Formats are C's wide printf formats (a wide string argument is "%ls").
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class Logger {
public:
    // The single logger, made at the first call with the title "*** BRISEL ***".
    static Logger* Instance();

    // Reads the switch, keeps the title (at most 1023 characters) and marks the start.
    explicit Logger(const wchar_t* title);
    // Marks the end.
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // One line: the title, ": ", the message and a line end. True, also when logging is off.
    virtual bool WriteDebugLine(const wchar_t* format, ...);
    // The message as it is. True, also when logging is off.
    virtual bool WriteDebugText(const wchar_t* format, ...);
    // The user log: no log file is opened, so it returns at once without formatting (unless a
    // test captures its lines).
    void WriteUserLog(const wchar_t* format, ...);
    // Tests receive each user-log line, formatted; an empty function ends the capture.
    static void CaptureUserLogForTests(std::function<void(const std::wstring&)> sink);

    // Whether the switch turned logging on.
    bool LoggingOn() const { return !m_bLoggingOff; }

    static constexpr std::size_t kTitleLength = 1024;
    static constexpr std::size_t kLineLength = 1024;

private:
    static bool ReadSwitch();

    void* m_hLogFile = nullptr;
    bool m_bOwnsHandle = false;
    wchar_t m_szTitle[kTitleLength] = {};
    bool m_bShowTime = false;
    bool m_bShowTitle = true;
    bool m_bShowThreadId = false;
    bool m_bLoggingOff = true;
};
