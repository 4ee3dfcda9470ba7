// The framework logger: one entry per module tag, set up once per process from the preferences file
// beside the library that holds the framework (<module>.ini); lines go to the debugger output
// (plat::trace), to the one shared log file (<module>.log, UTF-16LE), or both. Without the
// preferences file nothing is logged.
#pragma once

#include "core/SString.h"

#include <filesystem>

namespace VeltorFramework::Logger {

// Mode bits of the "Modules" section.
enum LogMode : int {
    LogToDebugger = 1,
    LogToFile = 2,
    LogBeep = 4,
};

// One module's logging entry; lives until the process ends.
class SLogModule {
public:
    SLogModule() = default;
    SLogModule(const SLogModule&) = delete;
    SLogModule& operator=(const SLogModule&) = delete;
    ~SLogModule();

    // Formats (VFStringRoutines::Sprintf) and writes one line; does nothing when the module writes
    // nowhere.
    void print(const wchar_t* format, ...);
    // Whether a line would go anywhere.
    bool active() const;

    const SWString& moduleName() const { return moduleName_; }
    const SWString& logFilePath() const { return logFilePath_; }
    int mode() const { return mode_; }
    bool showTime() const { return showTime_; }
    bool showModule() const { return showModule_; }
    bool showThread() const { return showThread_; }

private:
    friend SLogModule& getLogModule(const wchar_t* tag);

    SWString logFilePath_;
    SWString moduleName_;
    int mode_ = 0;
    bool showTime_ = false;
    bool showModule_ = false;
    bool showThread_ = false;
    bool toDebugger_ = false;
    bool toFile_ = false;
    bool holdsFile_ = false;
};

// The entry of `tag` (compared case-sensitively), made on first use. Thread-safe.
SLogModule& getLogModule(const wchar_t* tag);

// Tests: the module path the preferences and log file are named after, in place of the library's
// own; forgets every entry and the log file (references to entries die), so the next use reads
// the preferences afresh. An empty path goes back to the library's.
void setModulePathForTesting(const std::filesystem::path& path);

} // namespace VeltorFramework::Logger
