#include "plat/com_localserver.h"

#include "plat/clock.h"
#include "plat/text.h"

#include <algorithm>
#include <system_error>

namespace plat::com {

// The switch the command line asks for.
ServerSwitch parseServerSwitch(std::wstring_view line)
{
    static const struct {
        const wchar_t* name;
        ServerSwitch value;
    } kSwitches[] = {{L"UnregServerPerUser", ServerSwitch::UnregServerPerUser},
                     {L"RegServerPerUser", ServerSwitch::RegServerPerUser},
                     {L"UnregServer", ServerSwitch::UnregServer},
                     {L"RegServer", ServerSwitch::RegServer}};
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != L'-' && line[i] != L'/')
            continue;
        std::size_t end = i + 1;
        while (end < line.size() && line[end] != L' ' && line[end] != L'\t')
            ++end;
        const std::wstring_view token = line.substr(i + 1, end - i - 1);
        for (const auto& s : kSwitches)
            if (plat::equalsNoCaseAscii(token, s.name))
                return s.value;
    }
    return ServerSwitch::None;
}

// The low byte, never 0 for a failure.
int exitCodeOf(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return static_cast<int>(hr & 0xFF);
    return (hr & 0xFF) != 0 ? static_cast<int>(hr & 0xFF) : 255;
}

// Keeps what ends the run.
LocalServerModule::LocalServerModule(std::function<void()> quit) : quit_(std::move(quit)) {}

// Releases the object.
LocalServerModule::~LocalServerModule()
{
    StopMonitor();
}

// Adds one lock.
void LocalServerModule::Lock()
{
    ++locks_;
}

// Gives one lock back; the last one signals the monitor.
void LocalServerModule::Unlock()
{
    if (--locks_ == 0) {
        std::lock_guard<std::mutex> l(lock_);
        activity_ = true;
        signalled_ = true;
        cv_.notify_all();
    }
}

// Signals the shutdown event, as the last unlock does.
void LocalServerModule::Signal()
{
    std::lock_guard<std::mutex> l(lock_);
    signalled_ = true;
    cv_.notify_all();
}

// Starts the monitor; false when its thread cannot be made.
bool LocalServerModule::StartMonitor()
{
    try {
        monitor_ = std::thread([this] { Monitor(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Stops and joins the monitor.
void LocalServerModule::StopMonitor()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        stop_ = true;
        cv_.notify_all();
    }
    if (monitor_.joinable())
        monitor_.join();
}

// Waits for the shutdown event at most `ms` on the process's clock; true when it came.
bool LocalServerModule::WaitEvent(std::uint64_t ms)
{
    const std::uint64_t deadline = plat::tickMs() + ms;
    for (;;) {
        {
            std::lock_guard<std::mutex> l(lock_);
            if (stop_)
                return false;
            if (signalled_) {
                signalled_ = false;
                return true;
            }
        }
        const std::uint64_t now = plat::tickMs();
        if (now >= deadline)
            return false;
        plat::sleepMs(std::min<std::uint64_t>(50, deadline - now));
    }
}

// Ends the run once no object is left the time-out after the last one went.
void LocalServerModule::Monitor()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> l(lock_);
            cv_.wait(l, [this] { return signalled_ || stop_; });
            if (stop_)
                return;
            signalled_ = false;
        }
        // Wait again and again while the event keeps arriving within the time-out.
        for (;;) {
            {
                std::lock_guard<std::mutex> l(lock_);
                activity_ = false;
            }
            if (!WaitEvent(kTimeOutMs))
                break;
        }
        bool quiet;
        {
            std::lock_guard<std::mutex> l(lock_);
            if (stop_)
                return;
            quiet = !activity_ && locks_.load() == 0;
        }
        if (quiet) {
            quit_();
            return;
        }
    }
}

} // namespace plat::com
