// A named logger: its switches come from Debug.ini ("Modules" gives the level by the logger's name,
// "Format" the prefix parts), except the console logger "ODS", which always writes to the
// debugger output with its name and thread id.
#pragma once

#include "Services/AbstractLogger.h"
#include "Services/PrintingPolicyDebugConsole.h"
#include "Services/PrintingPolicyFile.h"

#include <cstdarg>
#include <string>

template <class PrintingPolicy> class Logger final : public AbstractLogger {
public:
    // Longest line, prefix and line end included; longest name.
    static constexpr std::size_t kLineSize = 1024;
    static constexpr std::size_t kNameSize = 128;

    explicit Logger(const char* name);
    void Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void LogRaw(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    bool toFile() const { return m_toFile; }
    bool toDebugger() const { return m_toDebugger; }

private:
    // Reads the logger's level and the Format keys, telling the debugger output what it found.
    void ReadLoggerSettings(const char* name);
    // The prefix the Format switches ask for.
    std::string prefix() const;
    // Sends a finished line to the outputs that are on.
    void output(const std::string& line);

    char m_name[kNameSize] = {};
    bool m_toFile = false;
    bool m_toDebugger = false;
    bool m_showTime = false;
    bool m_showModule = false;
    bool m_showThread = false;
    PrintingPolicy m_policy;
};

// The module's own console logger for the services' reports.
AbstractLogger& odsLogger();
