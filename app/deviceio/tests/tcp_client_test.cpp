// The raw TCP client: exchanges with the simulated device, failures, the power-save time-out.
#include "deviceio/TCPClient.h"

#include "UIManager.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "pwrnap/control.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Milliseconds since `start`.
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Selects the network device at the address, which the power-save library reports asleep or
// awake, for the life of the object.
struct PowerSave {
    PowerSave(const std::wstring& ip, bool asleep)
    {
        if (asleep)
            state.sleepNetwork(plat::toUtf8(ip));
        DeviceData d;
        d.uniqueid = 1;
        d.isusb = 0;
        d.status = 0;
        d.ipaddress = ip;
        UIManager::Instance()->SetSelectedDevice(d);
    }
    ~PowerSave() { UIManager::Instance()->ClearSelectedDevice(); }
    // Whether the library was asked about the address.
    bool asked(const std::wstring& ip) const
    {
        for (const auto& c : state.calls())
            if (c.entry == "isMicroPowerSaveMode_Network" && c.first == plat::toUtf8(ip))
                return true;
        return false;
    }
    pwrnaptest::PowerSaveState state;
};

// A peer that accepts connections and never reads, so a large write runs into its time-out.
class DeafPeer {
public:
    DeafPeer() : port_(qvrtest::freePort(addr_.ip()))
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int small = 64 * 1024;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        inet_pton(AF_INET, addr_.ip().c_str(), &a.sin_addr);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0;
    }
    ~DeafPeer() { close(fd_); }
    bool ok() const { return ok_; }
    std::wstring ip() const { return wide(addr_.ip()); }
    uint16_t port() const { return port_; }

private:
    qvrtest::LoopbackAddress addr_;
    uint16_t port_;
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace

TEST(TCPClient, ExchangesWithTheDeviceAndLeavesNoConnectionOpen)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(devsim::parseDescription(R"(<device model="M"><jobaccounting/></device>)", "."),
                       devsim::Options::at(addr.ip()));
    dev.start();
    std::string request = devsim::fromHex("1B 91 00 00 00 00 00 04 00 00 00 01 00 00 00 B1");
    request.resize(193, '\0');
    {
        TCPClient client;
        client.Initialize(wide(addr.ip()), 9100);
        ASSERT_EQ(client.Open(), 1);
        EXPECT_EQ(client.WriteData(request.data(), 193, 1000), 193u);
        char reply[200] = {};
        EXPECT_EQ(client.ReadData(reply, 16, 1000), 16u);
        EXPECT_EQ(client.ReadData(reply + 16, sizeof reply - 16, 300), 80u); // what came before the time-out
        EXPECT_EQ(std::string(reply, 12), request.substr(0, 12));
        EXPECT_TRUE(client.Close());
        EXPECT_FALSE(client.Close());
        EXPECT_EQ(client.WriteData(request.data(), 193, 1000), 0u);
    }
    EXPECT_EQ(dev.records().tcpBytes(9100), request);
    for (int i = 0; i < 200 && dev.openConnections() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dev.openConnections(), 0);
}

TEST(TCPClient, OpenFailsWhenNothingListens)
{
    qvrtest::LoopbackAddress addr;
    TCPClient client;
    EXPECT_EQ(client.Open(), 0); // never initialised
    client.Initialize(wide(addr.ip()), 9100);
    EXPECT_EQ(client.Open(), 0);
    char b = 0;
    EXPECT_EQ(client.WriteData(&b, 1, 100), 0u);
    EXPECT_EQ(client.ReadData(&b, 1, 100), 0u);
    EXPECT_FALSE(client.Close());
}

TEST(TCPClient, ReadTimeOutGrowsBy1000MsWhileTheDeviceSleeps)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(devsim::parseDescription(R"(<device model="M"/>)", "."),
                       devsim::Options::at(addr.ip()));
    dev.start();
    for (bool asleep : {false, true}) {
        PowerSave ps(wide(addr.ip()), asleep);
        TCPClient client;
        client.Initialize(wide(addr.ip()), 9100);
        ASSERT_EQ(client.Open(), 1);
        char buf[16];
        auto start = Clock::now();
        EXPECT_EQ(client.ReadData(buf, sizeof buf, 200), 0u); // the device never answers
        long long took = msSince(start);
        EXPECT_GE(took, asleep ? 1200 : 200) << "asleep " << asleep;
        if (!asleep) {
            EXPECT_LT(took, 1200);
        }
        EXPECT_TRUE(ps.asked(wide(addr.ip())));
        client.Close();
    }
}

TEST(TCPClient, FailedWriteCountsNothingAndItsTimeOutGrowsWhileTheDeviceSleeps)
{
    DeafPeer peer;
    ASSERT_TRUE(peer.ok());
    std::string big(64u * 1024 * 1024, 'x');
    for (bool asleep : {false, true}) {
        PowerSave ps(peer.ip(), asleep);
        TCPClient client;
        client.Initialize(peer.ip(), peer.port());
        ASSERT_EQ(client.Open(), 1);
        plat::TraceCapture trace;
        auto start = Clock::now();
        // the peer takes some of the bytes, then none: the write fails and reports 0
        EXPECT_EQ(client.WriteData(big.data(), static_cast<uint32_t>(big.size()), 200), 0u);
        long long took = msSince(start);
        EXPECT_GE(took, asleep ? 1200 : 200) << "asleep " << asleep;
        if (!asleep) {
            EXPECT_LT(took, 1200);
        }
        EXPECT_TRUE(trace.contains("RCP : DeviceWrite - FAILED-ORVELDeviceWrite"));
        EXPECT_TRUE(ps.asked(peer.ip()));
        client.Close();
    }
}

// The power-save state is asked once a connection: a file sent in many writes asks at the first.
TEST(TCPClient, PowerSaveIsAskedOnceAConnection)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(devsim::parseDescription(R"(<device model="M"><pjl/></device>)", "."),
                       devsim::Options::at(addr.ip()));
    dev.start();
    PowerSave ps(wide(addr.ip()), false);
    auto asked = [&] {
        int n = 0;
        for (const auto& c : ps.state.calls())
            n += c.entry == "isMicroPowerSaveMode_Network";
        return n;
    };
    TCPClient client;
    client.Initialize(wide(addr.ip()), 9100);
    for (int connection = 1; connection <= 2; ++connection) {
        ASSERT_EQ(client.Open(), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(client.WriteData("@PJL\r\n", 6, 1000), 6u);
        char b;
        client.ReadData(&b, 1, 50);
        EXPECT_EQ(asked(), connection);
        client.Close();
    }
}
