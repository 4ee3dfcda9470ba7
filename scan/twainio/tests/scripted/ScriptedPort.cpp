// A port module for the I/O manager's tests, built once per module name (TWAINIO_TEST_MODULE): its
// ports do what the shared script says and record every call. Reads give bytes 0, 1, 2, ... of the
// response as a whole, so a test can check what arrived where.
#include "PortScript.h"
#include "twainio/DevicePort.h"

#include <algorithm>
#include <cstring>

namespace {

using twainiotest::portScript;

const char* const kModule = TWAINIO_TEST_MODULE;

// Records the module's load and unload.
struct ModuleLife {
    ModuleLife() { portScript().record({kModule, "load"}); }
    ~ModuleLife() { portScript().record({kModule, "unload"}); }
} g_life;

bool listed(const std::vector<std::string>& names)
{
    std::lock_guard l(portScript().lock);
    return std::find(names.begin(), names.end(), kModule) != names.end();
}

class ScriptedPort final : public DevicePort {
public:
    ScriptedPort() { portScript().record({kModule, "create"}); }
    ~ScriptedPort() override { portScript().record({kModule, "destroy"}); }

    bool open(IOConfig*) override
    {
        portScript().record({kModule, "open"});
        return !listed(portScript().openFails);
    }
    bool write(const void*, unsigned long size, unsigned long* written, unsigned long timeoutMs) override
    {
        *written = moved("write", size, timeoutMs);
        return *written > 0;
    }
    bool read(void* buffer, unsigned long size, unsigned long* got, unsigned long timeoutMs) override
    {
        *got = moved("read", size, timeoutMs);
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (unsigned long i = 0; i < *got; ++i)
            bytes[i] = static_cast<unsigned char>(readSoFar_ + i);
        readSoFar_ += *got;
        return *got > 0;
    }
    bool executeEP0(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) override
    {
        return false;
    }
    bool close() override
    {
        portScript().record({kModule, "close"});
        return true;
    }

private:
    // The script's count for this call, recorded with its size and time-out.
    unsigned long moved(const char* op, unsigned long size, unsigned long timeoutMs)
    {
        std::function<unsigned long(const std::string&, unsigned long, unsigned long)> answer;
        {
            std::lock_guard l(portScript().lock);
            answer = portScript().answer;
        }
        const unsigned long n = op[0] == 'w' ? writes_++ : reads_++;
        portScript().record({kModule, op, size, timeoutMs});
        return answer ? std::min(answer(op, size, n), size) : size;
    }

    unsigned long writes_ = 0;
    unsigned long reads_ = 0;
    unsigned long readSoFar_ = 0;
};

} // namespace

TWAINIO_PORT_EXPORT DevicePort* CreateDevicePort()
{
    if (listed(portScript().noPort))
        return nullptr;
    return new ScriptedPort;
}
