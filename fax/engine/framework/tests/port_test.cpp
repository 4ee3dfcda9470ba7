// The TCP device port on 127.0.0.N and [::1], with its log lines.
#include "device/STCPDeviceInfo.h"
#include "device/STCPDevicePort.h"

#include "core/SLogger.h"
#include "plat/resolve.h"

#include <netdb.h>
#include "plat/trace.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include "peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

using namespace VeltorFramework;
using namespace VeltorFramework::Common;
using namespace VeltorFramework::Common::Net;

namespace {

// Logging of the port (and the sockets) to the debugger output, captured.
class TcpPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto module = qvrtest::currentHome().root() / "FaxCore.so";
        std::ofstream(qvrtest::currentHome().root() / "FaxCore.ini") << "[Modules]\nVF_CMN_NET=1\nVF_NET_SDK=1\n";
        Logger::setModulePathForTesting(module);
    }
    void TearDown() override { Logger::setModulePathForTesting({}); }

    std::unique_ptr<STCPDevicePort> port(const std::string& ip, std::uint16_t p)
    {
        STCPDeviceInfo info(std::wstring(ip.begin(), ip.end()).c_str(), p);
        info.setOpenTimeout(3000);
        return std::unique_ptr<STCPDevicePort>(static_cast<STCPDevicePort*>(info.createPort()));
    }

    plat::TraceCapture trace;
};

} // namespace

TEST_F(TcpPortTest, OpenCases)
{
    qvrtest::LoopbackAddress ip;
    EXPECT_EQ(port("", 9100)->open(), MISUSE);
    EXPECT_TRUE(trace.contains("ERROR: STCPDevicePort::open (ip address wrong)"));

    plat::setResolveTestHook([](const std::string&, std::vector<plat::ResolvedAddress>&) { return EAI_NONAME; });
    trace.clear();
    auto unresolved = port("no-such-device.test", 9100);
    EXPECT_EQ(unresolved->open(), ACCESS_ERROR);
    EXPECT_FALSE(unresolved->isOpen());
    EXPECT_TRUE(trace.contains("[ERROR] NET ResolveInternal: getaddrinfo error:"));
    EXPECT_FALSE(trace.contains("(connect)"));
    plat::setResolveTestHook({});

    trace.clear();
    EXPECT_EQ(port(ip.ip(), qvrtest::freePort(ip.ip()))->open(), ACCESS_ERROR) << "refused";
    EXPECT_TRUE(trace.contains("ERROR: STCPDevicePort::open (connect)"));

    fwtest::Peer peer(ip.ip());
    auto p = port(ip.ip(), peer.port());
    ASSERT_EQ(p->open(), SUCCESS);
    EXPECT_TRUE(trace.contains("SUCCESS: STCPDevicePort::open"));
    EXPECT_EQ(p->open(), SUCCESS);
    EXPECT_TRUE(trace.contains("SUCCESS: STCPDevicePort::open (already open)"));
    std::uint8_t v4[4] = {}, v6[16] = {};
    EXPECT_TRUE(p->getLocalIpAddress(v4));
    EXPECT_EQ(v4[0], 127);
    EXPECT_FALSE(p->getLocalIpAddress(v6));
    SWString local;
    EXPECT_TRUE(p->getLocalIpAddress(local));
    EXPECT_EQ(std::wstring(local.c_str()).substr(0, 4), L"127.");
    std::uint32_t moved = 1;
    EXPECT_EQ(p->requestOnEndpointZero(0, 0, 0, 0, nullptr, 0, moved, 10), NOT_SUPPORTED);
    EXPECT_TRUE(trace.contains("NOT SUPPORTED: STCPDevicePort::requestOnEndpointZero"));
    EXPECT_TRUE(p->discardInput());
    EXPECT_TRUE(p->close());
    trace.clear();
    EXPECT_TRUE(p->close());
    EXPECT_TRUE(trace.contains("SUCCESS: STCPDevicePort::close (already close)"));
}

TEST_F(TcpPortTest, TransfersOnIPv6Loopback)
{
    fwtest::Peer peer("::1");
    auto p = port("::1", peer.port());
    ASSERT_EQ(p->open(), SUCCESS);
    std::uint8_t v4[4], v6[16] = {};
    EXPECT_FALSE(p->getLocalIpAddress(v4)) << "4-byte form on an IPv6 connection";
    ASSERT_TRUE(p->getLocalIpAddress(v6));
    EXPECT_EQ(v6[15], 1);
    peer.end(false);
    char buf[16];
    std::uint32_t got = 7;
    EXPECT_EQ(p->read(buf, sizeof buf, got, 2000), SUCCESS);
    EXPECT_EQ(got, 0u) << "the peer ended the stream";
    EXPECT_TRUE(trace.contains("STCPDevicePort::read buffer: 0 bytes:"));
}

TEST_F(TcpPortTest, WriteClosedAndReset)
{
    qvrtest::LoopbackAddress ip;
    fwtest::Peer peer(ip.ip());
    auto p = port(ip.ip(), peer.port());
    const std::uint8_t bytes[] = {0x1B, 0xFA, 0x01, 0x01};
    std::uint32_t written = 9;
    EXPECT_EQ(p->write(bytes, 4, written, 1000), MISUSE);
    auto lines = trace.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find("STCPDevicePort::write buffer: 4 bytes: 1b fa 01 01"), std::string::npos);
    EXPECT_NE(lines.back().find("ERROR: STCPDevicePort::write (port isn't opened)"), std::string::npos);
    std::uint32_t got = 0;
    char buf[4];
    EXPECT_EQ(p->read(buf, 4, got, 10), MISUSE);

    ASSERT_EQ(p->open(), SUCCESS);
    peer.end(true);
    DevicePortResult r = SUCCESS;
    for (int i = 0; i < 50 && r == SUCCESS; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        r = p->write(bytes, 4, written, 1000);
    }
    EXPECT_EQ(r, CORRUPTED);
    EXPECT_TRUE(trace.contains("ERROR: STCPDevicePort::write"));
}
