// Port 9100 of the simulated device: raw bytes recorded in order, the job-accounting login answered.
#include "devsim/device.h"
#include "devsim/frames.h"

#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include "tcp_client.h"
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using devsimtest::Client;

// The 193-byte login request for a user id and a password.
std::string loginRequest(const std::string& user, const std::string& password)
{
    std::string r = devsim::fromHex("1B 91 00 00 00 00 00 04 00 00 00 01 00 00 00 B1");
    std::string u = user, p = password;
    u.resize(32, '\0');
    p.resize(128, '\0');
    return r + u + p + std::string(17, '\0');
}

const char* kDescription = R"(<device model="QVR T100">
  <jobaccounting>
    <answer silent="true"/>
    <answer result="0xF6"/>
    <answer result="0xF7"/>
    <entry quota="0xFFFFFFFF" used="3"/>
    <entry quota="100" used="40"/>
    <group1>1 2 3 4 5 6</group1>
    <group2>7 8 9 10 11 255</group2>
  </jobaccounting>
</device>)";

// The sockets of this process that a program it starts would take along.
int socketsLeftOpenOnExec()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(e.path().filename().string());
        struct stat st {};
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC) && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
            ++n;
    }
    return n;
}

// Listeners and accepted connections are closed on exec: a child of the test (a scheduler, snmpd)
// must not keep the device's ports, least of all once the test is gone.
TEST(RawPort, NoSocketOfTheDeviceReachesAChild)
{
    const int before = socketsLeftOpenOnExec();
    qvrtest::LoopbackAddress addr;
    devsim::Options o = devsim::Options::at(addr.ip());
    o.usbSocket = qvrtest::currentHome().tmp() / "usb.sock";
    devsim::Device dev(devsim::parseDescription(R"(<device model="M"/>)", "."), o);
    dev.start();
    Client c(addr.ip(), 9100);
    ASSERT_TRUE(c.connected());
    c.send("x");
    for (int i = 0; i < 1000 && dev.records().tcpBytes(9100, 1).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(dev.records().tcpBytes(9100, 1), "x") << "the connection was accepted";
    EXPECT_EQ(socketsLeftOpenOnExec(), before);
}

TEST(RawPort, RecordsBytesInOrderPerConnection)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(devsim::parseDescription(R"(<device model="M"/>)", "."),
                       devsim::Options::at(addr.ip()));
    dev.start();
    std::string all;
    {
        Client c(addr.ip(), 9100);
        ASSERT_TRUE(c.connected());
        for (int i = 0; i < 50; ++i) {
            std::string chunk = "\x1b%-12345X@PJL line " + std::to_string(i) + "\r\n";
            all += chunk;
            c.send(chunk);
        }
        std::string binary(256, '\0');
        for (int i = 0; i < 256; ++i)
            binary[i] = static_cast<char>(i);
        all += binary;
        c.send(binary);
        EXPECT_EQ(c.receive(1, 200), ""); // print data gets no answer
    }
    Client second(addr.ip(), 9100);
    second.send("next");
    second.receive(1, 200);
    EXPECT_EQ(dev.records().tcpBytes(9100, 1), all);
    EXPECT_EQ(dev.records().tcpBytes(9100, 2), "next");
}

TEST(RawPort, AnswersJobAccountingLoginsPerAttempt)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(devsim::parseDescription(kDescription, "."), devsim::Options::at(addr.ip()));
    dev.start();
    Client c(addr.ip(), 9100);
    const std::string req = loginRequest("ab", "cd");
    ASSERT_EQ(req.size(), 193u);

    c.send(req.substr(0, 7)); // a frame may arrive in pieces
    c.send(req.substr(7));
    EXPECT_EQ(c.receive(16, 300), ""); // first attempt: silent

    c.send(req);
    std::string head = c.receive(16);
    ASSERT_EQ(head.size(), 16u);
    EXPECT_EQ(head.substr(0, 12), req.substr(0, 12));
    EXPECT_EQ(devsim::getU32(head, 12), 80u);
    std::string body = c.receive(80);
    ASSERT_EQ(body.size(), 80u);
    EXPECT_EQ(body.substr(0, 4), devsim::fromHex("FF F6 00 00"));
    EXPECT_EQ(body.substr(4, 16), devsim::fromHex("FFFFFFFF 00000003 00000064 00000028"));
    EXPECT_EQ(body.substr(68, 12), devsim::fromHex("01 02 03 04 05 06 07 08 09 0A 0B FF"));

    c.send(req);
    head = c.receive(16);
    body = c.receive(devsim::getU32(head, 12));
    EXPECT_EQ(body.substr(0, 2), devsim::fromHex("FF F7"));

    EXPECT_EQ(dev.records().tcpBytes(9100), req + req + req);
}

} // namespace

namespace {

// A handler added from outside: answers "@PJL INFO ID\r\n" with the model.
class InfoIdHandler final : public devsim::FrameHandler {
public:
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        const std::string_view ask = "@PJL INFO ID\r\n";
        if (in.substr(0, ask.size()) != ask.substr(0, std::min(in.size(), ask.size())))
            return Result::NotMine;
        if (in.size() < ask.size())
            return Result::NeedMore;
        consumed = ask.size();
        reply += "@PJL INFO ID\r\n\"QVR T100\"\r\n\x0c";
        return Result::Handled;
    }
};

TEST(RawPort, TakesHandlersFromOutsideAndCountsConnections)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(devsim::parseDescription(R"(<device model="QVR T100"/>)", "."),
                       devsim::Options::at(addr.ip()));
    dev.addRawPortHandler([] { return std::make_unique<InfoIdHandler>(); });
    dev.start();
    {
        Client c(addr.ip(), 9100);
        c.send("@PJL INFO");
        c.send(" ID\r\n");
        EXPECT_EQ(c.receive(27), "@PJL INFO ID\r\n\"QVR T100\"\r\n\x0c");
        EXPECT_EQ(dev.openConnections(), 1);
    }
    for (int i = 0; i < 200 && dev.openConnections() != 0; ++i)
        usleep(10000);
    EXPECT_EQ(dev.openConnections(), 0);
}

} // namespace
