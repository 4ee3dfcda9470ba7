// TCP ports of the device framework against the simulated device's port 9100.
#include "deviceio/STCPDeviceInfo.h"
#include "deviceio/STCPDevicePort.h"

#include "devsim/device.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace VeltorFramework::Common;

namespace {

// A simulated device with no special behaviour on an address of its own.
struct DeviceFixture {
    qvrtest::LoopbackAddress addr;
    devsim::Device dev{devsim::parseDescription(R"(<device model="M"/>)", "."),
                       devsim::Options::at(addr.ip())};
    DeviceFixture() { dev.start(); }
    std::wstring ip() const { return std::wstring(addr.ip().begin(), addr.ip().end()); }
};

} // namespace

TEST(TcpPort, WritesReachTheDeviceAndReadsEndAtTheTimeOut)
{
    DeviceFixture f;
    Net::STCPDeviceInfo info(f.ip(), 9100);
    ISDevicePort* port = info.CreatePort();
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->isOpened());
    uint32_t count = 99;
    EXPECT_EQ(port->write("x", 1, count, 100), kPortNotOpen);
    EXPECT_EQ(count, 0u);

    ASSERT_EQ(port->open(), kPortOk);
    EXPECT_TRUE(port->isOpened());
    std::string data(200000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(port->write(data.data(), static_cast<uint32_t>(data.size()), count, 5000), kPortOk);
    EXPECT_EQ(count, data.size());

    char buf[16];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->read(buf, sizeof buf, count, 300), kPortTransferFailure); // print data gets no answer
    EXPECT_EQ(count, 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(port->releasePort());

    for (int i = 0; i < 100 && f.dev.records().tcpBytes(9100, 1).size() < data.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(f.dev.records().tcpBytes(9100, 1), data);
}

TEST(TcpPort, OpenFailsWithoutAListenerOrAnAddress)
{
    qvrtest::LoopbackAddress addr;
    std::wstring ip(addr.ip().begin(), addr.ip().end());
    struct Case {
        std::wstring address;
        uint16_t port;
        int result;
    } cases[] = {
        {ip, 9100, kPortTransferFailure}, // nothing listens
        {L"", 9100, kPortNotOpen},
        {ip, 0, kPortNotOpen},
    };
    for (const auto& c : cases) {
        Net::STCPDeviceInfo info(c.address, c.port);
        std::unique_ptr<ISDevicePort> port(info.CreatePort());
        EXPECT_EQ(port->open(), c.result);
        EXPECT_FALSE(port->isOpened());
        uint32_t count = 5;
        char b;
        EXPECT_EQ(port->read(&b, 1, count, 10), kPortNotOpen);
        EXPECT_EQ(count, 0u);
    }
}
