// The I/O manager: opening through the port modules beside IoHub, and the transfers with their
// retries, callbacks and hex-dump logs.
#include "IoHub/IOManager.h"

#include "HexDump.h"
#include "IoHubLogger.h"
#include "Services/Ticks.h"
#include "plat/clock.h"
#include "plat/folders.h"
#include "plat/library.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <span>

namespace {

// Default chunk of a phase with a callback.
constexpr unsigned long kDefaultChunk = 65536;
// Wait between the two attempts of a stalled phase.
constexpr std::uint64_t kRetryWaitMs = 1000;

// The modules tried for a network and for a local device, in order.
const char* const kNetworkModules[] = {"libionet2.so"};
const char* const kLocalModules[] = {"libiodirect2.so", "libiousb.so"};

// The loaded module of each open manager. Kept per manager, so one manager's Open or Close never
// lets go of the module another manager's port lives in.
std::mutex& moduleLock()
{
    static std::mutex m;
    return m;
}
std::map<const IOManager*, plat::SharedLibrary>& modules()
{
    static std::map<const IOManager*, plat::SharedLibrary> m;
    return m;
}

// The default time-out of a transfer of `remaining` bytes: 1 ms per 50 bytes on top of `base`.
unsigned long defaultTimeout(unsigned long setting, unsigned long remaining, unsigned long base)
{
    return setting ? setting : remaining / 50 + base;
}

} // namespace

// Logs the new manager and its settings.
IOManager::IOManager() : m_port(nullptr)
{
    IOManagerLogger().Log("IOManager");
    SetTimeouts(0, 0);
    SetWriteCallback(nullptr, kDefaultChunk);
    SetReadCallback(nullptr, kDefaultChunk);
}

// Logs and closes.
IOManager::~IOManager()
{
    IOManagerLogger().Log("~IOManager");
    Close();
}

// Tries the modules of the device's kind in turn and keeps the first port that opens.
bool IOManager::Open(IOConfig* config)
{
    Close();
    AbstractLogger& log = IOManagerLogger();
    if (!config) {
        log.Log("Open: device not found!");
        return false;
    }
    const bool network = config->GetNetworkAddress(nullptr, 0);
    log.Log(network ? "Open: network" : "Open: local");
    const std::filesystem::path self = plat::modulePath(reinterpret_cast<const void*>(&IOManagerLogger));
    if (self.empty()) {
        log.Log("Open: can't get module name (error: %d)", errno);
    } else if (!self.is_absolute()) {
        log.Log("Open: non-full module name '%s'", self.c_str());
    } else {
        const std::span<const char* const> names = network ? std::span<const char* const>(kNetworkModules)
                                                           : std::span<const char* const>(kLocalModules);
        for (const char* name : names) {
            const std::string path = (self.parent_path() / name).string();
            plat::SharedLibrary module;
            if (!module.load(path)) {
                log.Log("Open: can't load module '%s' (error: %d)", path.c_str(), errno);
                continue;
            }
            auto create = module.function<CreateDevicePortFunction>("CreateDevicePort");
            if (!create) {
                log.Log("Open: can't get proc address in '%s' (error: %d)", path.c_str(), errno);
                continue;
            }
            DevicePort* port = create();
            if (!port) {
                log.Log("Open: can't get port by '%s' (error: %d)", path.c_str(), errno);
                continue;
            }
            if (!port->open(config)) {
                log.Log("Open: can't open port by '%s' (error: %d)", path.c_str(), errno);
                delete port;
                continue;
            }
            m_port = port;
            {
                std::lock_guard l(moduleLock());
                modules()[this] = std::move(module);
            }
            log.Log("Open: port opened by '%s'", path.c_str());
            return true;
        }
    }
    log.Log("Open: device not found!");
    return false;
}

// Closes and destroys the port, then unloads this manager's module.
bool IOManager::Close()
{
    plat::SharedLibrary module;
    {
        std::lock_guard l(moduleLock());
        auto it = modules().find(this);
        if (it == modules().end())
            return true;
        module = std::move(it->second);
        modules().erase(it);
    }
    bool ok = true;
    if (m_port) {
        IOManagerLogger().Log("Close");
        ok = m_port->close();
        // A port whose close failed is destroyed too: its module goes next.
        delete m_port;
        m_port = nullptr;
    }
    module.unload();
    return ok;
}

// One write with the write time-out (its default when 0).
unsigned long IOManager::Write(const void* data, unsigned long size)
{
    unsigned long written = 0;
    if (m_port)
        m_port->write(data, size, &written, defaultTimeout(m_writeTimeout, size, 500));
    return written;
}

// One read with the read time-out (its default when 0).
unsigned long IOManager::Read(void* buffer, unsigned long size)
{
    unsigned long got = 0;
    if (m_port)
        m_port->read(buffer, size, &got, defaultTimeout(m_readTimeout, size, 5000));
    return got;
}

// Moves `size` bytes through the port; two calls in a row that move nothing end the phase.
bool IOManager::transfer(bool writing, unsigned char* data, unsigned long size, unsigned long& moved)
{
    AbstractLogger& log = IOManagerLogger();
    IOCallback* callback = writing ? m_writeCallback : m_readCallback;
    const unsigned long setChunk = writing ? m_writeChunk : m_readChunk;
    const unsigned long chunk = callback && setChunk ? setChunk : size;
    const unsigned long setTimeout = writing ? m_writeTimeout : m_readTimeout;
    const unsigned long base = writing ? 500 : 5000;
    const char* verb = writing ? "written" : "read";
    unsigned long remaining = size;
    int attempts = 2;
    moved = 0;
    const std::uint32_t phaseStart = plat::tickCount();
    while (remaining > 0) {
        const std::uint32_t attemptStart = plat::tickCount();
        const unsigned long ask = std::min(remaining, chunk);
        const unsigned long timeout = defaultTimeout(setTimeout, remaining, base);
        unsigned long n = 0;
        if (writing)
            m_port->write(data + moved, ask, &n, timeout);
        else
            m_port->read(data + moved, ask, &n, timeout);
        n = std::min(n, ask);
        if (n > 0) {
            log.Log("Execute: %s %lu bytes (spent %u ms)", verb, n, SpentMs(attemptStart));
            if (callback)
                callback->OnChunk(data + moved, n);
            moved += n;
            remaining -= n;
            attempts = 2;
            continue;
        }
        log.Log("Execute: %s failed (spent %u ms)!", writing ? "write" : "read", SpentMs(attemptStart));
        if (--attempts == 0)
            break;
        plat::sleepMs(kRetryWaitMs);
    }
    log.Log("Execute: %s %lu of %lu bytes (spent %u ms)", verb, moved, size, SpentMs(phaseStart));
    return remaining == 0;
}

// The write phase, then the read phase of exactly the expected count.
bool IOManager::Execute(const void* request, unsigned long requestSize, void* response,
                        unsigned long* responseSize)
{
    if (!m_port)
        return false;
    AbstractLogger& log = IOManagerLogger();
    log.Log("Execute: [%s], expected %lu bytes response", HexDump(request, requestSize).c_str(),
            response && responseSize ? *responseSize : 0ul);
    bool ok = true;
    if (request && requestSize) {
        unsigned long written = 0;
        ok = transfer(true, static_cast<unsigned char*>(const_cast<void*>(request)), requestSize, written);
    }
    const unsigned long expected = responseSize ? *responseSize : 0;
    if (responseSize)
        *responseSize = 0;
    if (ok && response && expected)
        ok = transfer(false, static_cast<unsigned char*>(response), expected, *responseSize);
    const std::string dump = HexDump(response, responseSize ? *responseSize : 0);
    if (ok)
        log.Log("Execute: done [%s]", dump.c_str());
    else
        log.Log("Execute: failed [%s]!", dump.c_str());
    return ok;
}

// Not supported.
bool IOManager::ExecuteEP0(int, int, int, int, void*, unsigned long*)
{
    return false;
}

// Stores the write and the read time-out.
bool IOManager::SetTimeouts(unsigned long writeTimeoutMs, unsigned long readTimeoutMs)
{
    IOManagerLogger().Log("SetTimeouts: %lu, %lu", writeTimeoutMs, readTimeoutMs);
    m_writeTimeout = static_cast<std::uint32_t>(std::min<unsigned long>(writeTimeoutMs, UINT32_MAX));
    m_readTimeout = static_cast<std::uint32_t>(std::min<unsigned long>(readTimeoutMs, UINT32_MAX));
    return true;
}

// Stores the write callback and its chunk.
bool IOManager::SetWriteCallback(IOCallback* callback, unsigned long chunk)
{
    IOManagerLogger().Log("SetWriteCallback: 0x%lx, %lu", reinterpret_cast<unsigned long>(callback), chunk);
    m_writeCallback = callback;
    m_writeChunk = static_cast<std::uint32_t>(std::min<unsigned long>(chunk, UINT32_MAX));
    return true;
}

// Stores the read callback and its chunk.
bool IOManager::SetReadCallback(IOCallback* callback, unsigned long chunk)
{
    IOManagerLogger().Log("SetReadCallback: 0x%lx, %lu", reinterpret_cast<unsigned long>(callback), chunk);
    m_readCallback = callback;
    m_readChunk = static_cast<std::uint32_t>(std::min<unsigned long>(chunk, UINT32_MAX));
    return true;
}
