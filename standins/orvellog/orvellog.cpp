// A stand-in for the maker's log wrapper: one log4cplus logger named "CommonLogger".
#include "orvellog/orvellog.h"

#include <log4cplus/appender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_lock;
bool g_setUp = false;
int g_captures = 0;
log4cplus::LogLevel g_level = log4cplus::OFF_LOG_LEVEL;

// The logger itself, created with log4cplus on first use.
log4cplus::Logger loggerLocked()
{
    if (!g_setUp) {
        log4cplus::initialize();
        log4cplus::Logger l = log4cplus::Logger::getInstance("CommonLogger");
        l.setAdditivity(false);
        l.setLogLevel(log4cplus::OFF_LOG_LEVEL);
        g_setUp = true;
    }
    return log4cplus::Logger::getInstance("CommonLogger");
}

// Applies the level in force: trace while a capture lives, else the program's own.
void applyLevelLocked()
{
    loggerLocked().setLogLevel(g_captures > 0 ? log4cplus::TRACE_LOG_LEVEL : g_level);
}

} // namespace

// Sets the common logger up, or changes its level.
int initializeCommonLogger(const char* name, const char* brand, int enable, int level)
{
    std::lock_guard<std::mutex> lock(g_lock);
    log4cplus::Logger l = loggerLocked();
    const char* file = std::getenv("QVR_ORVELLOG_FILE");
    if (file && *file && !l.getAppender("file")) {
        log4cplus::SharedAppenderPtr app(new log4cplus::FileAppender(file, std::ios_base::app));
        app->setName("file");
        std::string pattern = "%D{%Y-%m-%d %H:%M:%S.%q} %-5p ";
        pattern += std::string(brand ? brand : "") + " " + (name ? name : "") + " [%b:%L] %m%n";
        app->setLayout(std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout(pattern)));
        l.addAppender(app);
    }
    // Without a file there is nowhere to write: stay off so no line is even formatted.
    g_level = (enable && l.getAppender("file")) ? static_cast<log4cplus::LogLevel>(std::max(level, 0))
                                                : log4cplus::OFF_LOG_LEVEL;
    applyLevelLocked();
    return 0;
}

// Flushes and closes the common logger's file; later lines are dropped until the next set-up.
void ShutdownCommonLogger()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_setUp)
        return;
    log4cplus::Logger l = loggerLocked();
    if (log4cplus::SharedAppenderPtr app = l.getAppender("file")) {
        app->close();
        l.removeAppender(app);
    }
    g_level = log4cplus::OFF_LOG_LEVEL;
    applyLevelLocked();
}

// The common logger (set up off on first use when the program has not set it up).
log4cplus::Logger CommonLogger()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return loggerLocked();
}

namespace orvellog {

struct LogCapture::State {
    mutable std::mutex lock;
    std::vector<std::string> lines;
};

namespace {

// An appender that keeps each message in a capture's list.
class CaptureAppender : public log4cplus::Appender {
public:
    explicit CaptureAppender(std::shared_ptr<LogCapture::State> state) : state_(std::move(state)) {}
    ~CaptureAppender() override { destructorImpl(); }
    // Nothing to release.
    void close() override {}

protected:
    // Keeps the event's message.
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> lock(state_->lock);
        state_->lines.push_back(event.getMessage());
    }

private:
    std::shared_ptr<LogCapture::State> state_;
};

} // namespace

// Makes the object.
LogCapture::LogCapture() : state_(std::make_shared<State>())
{
    std::lock_guard<std::mutex> lock(g_lock);
    log4cplus::SharedAppenderPtr app(new CaptureAppender(state_));
    app->setName("capture" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    loggerLocked().addAppender(app);
    ++g_captures;
    applyLevelLocked();
}

// Releases the object.
LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> lock(g_lock);
    loggerLocked().removeAppender("capture" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    --g_captures;
    applyLevelLocked();
}

// The messages so far, without layout.
std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->lines;
}

// How many messages contain `needle`.
int LogCapture::count(const std::string& needle) const
{
    std::lock_guard<std::mutex> lock(state_->lock);
    return static_cast<int>(std::count_if(state_->lines.begin(), state_->lines.end(),
                                          [&](const std::string& l) { return l.find(needle) != l.npos; }));
}

// Forgets the messages so far.
void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->lines.clear();
}

} // namespace orvellog
