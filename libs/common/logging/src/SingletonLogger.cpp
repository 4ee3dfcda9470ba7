#include "common/SingletonLogger.h"

#include "Config/IConfigMgr.h"
#include "LoggerSystem.h"
#include "SettingsFileCheck.h"
#include "common/CriticalSectionLock.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <cwchar>

std::atomic<ILogger*> g_pLogger{nullptr};

namespace {
std::atomic<int> g_loggerHolds{0};
} // namespace

// Takes the hold first, then reads the pointer: a destroy that cleared it before is not waited for,
// one that clears it after waits for this hold.
LoggerUse::LoggerUse()
{
    g_loggerHolds.fetch_add(1, std::memory_order_seq_cst);
    logger_ = g_pLogger.load(std::memory_order_seq_cst);
}

// Ends the hold; the last one lets a waiting destroy go on.
LoggerUse::~LoggerUse()
{
    if (g_loggerHolds.fetch_sub(1, std::memory_order_seq_cst) == 1)
        g_loggerHolds.notify_all();
}

// Waits until no hold is held.
void LoggerUse::WaitForHolders()
{
    for (int n = g_loggerHolds.load(std::memory_order_seq_cst); n != 0;
         n = g_loggerHolds.load(std::memory_order_seq_cst))
        g_loggerHolds.wait(n, std::memory_order_seq_cst);
}

namespace {
constexpr int kApiLevel = 3;
constexpr LONG kServerRefreshMs = 10000;
constexpr std::size_t kMaxPathChars = 259;
constexpr std::size_t kComponentChars = 19;

// The component's name: up to its terminating zero, at most 19 characters.
std::wstring componentName(const LogComponent* component)
{
    const wchar_t* s = *component;
    std::size_t n = 0;
    while (n < kComponentChars && s[n] != L'\0')
        ++n;
    return std::wstring(s, n);
}
std::atomic<std::uint64_t> g_nextLoggerId{1};

// A thread's open functions, and the logger they were opened under.
struct ThreadFunctions {
    std::uint64_t logger = 0;
    std::deque<std::wstring> open;
};
thread_local ThreadFunctions t_functions;

// Spaces for each open function, then the mark and the name.
std::wstring functionLine(std::size_t depth, const wchar_t* mark, const std::wstring& text)
{
    std::wstring line;
    line.reserve(depth + 4 + text.size());
    line.append(depth, L' ');
    line += mark;
    line += text;
    return line;
}
} // namespace

SingletonLogger::SingletonLogger()
    : loggingOn_(false), multithreading_(false), serverReady_(false), id_(g_nextLoggerId.fetch_add(1))
{
}

// Releases the marshalled pointer, then the server.
SingletonLogger::~SingletonLogger()
{
    marshalled_.reset();
    logger_.reset();
}

// The instance, created on first call under the creation lock.
SingletonLogger* SingletonLogger::Instance()
{
    return Singleton<SingletonLogger>::Instance();
}

// Destroys the instance; the process-wide logger pointer becomes null first, and calls still under
// way through it end before the instance goes.
void SingletonLogger::DestroyInstance()
{
    g_pLogger.store(nullptr, std::memory_order_seq_cst);
    LoggerUse::WaitForHolders();
    Singleton<SingletonLogger>::DestroyInstance();
}

// The text of a level number; "LOG" for a number with no name.
std::wstring SingletonLogger::LevelText(int level)
{
    std::wstring name = loggersys::levelName(level);
    return name.empty() ? std::wstring(L"LOG") : name;
}

// Reads Logger/logsettings from the configuration shared by all users and creates the server when it
// says so.
bool SingletonLogger::Initialize()
{
    std::wstring settings;
    std::wstring settingFile;
    long r = IConfigMgr::IGetConfigData(0, L"Logger", L"logsettings", settings);
    if (r >= 0 && !settings.empty()) {
        try {
            MsXmlWrapper doc(settings, false);
            if (doc.IsLoaded()) {
                std::wstring v;
                doc.SelectText(L"/logsettings/dolog", v);
                loggingOn_.store(v == L"1");
                v.clear();
                doc.SelectText(L"/logsettings/multithreading", v);
                multithreading_.store(v == L"1");
                doc.SelectText(L"/logsettings/settingfile", settingFile);
            }
        } catch (const _com_error&) {
        }
    }
    if (!loggingOn_ || settingFile.empty())
        return false;

    // The shared configuration is written by every user: use only a settings file that no other user
    // can change, so no one else decides where this user's log is written.
    std::wstring expanded = loggersys::expandEnvironment(settingFile, kMaxPathChars);
    std::string why;
    if (!logging::IsTrustedSettingsFile(loggersys::toPath(expanded), &why)) {
        plat::trace("[SingletonLogger] logger settings file refused: " + why);
        return false;
    }
    ComPtr<IQVRLogger_CALDER> server;
    HRESULT hr = CoCreateInstance(CLSID_QVRLogger_CALDER, nullptr, CLSCTX_INPROC_SERVER, server);
    if (FAILED(hr) || !server)
        return false;
    server->Init(BSTR(expanded), kServerRefreshMs, TRUE);
    CriticalSectionLock l(streamLock_);
    if (!serverReady_.load(std::memory_order_acquire)) {
        logger_ = server;
        marshalled_ = std::make_unique<Stream>(Stream{logger_});
        serverReady_.store(true, std::memory_order_release);
    } // else a server is in use already: it stays
    // Every trace of the process goes through the published pointer: logging on publishes this one.
    g_pLogger.store(this, std::memory_order_seq_cst);
    return true;
}

// Sends one line.
bool SingletonLogger::Write(const LogComponent* component, int level, const std::wstring& text)
{
    return Send(component, level, BSTR(text));
}

// Hands the line to the server; a wrong-thread answer is retried once through the marshalled pointer.
bool SingletonLogger::Send(const LogComponent* component, int level, const BSTR& line)
{
    // The server is set once, before the flag that publishes it; it never changes afterwards.
    if (!serverReady_.load(std::memory_order_acquire) || !logger_ || component == nullptr)
        return false;
    BSTR comp(componentName(component));
    HRESULT hr = logger_->Log(comp, static_cast<LogLevel>(level), line);
    if (hr == RPC_E_WRONG_THREAD && multithreading_) {
        CriticalSectionLock l(streamLock_);
        if (marshalled_) {
            ComPtr<IQVRLogger_CALDER> other = std::move(marshalled_->held);
            marshalled_.reset();
            if (other) {
                hr = other->Log(comp, static_cast<LogLevel>(level), line);
                marshalled_ = std::make_unique<Stream>(Stream{other});
            }
        }
    }
    return SUCCEEDED(hr);
}

// Writes the level's text, " >> " and the message.
bool SingletonLogger::Log(const LogComponent* component, int level, const std::wstring& message)
{
    if (!loggingOn_)
        return false;
    return Write(component, level, LevelText(level) + L" >> " + message);
}

// The calling thread's open functions; those left from an earlier logger are forgotten.
std::deque<std::wstring>& SingletonLogger::ThreadQueue()
{
    if (t_functions.logger != id_) {
        t_functions.open.clear();
        t_functions.logger = id_;
    }
    return t_functions.open;
}

// A copy of the calling thread's open functions.
std::deque<std::wstring> SingletonLogger::OpenFunctions()
{
    return ThreadQueue();
}

// Writes "+name" indented by this thread's open functions and records the function as open.
bool SingletonLogger::FunctionEntry(const LogComponent* component, const std::wstring& functionName)
{
    if (!loggingOn_)
        return false;
    std::deque<std::wstring>& q = ThreadQueue();
    BSTR line(functionLine(q.size(), L"+", functionName));
    q.push_back(functionName);
    bool ok = Send(component, kApiLevel, line);
    if (!ok)
        q.pop_back();
    return ok;
}

// Writes "-name" for this thread's most recent open function; nothing when the name is another.
bool SingletonLogger::FunctionExit(const LogComponent* component, const std::wstring& functionName)
{
    if (!loggingOn_)
        return false;
    std::deque<std::wstring>& q = ThreadQueue();
    if (q.empty() || q.back() != functionName)
        return false;
    q.pop_back();
    return Send(component, kApiLevel, BSTR(functionLine(q.size(), L"-", functionName)));
}

// Writes " >> message" under this thread's most recent open function.
bool SingletonLogger::FunctionLog(const LogComponent* component, const std::wstring& functionName,
                                  const std::wstring& message)
{
    if (!loggingOn_)
        return false;
    std::deque<std::wstring>& q = ThreadQueue();
    if (q.empty() || q.back() != functionName)
        return false;
    return Send(component, kApiLevel, BSTR(functionLine(q.size(), L" >> ", message)));
}
