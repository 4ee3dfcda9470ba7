// The log wrapper: one common logger over log4cplus for a program and its libraries.
//
// Lines go to the file named by QVR_ORVELLOG_FILE (appended); without it the logger is off and
// nothing is formatted. A LogCapture turns the logger on and keeps every line while it lives.
#pragma once

#include <log4cplus/logger.h>

#include <memory>
#include <string>
#include <vector>

// Sets the common logger up for the program `name` of the brand `brand`; `enable` 0 turns it off,
// otherwise its level becomes `level` (log4cplus levels: 0 trace, 20000 info, 40000 error).
// Calling it again changes the level. Returns 0.
int initializeCommonLogger(const char* name, const char* brand, int enable, int level);
// Flushes and closes the common logger's file; later lines are dropped until the next set-up.
void ShutdownCommonLogger();
// The common logger (set up off on first use when the program has not set it up).
log4cplus::Logger CommonLogger();

namespace orvellog {

// Keeps the messages logged through the common logger while it lives, at every level.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages so far, without layout.
    std::vector<std::string> lines() const;
    // How many messages contain `needle`.
    int count(const std::string& needle) const;
    // Whether any message contains `needle`.
    bool contains(const std::string& needle) const { return count(needle) > 0; }
    void clear();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace orvellog
