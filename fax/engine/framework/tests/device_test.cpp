// The device object over a scripted port, and one large write to the simulated device.
#include "device/ISDevicePort.h"
#include "device/SDevice.h"
#include "fax/SFaxSession.h"
#include "scripted_port.h"

#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace VeltorFramework;
using namespace VeltorFramework::Common;

using fwtest::ScriptedInfo;
using fwtest::ScriptedPort;
using fwtest::Step;

TEST(FrameworkDevice, ReadWriteExecuteTable)
{
    const std::string twelve = "0123456789AB";
    struct Case {
        const char* name;
        std::function<void(ScriptedInfo&)> setup;
        std::function<SDeviceRes(SDevice&, std::uint32_t&)> run;
        SDeviceRes want;
        std::uint32_t moved;
        std::vector<std::string> calls; // after "open"
        std::vector<std::uint64_t> sleeps;
    } cases[] = {
        {"write of no ranges",
         [](ScriptedInfo&) {},
         [](SDevice& d, std::uint32_t& n) { return d.writeGather(nullptr, 0, n, true); },
         SDeviceRes::SUCCESS,
         0,
         {},
         {}},
        {"read of nothing",
         [](ScriptedInfo&) {},
         [](SDevice& d, std::uint32_t& n) { return d.read(nullptr, 0, n, true); },
         SDeviceRes::SUCCESS,
         0,
         {},
         {}},
        {"empty range passed over",
         [](ScriptedInfo&) {},
         [](SDevice& d, std::uint32_t& n) {
             SConstByteRange r[] = {{"ab", 2}, {"", 0}, {"cde", 3}};
             return d.writeGather(r, 3, n, false);
         },
         SDeviceRes::SUCCESS,
         5,
         {"write 2 t5000", "write 0 t5000", "write 3 t5000"},
         {}},
        {"wholeTimeout 0 writes nothing",
         [](ScriptedInfo& i) { i.setWholeTimeout(0); },
         [](SDevice& d, std::uint32_t& n) {
             SConstByteRange r{"ab", 2};
             return d.writeGather(&r, 1, n, true);
         },
         SDeviceRes::TIMEOUT,
         0,
         {},
         {}},
        {"wholeTimeout 0 reads nothing",
         [](ScriptedInfo& i) { i.setWholeTimeout(0); },
         [](SDevice& d, std::uint32_t& n) {
             char b[4];
             return d.read(b, 4, n, true);
         },
         SDeviceRes::TIMEOUT,
         0,
         {},
         {}},
        {"wholeTimeout 0 on endpoint zero",
         [](ScriptedInfo& i) { i.setWholeTimeout(0); },
         [](SDevice& d, std::uint32_t& n) {
             return d.requestOnEndpointZero(0xC1, 0, 0, 0, nullptr, 0, n, 100, true);
         },
         SDeviceRes::TIMEOUT,
         0,
         {},
         {}},
        {"three time-outs 1000 ms apart",
         [](ScriptedInfo& i) {
             i.script = {{TIMEOUT}, {TIMEOUT}, {TIMEOUT}};
         },
         [](SDevice& d, std::uint32_t& n) {
             char b[4];
             return d.read(b, 4, n, true);
         },
         SDeviceRes::TIMEOUT,
         0,
         {"read 4 t5000", "read 4 t5000", "read 4 t5000"},
         {1000, 1000}},
        {"no retry: one time-out ends it",
         [](ScriptedInfo& i) { i.script = {{TIMEOUT}}; },
         [](SDevice& d, std::uint32_t& n) {
             SConstByteRange r{"ab", 2};
             return d.writeGather(&r, 1, n, false);
         },
         SDeviceRes::TIMEOUT,
         0,
         {"write 2 t5000"},
         {}},
        {"retries counted afresh after progress",
         [](ScriptedInfo& i) {
             i.script = {{TIMEOUT}, {TIMEOUT}, {SUCCESS, 1}, {TIMEOUT}, {TIMEOUT}, {SUCCESS}};
         },
         [](SDevice& d, std::uint32_t& n) {
             SConstByteRange r{"abc", 3};
             return d.writeGather(&r, 1, n, true);
         },
         SDeviceRes::SUCCESS,
         3,
         {"write 3 t5000", "write 3 t5000", "write 3 t5000", "write 2 t5000", "write 2 t5000",
          "write 2 t5000"},
         {1000, 1000, 1000, 1000}},
        {"EOF",
         [](ScriptedInfo& i) {
             i.input = "xy";
             i.script = {{SUCCESS}, {SUCCESS, 0}};
         },
         [](SDevice& d, std::uint32_t& n) {
             char b[4];
             return d.read(b, 4, n, true);
         },
         SDeviceRes::UNKNOWN,
         2,
         {"read 4 t5000", "read 2 t5000"},
         {}},
        {"port takes nothing",
         [](ScriptedInfo& i) {
             i.script = {{SUCCESS, 0}};
         },
         [](SDevice& d, std::uint32_t& n) {
             SConstByteRange r{"ab", 2};
             return d.writeGather(&r, 1, n, true);
         },
         SDeviceRes::UNKNOWN,
         0,
         {"write 2 t5000"},
         {}},
        {"chunks and the chunk-size time-out",
         [](ScriptedInfo& i) {
             i.setMaxChunkSize(5000);
             i.setWriteCommandTimeout(0);
         },
         [](SDevice& d, std::uint32_t& n) {
             static std::string big(12000, 'z');
             SConstByteRange r{big.data(), 12000};
             return d.writeGather(&r, 1, n, true);
         },
         SDeviceRes::SUCCESS,
         12000,
         {"write 5000 t5100", "write 5000 t5100", "write 2000 t5040"},
         {}},
        {"access error ends at once",
         [](ScriptedInfo& i) { i.script = {{ACCESS_ERROR}}; },
         [](SDevice& d, std::uint32_t& n) {
             char b[4];
             return d.read(b, 4, n, true);
         },
         SDeviceRes::ACCESS_ERROR,
         0,
         {"read 4 t5000"},
         {}},
        {"execute: pause, then the whole reply",
         [&](ScriptedInfo& i) {
             i.setBetweenWriteAndReadTimeout(2000);
             i.input = twelve;
             i.script = {{SUCCESS}, {SUCCESS, 5}, {SUCCESS}};
         },
         [](SDevice& d, std::uint32_t& n) {
             SConstByteRange r{"req", 3};
             char b[12];
             return d.execute(&r, 1, b, 12, n, true);
         },
         SDeviceRes::SUCCESS,
         12,
         {"write 3 t5000", "read 12 t5000", "read 7 t5000"},
         {2000}},
        {"execute: short write reads nothing",
         [](ScriptedInfo& i) {
             i.script = {{SUCCESS, 2}, {MISUSE}};
         },
         [](SDevice& d, std::uint32_t& n) {
             SConstByteRange r{"req", 3};
             char b[4];
             return d.execute(&r, 1, b, 4, n, true);
         },
         SDeviceRes::MISUSE,
         0,
         {"write 3 t5000", "write 1 t5000"},
         {}},
        {"execute: short reply",
         [](ScriptedInfo& i) {
             i.input = "ab";
             i.script = {{SUCCESS}, {SUCCESS}, {SUCCESS, 0}};
         },
         [](SDevice& d, std::uint32_t& n) {
             SConstByteRange r{"q", 1};
             char b[4];
             return d.execute(&r, 1, b, 4, n, false);
         },
         SDeviceRes::UNKNOWN,
         2,
         {"write 1 t5000", "read 4 t5000", "read 2 t5000"},
         {0}},
        {"endpoint zero keeps its own time-out",
         [](ScriptedInfo& i) {
             i.script = {{TIMEOUT}, {SUCCESS}};
         },
         [](SDevice& d, std::uint32_t& n) {
             return d.requestOnEndpointZero(0xC1, 0, 0, 0, nullptr, 0, n, 250, true);
         },
         SDeviceRes::SUCCESS,
         2,
         {"ep0 t250", "ep0 t250"},
         {1000}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvrtest::ScopedFakeClock clock;
        ScriptedInfo info;
        c.setup(info);
        SDevice device;
        ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
        std::uint32_t moved = 77;
        EXPECT_EQ(c.run(device, moved), c.want);
        EXPECT_EQ(moved, c.moved);
        std::vector<std::string> calls(info.log.calls.begin() + 1, info.log.calls.end());
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(clock->sleeps(), c.sleeps);
    }
}

TEST(FrameworkDevice, AByteStreamTakesWholeRangesInOneTransfer)
{
    struct Case {
        const char* name;
        std::uint32_t chunk;
        std::deque<Step> script;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"every range at once", 65536, {}, {"gather 4 7 t5000"}},
        {"up to the chunk, on after a short one", 4, {{SUCCESS, 1}},
         {"gather 2 2 t5000", "gather 3 4 t5000", "gather 1 2 t5000"}},
        {"a range beyond the chunk goes in pieces", 2, {},
         {"gather 2 2 t5000", "gather 1 2 t5000", "gather 1 1 t5000", "gather 1 2 t5000"}},
        {"a time-out and its retry", 65536, {{TIMEOUT}}, {"gather 4 7 t5000", "gather 4 7 t5000"}},
    };
    qvrtest::ScopedFakeClock clock;
    for (const Case& c : cases) {
        ScriptedInfo info;
        info.gathered = true;
        info.setMaxChunkSize(c.chunk);
        info.script = c.script;
        SDevice d;
        ASSERT_EQ(d.open(info), SDeviceRes::SUCCESS);
        SConstByteRange r[] = {{"ab", 2}, {"", 0}, {"cde", 3}, {"fg", 2}};
        std::uint32_t n = 0;
        EXPECT_EQ(d.writeGather(r, 4, n, true), SDeviceRes::SUCCESS) << c.name;
        EXPECT_EQ(n, 7u) << c.name;
        EXPECT_EQ(info.log.written, "abcdefg") << c.name;
        EXPECT_EQ(std::vector<std::string>(info.log.calls.begin() + 1, info.log.calls.end()), c.calls) << c.name;
    }
}

TEST(FrameworkDevice, BrokenAfterCorruptedUntilClose)
{
    ScriptedInfo info;
    info.setRetryDelay(10);
    SDevice device;
    std::uint32_t n = 0;
    char b[4];
    EXPECT_EQ(device.read(b, 4, n, true), SDeviceRes::MISUSE) << "not open";
    ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
    std::uint32_t between = 0;
    device.getBetweenWriteAndReadTimeout(between);
    EXPECT_EQ(between, 0u);
    device.setReadCommandTimeout(700);
    info.script = {{CORRUPTED}};
    EXPECT_EQ(device.read(b, 4, n, true), SDeviceRes::IO_ERROR);
    EXPECT_EQ(info.log.live, 0) << "the port was closed and released at once";
    EXPECT_TRUE(device.isOpen());
    std::uint32_t t = 0;
    device.getReadCommandTimeout(t);
    EXPECT_EQ(t, 5000u) << "settings back to the defaults";
    EXPECT_EQ(device.open(info), SDeviceRes::SUCCESS) << "broken counts as open";
    EXPECT_EQ(info.log.calls.size(), 4u) << "no new port";
    SConstByteRange r{"x", 1};
    EXPECT_EQ(device.writeGather(&r, 1, n, true), SDeviceRes::IO_ERROR);
    EXPECT_EQ(device.read(b, 4, n, true), SDeviceRes::IO_ERROR);
    EXPECT_EQ(device.execute(&r, 1, b, 4, n, true), SDeviceRes::IO_ERROR);
    EXPECT_EQ(device.requestOnEndpointZero(0, 0, 0, 0, nullptr, 0, n, 1, true), SDeviceRes::IO_ERROR);
    std::uint8_t local[4];
    EXPECT_FALSE(device.getLocalIpAddress(local));
    EXPECT_TRUE(device.close());
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.open(info), SDeviceRes::SUCCESS) << "a new port after close";
    EXPECT_EQ(info.log.live, 1);
    EXPECT_TRUE(device.getLocalIpAddress(local));

    info.script = {{CORRUPTED}};
    EXPECT_EQ(device.writeGather(&r, 1, n, true), SDeviceRes::IO_ERROR);
    EXPECT_EQ(device.read(b, 4, n, true), SDeviceRes::IO_ERROR);
    EXPECT_TRUE(device.close());
}

TEST(FrameworkDevice, FailedOpenLeavesItClosed)
{
    ScriptedInfo info;
    info.openResult = ACCESS_ERROR;
    info.setWholeTimeout(123);
    SDevice device;
    EXPECT_EQ(device.open(info), SDeviceRes::ACCESS_ERROR);
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(info.log.live, 0);
    EXPECT_EQ(info.log.calls, (std::vector<std::string>{"open", "close", "release"}));
    info.openResult = TIMEOUT;
    EXPECT_EQ(device.open(info), SDeviceRes::TIMEOUT);
}

TEST(FrameworkDevice, LongTransmissionsUseTheChunkRuleAndRestoreTheTimeOut)
{
    qvrtest::ScopedFakeClock clock;
    ScriptedInfo info;
    info.setWriteCommandTimeout(700);
    SDevice device;
    ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
    FaxSDK::SFaxSession session(&device, nullptr);
    std::string page(10000, 'p');
    info.script = {{SUCCESS}, {IO_ERROR}, {SUCCESS}};
    EXPECT_EQ(session.transmit(page.data(), 10000, true), FaxSDK::SUCCESS);
    EXPECT_EQ(session.transmit(page.data(), 10000, true), FaxSDK::DEVICE_IO_ERROR);
    EXPECT_EQ(session.transmit(page.data(), 8, false), FaxSDK::SUCCESS);
    std::vector<std::string> calls(info.log.calls.begin() + 1, info.log.calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"write 10000 t5200", "write 10000 t5200", "write 8 t700"}));
    std::uint32_t t = 0;
    device.getWriteCommandTimeout(t);
    EXPECT_EQ(t, 700u) << "restored after the failed write too";
    info.script = {{SUCCESS, 3}, {SUCCESS, 0}};
    EXPECT_EQ(session.transmit(page.data(), 8, false), FaxSDK::ERROR) << "a port that stops taking bytes";
}
