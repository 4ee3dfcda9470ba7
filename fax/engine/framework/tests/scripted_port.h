// A port that answers from a script and records what it was asked, and a description that makes
// such ports: for the device object's and the packet-based port's tests.
#pragma once

#include "device/ISDeviceInfo.h"
#include "device/ISDevicePort.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace fwtest {

using namespace VeltorFramework;
using namespace VeltorFramework::Common;

// One scripted answer of the port: its result and how many bytes it moves (-1: all asked).
struct Step {
    DevicePortResult result = SUCCESS;
    long count = -1;
};

// What the port was asked, for the assertions.
struct PortLog {
    std::vector<std::string> calls; // "open", "write 5 t5000", "read 3 t5000", "close", "release"
    std::string written;
    int live = 0;
};

class ScriptedPort final : public ISDevicePort {
public:
    ScriptedPort(PortLog& log, std::deque<Step>& script, std::string& input, DevicePortResult openResult,
                 bool gathered = false)
        : log_(log), script_(script), input_(input), openResult_(openResult), gathered_(gathered)
    {
        ++log_.live;
    }
    bool canWriteGathered() const override { return gathered_; }
    // Takes the ranges as one stream: the step's count of their bytes, or all.
    DevicePortResult writeGathered(const SConstByteRange* ranges, std::uint32_t count, std::uint32_t& written,
                                   std::uint32_t t) override
    {
        std::string stream;
        for (std::uint32_t i = 0; i < count; ++i)
            stream.append(static_cast<const char*>(ranges[i].data), ranges[i].length);
        log_.calls.push_back("gather " + std::to_string(count) + " " + std::to_string(stream.size()) + " t" +
                             std::to_string(t));
        Step s = next();
        std::size_t n = s.count < 0 ? stream.size() : std::min<std::size_t>(s.count, stream.size());
        written = s.result == SUCCESS ? static_cast<std::uint32_t>(n) : 0;
        log_.written.append(stream, 0, written);
        return s.result;
    }
    ~ScriptedPort() override { --log_.live; }
    bool release() override
    {
        log_.calls.push_back("release");
        delete this;
        return true;
    }
    DevicePortResult open() override
    {
        log_.calls.push_back("open");
        open_ = openResult_ == SUCCESS;
        return openResult_;
    }
    bool isOpen() const override { return open_; }
    DevicePortResult write(const void* data, std::uint32_t length, std::uint32_t& written,
                           std::uint32_t t) override
    {
        log_.calls.push_back("write " + std::to_string(length) + " t" + std::to_string(t));
        Step s = next();
        written = s.result == SUCCESS ? static_cast<std::uint32_t>(s.count < 0 ? length : s.count) : 0;
        log_.written.append(static_cast<const char*>(data), written);
        return s.result;
    }
    DevicePortResult read(void* buffer, std::uint32_t size, std::uint32_t& received, std::uint32_t t) override
    {
        log_.calls.push_back("read " + std::to_string(size) + " t" + std::to_string(t));
        Step s = next();
        received = 0;
        if (s.result == SUCCESS) {
            std::size_t n = s.count < 0 ? size : static_cast<std::size_t>(s.count);
            n = std::min({n, input_.size(), static_cast<std::size_t>(size)});
            input_.copy(static_cast<char*>(buffer), n);
            input_.erase(0, n);
            received = static_cast<std::uint32_t>(n);
        }
        return s.result;
    }
    bool discardInput() override { return true; }
    DevicePortResult requestOnEndpointZero(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, void*,
                                           std::uint16_t, std::uint32_t& transferred,
                                           std::uint32_t t) override
    {
        log_.calls.push_back("ep0 t" + std::to_string(t));
        Step s = next();
        transferred = s.result == SUCCESS ? 2 : 0;
        return s.result;
    }
    bool close() override
    {
        log_.calls.push_back("close");
        open_ = false;
        return true;
    }
    bool getLocalIpAddress(std::uint8_t (&)[16]) override { return false; }
    bool getLocalIpAddress(std::uint8_t (&a)[4]) override
    {
        a[0] = 10;
        return true;
    }
    bool getLocalIpAddress(SWString&) override { return false; }

private:
    Step next()
    {
        if (script_.empty())
            return {};
        Step s = script_.front();
        script_.pop_front();
        return s;
    }
    PortLog& log_;
    std::deque<Step>& script_;
    std::string& input_;
    DevicePortResult openResult_;
    bool gathered_;
    bool open_ = false;
};

class ScriptedInfo final : public ISDeviceInfo {
public:
    ISDevicePort* createPort() const override
    {
        return new ScriptedPort(log, script, input, openResult, gathered);
    }
    void destroyPort(ISDevicePort* port) const override { delete port; }

    mutable PortLog log;
    mutable std::deque<Step> script;
    mutable std::string input;
    DevicePortResult openResult = SUCCESS;
    bool gathered = false; // a byte-stream port that takes several ranges in one transfer
};

} // namespace fwtest
