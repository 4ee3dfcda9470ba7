// A simulated network device with a PJL description, the messages shown and a fake clock.
#pragma once

#include "UIManager.h"
#include "common/DeviceData.h"
#include "deviceio/NetworkEmulation.h"
#include "devsim/device.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace pjltest {

inline const std::string kUel = "\x1b%-12345X";
inline const std::wstring kNotResponding =
    L"Device is not responding. Please check that it is turned on and it's connection status.";

// Bytes as hex text, for <reply hex="..."> (attribute values lose their line ends).
inline std::string hex(const std::string& bytes)
{
    static const char d[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// The fake clock in force, with a hook run before each sleep.
class HookedClock final : public plat::Clock {
public:
    explicit HookedClock(std::function<void()> before) : before_(std::move(before)) {}
    std::uint64_t nowMs() override { return inner_.nowMs(); }
    std::int64_t wallMs() override { return inner_.wallMs(); }
    void sleepMs(std::uint64_t ms) override
    {
        before_();
        inner_.sleepMs(ms);
    }

private:
    std::function<void()> before_;
    qvrtest::FakeClock inner_;
};

struct PjlDevice : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    qvrtest::ScopedFakeClock clock;
    std::unique_ptr<devsim::Device> dev;
    DeviceData device;
    std::vector<std::wstring> shown; // message texts, in order
    std::vector<unsigned> styles;
    std::deque<int> answers; // buttons to press; OK when none is left

    PjlDevice()
    {
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            shown.push_back(text);
            styles.push_back(type);
            if (answers.empty())
                return UIManager::kIdOk;
            int a = answers.front();
            answers.pop_front();
            return a;
        });
        device.ipaddress = std::wstring(addr.ip().begin(), addr.ip().end());
        device.devicecaps.rebootafterupdate = 1; // a fixed-wait device unless a test says otherwise
        device.devicecaps.rebootmaxtimeout = 0;
    }
    ~PjlDevice() override
    {
        UIManager::Instance()->SetMessageBoxTestHook({});
        NetworkEmulation::SetLinkFactory({});
    }

    // Starts a device with the given <pjl> element.
    void start(const std::string& pjl)
    {
        dev = std::make_unique<devsim::Device>(
            devsim::parseDescription("<device model=\"QVR T100\">" + pjl + "</device>", "."),
            devsim::Options::at(addr.ip()));
        dev->start();
    }
    void declared(std::uint32_t timeoutMs)
    {
        device.devicecaps.rebootafterupdate = 0;
        device.devicecaps.rebootmaxtimeout = timeoutMs;
    }
    // The command lines the device took, once `n` of them came.
    std::vector<std::string> lines(std::size_t n)
    {
        for (int i = 0; i < 400 && dev->pjl().commands().size() < n; ++i)
            usleep(5000);
        return dev->pjl().lines();
    }
    std::vector<std::uint64_t> sleepsSince(std::size_t from)
    {
        auto s = clock->sleeps();
        return std::vector<std::uint64_t>(s.begin() + static_cast<long>(std::min(from, s.size())), s.end());
    }
};

} // namespace pjltest
