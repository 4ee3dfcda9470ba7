#include "alertbase/SingletonLogger.h"

#include "LoggerSystem.h"
#include "SettingsFileCheck.h"
#include "alertbase/UIConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "plat/trace.h"

namespace Alert {

namespace {
constexpr int kApiLevel = 3;
constexpr LONG kServerRefreshMs = 10000;
constexpr std::size_t kMaxPathChars = 259;
constexpr std::size_t kComponentChars = 19;
} // namespace

SingletonLogger::SingletonLogger() = default;

// Releases the copy for other threads, then the server.
SingletonLogger::~SingletonLogger()
{
    marshalled_.reset();
    server_.reset();
}

// The process-wide logger, created on first call under its own lock.
SingletonLogger* SingletonLogger::Instance()
{
    return Singleton<SingletonLogger>::Instance();
}

// Deletes the logger; FunctionTrace's calls still under way end first.
void SingletonLogger::DestroyInstance()
{
    Singleton<SingletonLogger>::DestroyInstance();
}

// The name of a level, "LOG" for a number with none.
std::wstring SingletonLogger::LevelText(int level)
{
    std::wstring name = loggersys::levelName(level);
    return name.empty() ? std::wstring(L"LOG") : name;
}

// Logger/alertlogsettings of table 0: on, multithreading and the logger's settings file.
bool SingletonLogger::Initialize()
{
    std::wstring settings;
    std::wstring settingFile;
    if (UIConfigMgr::Instance()->GetConfigData0(L"Logger", L"alertlogsettings", settings) == 0 &&
        !settings.empty()) {
        try {
            MsXmlWrapper doc(settings, false);
            if (doc.IsLoaded()) {
                std::wstring v;
                doc.SelectText(L"/alertlogsettings/dolog", v);
                loggingOn_ = v == L"1";
                v.clear();
                doc.SelectText(L"/alertlogsettings/multithreading", v);
                multithreading_ = v == L"1";
                doc.SelectText(L"/alertlogsettings/settingfile", settingFile);
            }
        } catch (const _com_error&) {
        }
    }
    if (!loggingOn_ || settingFile.empty())
        return false;
    // The shared configuration is written by every user: only a settings file no other user can
    // change decides where this user's log goes.
    std::wstring expanded = loggersys::expandEnvironment(settingFile, kMaxPathChars);
    std::string why;
    if (!logging::IsTrustedSettingsFile(loggersys::toPath(expanded), &why)) {
        plat::trace("Alert::SingletonLogger::Initialize: settings file refused: " + why);
        return false;
    }
    ComPtr<IQVRLogger_CALDER> server;
    HRESULT hr = CoCreateInstance(CLSID_QVRLogger_CALDER, nullptr, CLSCTX_INPROC_SERVER, server);
    if (FAILED(hr) || !server)
        return false;
    server->Init(BSTR(expanded), kServerRefreshMs, TRUE);
    std::lock_guard<std::mutex> hold(streamLock_);
    if (serverReady_)
        return true;
    server_ = server;
    marshalled_ = server;
    serverReady_ = true;
    return true;
}

// Sends one line; a wrong-thread answer is repeated through the copy for other threads.
bool SingletonLogger::Write(const std::wstring& component, int level, const std::wstring& text)
{
    if (!serverReady_)
        return false;
    BSTR comp(component.substr(0, kComponentChars));
    BSTR line(text);
    HRESULT hr = server_->Log(comp, static_cast<LogLevel>(level), line);
    if (hr == RPC_E_WRONG_THREAD) {
        std::lock_guard<std::mutex> hold(streamLock_);
        if (!multithreading_ || !marshalled_)
            return false;
        ComPtr<IQVRLogger_CALDER> other = std::move(marshalled_);
        hr = other->Log(comp, static_cast<LogLevel>(level), line);
        marshalled_ = std::move(other);
    }
    return SUCCEEDED(hr);
}

// The level's text, " >> " and the message.
bool SingletonLogger::Log(const std::wstring& component, int level, const std::wstring& message)
{
    if (!loggingOn_)
        return false;
    return Write(component, level, LevelText(level) + L" >> " + message);
}

// The calling thread's open functions.
std::deque<std::wstring> SingletonLogger::OpenFunctions()
{
    std::lock_guard<std::mutex> hold(stackLock_);
    auto it = stacks_.find(std::this_thread::get_id());
    return it == stacks_.end() ? std::deque<std::wstring>() : it->second;
}

// Forgets the calling thread's stack once it holds nothing; the caller holds the stack lock.
void SingletonLogger::DropEmptyStack()
{
    auto it = stacks_.find(std::this_thread::get_id());
    if (it != stacks_.end() && it->second.empty())
        stacks_.erase(it);
}

// The calling thread's stack when name is its innermost function, else null; the caller holds the
// stack lock.
std::deque<std::wstring>* SingletonLogger::StackWithTop(const std::wstring& name)
{
    auto it = stacks_.find(std::this_thread::get_id());
    if (it == stacks_.end() || it->second.empty() || it->second.back() != name)
        return nullptr;
    return &it->second;
}

// "+name" indented by the thread's open functions; the name stays open only when the line was written.
bool SingletonLogger::FunctionEntry(const std::wstring& component, const std::wstring& name)
{
    if (!loggingOn_)
        return false;
    std::lock_guard<std::mutex> hold(stackLock_);
    std::deque<std::wstring>& stack = stacks_[std::this_thread::get_id()];
    std::wstring line = std::wstring(stack.size(), L' ') + L"+" + name;
    stack.push_back(name);
    if (Write(component, kApiLevel, line))
        return true;
    stack.pop_back();
    DropEmptyStack();
    return false;
}

// "-name" when it is the thread's innermost open function; nothing otherwise.
bool SingletonLogger::FunctionExit(const std::wstring& component, const std::wstring& name)
{
    if (!loggingOn_)
        return false;
    std::lock_guard<std::mutex> hold(stackLock_);
    std::deque<std::wstring>* stack = StackWithTop(name);
    if (stack == nullptr)
        return false;
    stack->pop_back();
    std::wstring line = std::wstring(stack->size(), L' ') + L"-" + name;
    DropEmptyStack();
    return Write(component, kApiLevel, line);
}

// "name >> message" indented by the thread's open functions, when name is the innermost one.
bool SingletonLogger::FunctionLog(const std::wstring& component, const std::wstring& name,
                                  const std::wstring& message)
{
    if (!loggingOn_)
        return false;
    std::lock_guard<std::mutex> hold(stackLock_);
    std::deque<std::wstring>* stack = StackWithTop(name);
    if (stack == nullptr)
        return false;
    return Write(component, kApiLevel, std::wstring(stack->size(), L' ') + name + L" >> " + message);
}

} // namespace Alert
