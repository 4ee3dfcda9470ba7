// Trap registration with the trap server and the listener thread of the manager.
#include "snmp/SNMPManager.h"

#include "snmp/Codec.h"

#include "Trace.h"
#include "plat/clock.h"
#include "plat/folders.h"
#include "plat/named.h"
#include "plat/process.h"
#include "plat/text.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

using snmp::detail::trace;

namespace snmp {

namespace {

constexpr const wchar_t* kMapping = L"TrapServerFileMappingObject";
constexpr const wchar_t* kMutex = L"TS-SNMPSharedMemAccessMutex";
constexpr const wchar_t* kRunning = L"TrapServerRunningEvent";
constexpr const wchar_t* kRegEvent = L"TrapServerRegEvent";
constexpr int kReadBlock = 9001;
constexpr int kWriteBlock = 9002;
constexpr std::uint64_t kServerStartMs = 8000;
constexpr std::uint64_t kAnswerMs = 10000;
constexpr std::uint64_t kMutexMs = 5000;
constexpr std::uint64_t kListenerEndMs = 10000;
constexpr std::uint64_t kSliceMs = 10;

std::mutex settingLock;
std::string trapServerPath;

// An object name made from the application name and a suffix.
std::wstring objectName(const std::string& app, const char* suffix)
{
    return plat::fromUtf8(app) + plat::fromUtf8(suffix);
}

// Waits on the clock in force until one of the events is set; its index, or -1 when the time is up.
int waitAny(plat::NamedEvent* const* events, int count, std::uint64_t timeoutMs)
{
    const std::uint64_t deadline = plat::tickMs() + timeoutMs;
    for (;;) {
        for (int i = 0; i < count; ++i)
            if (events[i]->wait(0) == plat::SignalWait::signaled)
                return i;
        if (plat::tickMs() >= deadline)
            return -1;
        plat::sleepMs(kSliceMs);
    }
}

// Waits in real time (the listener thread runs in real time) until the flag reads the value; false
// when the time is up.
bool waitFlag(const std::atomic<int>& flag, int value, std::uint64_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (flag.load() != value) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
    return true;
}

// A message with a type and the application name.
_MESSAGE makeMessage(TrapMessageType type, const std::string& app)
{
    _MESSAGE m{};
    m.type = type;
    std::memcpy(m.appName, app.c_str(), std::min(app.size(), sizeof m.appName - 1));
    return m;
}

} // namespace

// What the listener thread shares with the manager; kept alive by the thread as long as it runs.
struct SNMPManager::Listener {
    std::string appName;
    TrapCallback callback;
    std::atomic<int> state{0};  // 1 while the listener runs
    std::atomic<int> stop{0};   // set to end it
    std::atomic<int> failed{0}; // set when it could not start
    std::atomic<int> ended{0};  // set when the thread has left its loop
};

// Sets the trap server program.
void SNMPManager::setTrapServerProgram(std::string path)
{
    std::lock_guard<std::mutex> l(settingLock);
    trapServerPath = std::move(path);
}

// The trap server program: the setting, else the stand-in beside our programs.
std::string SNMPManager::trapServerProgram()
{
    std::lock_guard<std::mutex> l(settingLock);
    if (!trapServerPath.empty())
        return trapServerPath;
    return (plat::programDir() / "qvrtrapserver").string();
}

// 1 when the trap server's block can be opened and mapped.
int SNMPManager::isTrapServerRunning()
{
    plat::SharedMemory block;
    if (block.open(kMapping, sizeof(_MESSAGE)) != ERROR_SUCCESS) {
        trace("SNMPManager - isTrapServerRunning : hMapFile == NULL\n");
        return 0;
    }
    return 1;
}

// Copies the whole message from or into the shared block under its mutex.
int SNMPManager::accessSharedMem(int operation, _MESSAGE* message, plat::NamedEvent* event)
{
    if ((operation != kReadBlock && operation != kWriteBlock) || !message)
        return SNMP_GENERAL_ERROR;
    plat::SharedMemory block;
    if (block.open(kMapping, sizeof(_MESSAGE)) != ERROR_SUCCESS || !block.data())
        return SNMP_GENERAL_ERROR;
    plat::NamedMutex mutex;
    if (mutex.create(kMutex) != ERROR_SUCCESS)
        return SNMP_GENERAL_ERROR;
    const std::uint64_t deadline = plat::tickMs() + kMutexMs;
    for (;;) {
        plat::MutexWait w = mutex.wait(0);
        if (w == plat::MutexWait::acquired || w == plat::MutexWait::abandoned)
            break;
        if (w == plat::MutexWait::failed)
            return SNMP_GENERAL_ERROR;
        if (plat::tickMs() >= deadline)
            return SNMP_TRAPSERVER_TIMEOUT;
        plat::sleepMs(kSliceMs);
    }
    if (operation == kReadBlock)
        std::memcpy(message, block.data(), sizeof(_MESSAGE));
    else
        std::memcpy(block.data(), message, sizeof(_MESSAGE));
    if (event)
        event->set();
    mutex.release();
    return 0;
}

// Registers the application with the trap server (starting it when none runs) and starts the listener.
int SNMPManager::_register(const char* appName, TrapCallback callback)
{
    if (listener_ && listener_->state.load() == 1)
        return 0;
    if (!appName || !*appName || !callback || std::strlen(appName) >= sizeof(_MESSAGE::appName))
        return SNMP_REG_INVALID_PARAMS;
    trace("SNMPManager - Registry Request from %s\n", appName);

    if (!isTrapServerRunning()) {
        trace("SNMPManager - TrapServer not running\n");
        plat::NamedEvent running;
        if (running.create(kRunning, false, false) != ERROR_SUCCESS)
            return SNMP_REG_ERROR;
        trace("SNMPManager - Starting TrapServer...\n");
        plat::Process server;
        if (!server.start(trapServerProgram(), {}))
            return SNMP_REG_ERROR;
        plat::NamedEvent* events[] = {&running};
        if (waitAny(events, 1, kServerStartMs) != 0)
            return SNMP_REG_TRAPSERVER_INIT_TIMEOUT;
        trace("SNMPManager - TrapServer Started\n");
    }

    appName_ = appName;
    callback_ = std::move(callback);
    plat::NamedEvent success, failure, reg;
    if (success.create(objectName(appName_, "RegSuccess"), false, false) != ERROR_SUCCESS ||
        failure.create(objectName(appName_, "RegFailure"), false, false) != ERROR_SUCCESS ||
        reg.create(kRegEvent, false, false) != ERROR_SUCCESS)
        return SNMP_REG_ERROR;
    trace("SNMPManager - Sending Reg. Event\n");
    _MESSAGE m = makeMessage(TRAP_MSG_REGISTER, appName_);
    if (int rc = accessSharedMem(kWriteBlock, &m, &reg))
        return rc;

    int result = SNMP_REG_ERROR;
    plat::NamedEvent* answers[] = {&success, &failure};
    if (waitAny(answers, 2, kAnswerMs) == 0) {
        trace("SNMPManager - Registration Successful\n");
        stopListener();
        auto shared = std::make_shared<Listener>();
        shared->appName = appName_;
        shared->callback = callback_;
        listener_ = shared;
        try {
            thread_ = std::thread([shared] { listen(shared); });
        } catch (const std::system_error&) {
            listener_.reset();
        }
        if (listener_) {
            const std::uint64_t deadline = plat::tickMs() + kAnswerMs;
            while (shared->state.load() != 1 && !shared->failed.load() && plat::tickMs() < deadline)
                plat::sleepMs(kSliceMs);
            result = shared->state.load() == 1 ? 0 : SNMP_REG_ERROR;
        }
    } else {
        _MESSAGE reply{};
        if (accessSharedMem(kReadBlock, &reply, nullptr) == 0 && reply.type == TRAP_MSG_REPLY)
            result = reply.status;
    }
    trace("SNMPManager - Retruning from Registration\n");
    return result;
}

// The listener thread: hands each trap the server writes for the application to its callback.
void SNMPManager::listen(const std::shared_ptr<Listener>& self)
{
    plat::NamedEvent start, end;
    if (start.create(objectName(self->appName, "TrapReadStartEvent"), false, false) != ERROR_SUCCESS ||
        end.create(objectName(self->appName, "TrapReadEndEvent"), false, false) != ERROR_SUCCESS) {
        self->failed = 1;
        self->state = 0;
        self->ended = 1;
        return;
    }
    self->state = 1;
    while (!self->stop.load()) {
        if (start.wait(250) != plat::SignalWait::signaled)
            continue;
        _MESSAGE m{};
        if (accessSharedMem(kReadBlock, &m, &end) != 0 || m.type != TRAP_MSG_TRAP)
            continue;
        TrapPDU trap;
        if (Codec::decodeTrapPacket(&m, trap) == 0 && trap.isValid() == 0)
            self->callback(trap);
    }
    self->state = 0;
    self->ended = 1;
}

// Ends the registration with the trap server and stops the listener.
int SNMPManager::unregister()
{
    if (!listener_ || listener_->state.load() != 1) {
        stopListener();
        return 0;
    }
    int result = SNMP_UNREG_ERROR;
    plat::NamedEvent success, failure, reg;
    if (success.create(objectName(appName_, "RegSuccess"), false, false) == ERROR_SUCCESS &&
        failure.create(objectName(appName_, "RegFailure"), false, false) == ERROR_SUCCESS &&
        reg.create(kRegEvent, false, false) == ERROR_SUCCESS) {
        _MESSAGE m = makeMessage(TRAP_MSG_UNREGISTER, appName_);
        result = accessSharedMem(kWriteBlock, &m, &reg);
        if (result == 0) {
            plat::NamedEvent* answers[] = {&success, &failure};
            switch (waitAny(answers, 2, kAnswerMs)) {
            case 0:
                result = 0;
                break;
            case 1: {
                _MESSAGE reply{};
                result = accessSharedMem(kReadBlock, &reply, nullptr) == 0 && reply.type == TRAP_MSG_REPLY
                             ? reply.status
                             : SNMP_REG_ERROR;
                break;
            }
            default:
                result = SNMP_UNREG_TIMEOUT;
            }
        }
    }
    stopListener();
    return result;
}

// Sets the stop flag and waits for the listener to end; one that does not end in time (its callback
// still running) is left to end by itself.
void SNMPManager::stopListener()
{
    if (listener_) {
        listener_->stop = 1;
        if (!waitFlag(listener_->ended, 1, kListenerEndMs)) {
            trace("SNMPManager - listener did not end in time\n");
            if (thread_.joinable())
                thread_.detach();
        }
    }
    if (thread_.joinable())
        thread_.join();
    listener_.reset();
}

} // namespace snmp
