// The network port under the I/O manager, against the simulated device's scanner port: exact
// counts, replies in pieces, a peer that takes nothing, a connection cut mid-reply, names that
// resolve only to IPv6, and the read time-outs of the port itself.
#include "IoHub/IOManager.h"
#include "TestConfig.h"

#include "devsim/scanner.h"
#include "plat/clock.h"
#include "plat/library.h"
#include "plat/resolve.h"
#include "plat/trace.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using devsim::ScannerExchange;
using devsim::ScannerPort;
using devsim::ScannerScript;
using twainiotest::TestConfig;

namespace {

// Bytes 0, 1, 2, ... of the given length.
std::string counting(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

class IoNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twainiotest::writeDebugIni("[Modules]\nIOManager=1\nIONW=1\nSocketOperations=1\n");
    }
    // A scanner port on this test's loopback address playing the exchanges.
    std::unique_ptr<ScannerPort> serve(std::vector<ScannerExchange> exchanges, const std::string& ip = {})
    {
        script_ = std::make_shared<ScannerScript>(std::move(exchanges));
        auto port = std::make_unique<ScannerPort>(script_, ip.empty() ? addr_.ip() : ip);
        port->start();
        return port;
    }

    qvrtest::LoopbackAddress addr_;
    plat::TraceCapture trace_;
    qvrtest::ScopedFakeClock clock_; // the manager's waits between attempts pass at once
    std::shared_ptr<ScannerScript> script_;
};

// A listener on the address whose queue is full, so it leaves further connection requests
// unanswered: a device that never takes the connection.
struct FullListener {
    int listener = -1;
    std::vector<int> fillers;
    unsigned short port = 0;

    explicit FullListener(const std::string& ip)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        socklen_t size = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(listener, 0) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        // Connections until one stays unanswered.
        for (int i = 0; i < 8; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            fillers.push_back(s);
            ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
            pollfd p{s, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0) {
                port = ntohs(a.sin_port);
                return;
            }
        }
    }
    ~FullListener()
    {
        for (int s : fillers)
            ::close(s);
        ::close(listener);
    }
};

// Clears the resolver hook when a test ends.
struct HookGuard {
    ~HookGuard() { plat::setResolveTestHook({}); }
};

} // namespace

TEST_F(IoNetTest, ExecuteCarriesExactCountsAndRepliesInPieces)
{
    const std::string big = counting(300000);
    ScannerExchange pieces{"PIECES", counting(5000), ScannerExchange::Mode::Pieces};
    pieces.piece = 700;
    pieces.gapMs = 5;
    auto port = serve({ScannerExchange::whole("HELLO", "WORLD!"), ScannerExchange::whole(big, "OK"), pieces});
    TestConfig config = TestConfig::network(addr_.ip(), port->port());
    IOManager m;
    ASSERT_TRUE(m.Open(&config));

    char reply[8] = {};
    unsigned long size = 6;
    ASSERT_TRUE(m.Execute("HELLO", 5, reply, &size));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::string(reply, 6), "WORLD!");

    size = 2;
    ASSERT_TRUE(m.Execute(big.data(), big.size(), reply, &size));
    EXPECT_EQ(std::string(reply, 2), "OK");

    std::string got(5000, '\0');
    size = 5000;
    ASSERT_TRUE(m.Execute("PIECES", 6, got.data(), &size));
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(got, counting(5000));
    EXPECT_EQ(script_->requests(), (std::vector<std::string>{"HELLO", big, "PIECES"}));
    EXPECT_EQ(script_->extra(), "");
    EXPECT_TRUE(trace_.contains("Execute: read 5000 of 5000 bytes"));
    EXPECT_EQ(port->connections(), 1);
}

TEST_F(IoNetTest, ACutReplyAndASilentPeerFailWithWhatArrived)
{
    ScannerExchange cut{"CUT", counting(100), ScannerExchange::Mode::Cut};
    cut.cutAt = 40;
    auto port = serve({{"SILENT", "", ScannerExchange::Mode::Silent}, cut});
    TestConfig config = TestConfig::network(addr_.ip(), port->port());
    IOManager m;
    m.SetTimeouts(0, 200);
    ASSERT_TRUE(m.Open(&config));

    char reply[100] = {};
    unsigned long size = 10;
    EXPECT_FALSE(m.Execute("SILENT", 6, reply, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(trace_.contains("reading timeout 200 ms expired!"));

    size = 100;
    EXPECT_FALSE(m.Execute("CUT", 3, reply, &size));
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(std::string(reply, 40), counting(40));
    EXPECT_TRUE(trace_.contains("No bytes actually read, probably other side closed the socket!"));
    EXPECT_TRUE(trace_.contains("Execute: read 40 of 100 bytes"));
}

TEST_F(IoNetTest, APeerTakingNothingEndsTheWritePhaseWithoutAReadPhase)
{
    auto port = serve({{"", "", ScannerExchange::Mode::Deaf}});
    TestConfig config = TestConfig::network(addr_.ip(), port->port());
    IOManager m;
    m.SetTimeouts(300, 300);
    ASSERT_TRUE(m.Open(&config));
    // More than the socket buffers of both ends hold.
    const std::string request = counting(64u << 20);
    char reply[4];
    unsigned long size = sizeof reply;
    EXPECT_FALSE(m.Execute(request.data(), request.size(), reply, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(trace_.contains("sending timeout 300 ms expired!"));
    EXPECT_TRUE(trace_.contains("Execute: write failed"));
    for (const std::string& line : trace_.lines())
        EXPECT_EQ(line.rfind("Execute: read", 0), std::string::npos) << line;
}

TEST_F(IoNetTest, SingleReadsOfANewManagerWaitForTheirData)
{
    auto port = serve({ScannerExchange::whole("Q", "ANSWER")});
    TestConfig config = TestConfig::network(addr_.ip(), port->port());
    IOManager m;
    ASSERT_TRUE(m.Open(&config));
    EXPECT_EQ(m.Write("Q", 1), 1u);
    char reply[16] = {};
    EXPECT_EQ(m.Read(reply, sizeof reply), 6u);
    EXPECT_EQ(std::string(reply, 6), "ANSWER");
}

TEST_F(IoNetTest, TheHostTextDecidesTheSocketAndTheResolution)
{
    HookGuard guard;
    std::vector<std::string> looked;
    // The test's own names: one with only IPv6 loopback, one with none at all.
    plat::setResolveTestHook([&](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        looked.push_back(name);
        if (name == "v6only.scanner.test") {
            out.push_back(plat::ResolvedAddress::fromNumeric("::1"));
            return 0;
        }
        return EAI_NONAME;
    });
    auto v4 = serve({ScannerExchange::whole("A", "B")});
    // Leading zeros are decimal: 127.000.000.0N names this test's own address.
    const std::string padded = "127.000.000.0" + std::to_string(addr_.lastOctet());
    struct Case {
        std::string host;
        bool opens;
    };
    for (const Case& c :
         {Case{padded, true}, Case{addr_.ip() + " ", true}, Case{"nowhere.scanner.test", false}}) {
        TestConfig config = TestConfig::network(c.host, v4->port());
        IOManager m;
        EXPECT_EQ(m.Open(&config), c.opens) << c.host;
    }
    EXPECT_EQ(looked, (std::vector<std::string>{"nowhere.scanner.test", "nowhere.scanner.test"}));

    auto v6 = serve({ScannerExchange::whole("A", "B")}, "::1");
    for (const std::string& host : {std::string("::1"), std::string("v6only.scanner.test")}) {
        TestConfig config = TestConfig::network(host, v6->port());
        IOManager m;
        ASSERT_TRUE(m.Open(&config)) << host;
        EXPECT_TRUE(trace_.contains("(::1), port " + std::to_string(v6->port())));
    }
}

TEST_F(IoNetTest, ADeviceThatNeverTakesTheConnectionFailsWithinThePortsTimeOut)
{
    FullListener silent(addr_.ip());
    ASSERT_NE(silent.port, 0) << "the listener's queue did not fill";
    TestConfig config = TestConfig::network(addr_.ip(), silent.port);
    IOManager m;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m.Open(&config));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(4500));
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_TRUE(trace_.contains("connecting timeout 5000 ms expired!"));
    EXPECT_TRUE(trace_.contains("cannot connect to remote address " + addr_.ip()));

    // A refused connection fails at once, and the port opens again once the device listens.
    FullListener closed(addr_.ip());
    ::close(closed.listener);
    closed.listener = -1;
    TestConfig refused = TestConfig::network(addr_.ip(), closed.port);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(m.Open(&refused));
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(2));
    auto port = serve({ScannerExchange::whole("A", "B")});
    TestConfig open = TestConfig::network(addr_.ip(), port->port());
    EXPECT_TRUE(m.Open(&open));
}

TEST_F(IoNetTest, ThePortsReadTimeOutsAndAClosedPortOfItsOwn)
{
    auto port = serve({{"", "", ScannerExchange::Mode::Silent}});
    plat::SharedLibrary module;
    ASSERT_TRUE(module.load(std::filesystem::path(TWAINIO_LIB_DIR) / "libionet2.so"));
    auto create = module.function<CreateDevicePortFunction>("CreateDevicePort");
    ASSERT_TRUE(create);
    std::unique_ptr<DevicePort> net(create());
    ASSERT_TRUE(net);
    // A port that never opened closes with the informational report.
    EXPECT_TRUE(net->close());
    EXPECT_TRUE(trace_.contains("check for already closed handle"));

    TestConfig config = TestConfig::network(addr_.ip(), port->port());
    ASSERT_TRUE(net->open(&config));
    char buffer[8];
    unsigned long got = 99;
    EXPECT_FALSE(net->read(buffer, sizeof buffer, &got, 0));
    EXPECT_TRUE(trace_.contains("(data_buffer && buffer_size && bytes_processed && timeout_ms )"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(net->read(buffer, sizeof buffer, &got, 1500));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(trace_.contains("reading timeout 1500 ms expired!"));
    EXPECT_FALSE(net->executeEP0(0, 0, 0, 0, 0, 0, 0, 0));
    net.reset();
}
