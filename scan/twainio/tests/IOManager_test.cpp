// The I/O manager over scripted port modules: the lines of a new manager, the modules tried for
// each kind of device, Execute's phases, retries, chunks, callbacks and time-outs, and two managers
// open at once.
#include "IoHub/IOManager.h"
#include "PortScript.h"
#include "TestConfig.h"

#include "plat/trace.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <numeric>

using twainiotest::ChunkLog;
using twainiotest::portScript;
using twainiotest::TestConfig;

namespace {

class IOManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twainiotest::writeDebugIni("[Modules]\nIOManager=1\n");
        portScript().reset();
    }
    // The captured lines that begin with the text.
    std::vector<std::string> linesStarting(const std::string& head) const
    {
        std::vector<std::string> out;
        for (const std::string& l : trace_.lines())
            if (l.rfind(head, 0) == 0)
                out.push_back(l);
        return out;
    }
    // The size and time-out of each call of one operation.
    static std::vector<std::pair<unsigned long, unsigned long>> calls(const std::string& op)
    {
        std::vector<std::pair<unsigned long, unsigned long>> out;
        for (const auto& c : portScript().of(op))
            out.emplace_back(c.size, c.timeoutMs);
        return out;
    }

    plat::TraceCapture trace_;
    qvrtest::ScopedFakeClock clock_;
    TestConfig network_ = TestConfig::network("192.0.2.1", 9000);
    TestConfig local_ = TestConfig::local(0x1234, 0x5678, "Scanner");
};

} // namespace

TEST_F(IOManagerTest, ANewManagerLogsItsFourLines)
{
    IOManager m;
    const std::vector<std::string> expected = {"IOManager", "SetTimeouts: 0, 0",
                                               "SetWriteCallback: 0x0, 65536", "SetReadCallback: 0x0, 65536"};
    std::vector<std::string> lines;
    for (const std::string& l : trace_.lines())
        if (l.rfind("Module ", 0) != 0)
            lines.push_back(l);
    EXPECT_EQ(lines, expected);
}

TEST_F(IOManagerTest, EachKindOfDeviceTriesItsModulesInOrder)
{
    {
        IOManager m;
        ASSERT_TRUE(m.Open(&network_));
        EXPECT_EQ(portScript().trail(), (std::vector<std::string>{"net:load", "net:create", "net:open"}));
    }
    EXPECT_EQ(portScript().trail().back(), "net:unload");

    // The first local module whose port does not open is gone before the next is tried.
    portScript().reset();
    trace_.clear();
    portScript().openFails = {"direct"};
    IOManager m;
    EXPECT_FALSE(m.Open(&local_));
    EXPECT_EQ(portScript().trail(),
              (std::vector<std::string>{"direct:load", "direct:create", "direct:open", "direct:destroy",
                                        "direct:unload", "usb:load", "usb:unload"}));
    EXPECT_EQ(linesStarting("Open: ").size(), 4u);
    EXPECT_EQ(linesStarting("Open: can't open port by '").size(), 1u);
    EXPECT_EQ(linesStarting("Open: can't get proc address in '").size(), 1u);
    EXPECT_EQ(linesStarting("Open: device not found!").size(), 1u);
    // A failed open leaves the manager closed.
    EXPECT_TRUE(m.Close());
    EXPECT_EQ(m.Write("x", 1), 0u);

    portScript().reset();
    trace_.clear();
    portScript().noPort = {"direct"};
    EXPECT_FALSE(m.Open(&local_));
    EXPECT_EQ(linesStarting("Open: can't get port by '").size(), 1u);

    portScript().reset();
    trace_.clear();
    ASSERT_TRUE(m.Open(&local_));
    EXPECT_EQ(portScript().trail(),
              (std::vector<std::string>{"direct:load", "direct:create", "direct:open"}));
    EXPECT_EQ(linesStarting("Open: port opened by '").size(), 1u);
}

TEST_F(IOManagerTest, ExecuteMovesExactlyTheRequestAndTheExpectedCount)
{
    IOManager m;
    ASSERT_TRUE(m.Open(&network_));
    std::string response(64, '\xEE');
    unsigned long size = 10;
    ASSERT_TRUE(m.Execute("ABCDEF", 6, response.data(), &size));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(response.substr(0, 10), std::string("\0\1\2\3\4\5\6\7\x8\x9", 10));
    EXPECT_EQ(response[10], '\xEE');
    EXPECT_EQ(calls("write"), (std::vector<std::pair<unsigned long, unsigned long>>{{6, 500}}));
    EXPECT_EQ(calls("read"), (std::vector<std::pair<unsigned long, unsigned long>>{{10, 5000}}));
    EXPECT_EQ(linesStarting("Execute: done [10 bytes: 00 01 02 03 04 05 06 07 08 09]").size(), 1u);

    // A request and no response buffer: written, the count set to 0, a dump of no bytes.
    size = 99;
    EXPECT_TRUE(m.Execute("AB", 2, nullptr, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(linesStarting("Execute: [2 bytes: 41 42], expected 0 bytes response").size(), 1u);
    EXPECT_EQ(linesStarting("Execute: done [0 bytes:]").size(), 1u);
    // A count of 0 only writes; no request only reads.
    size = 0;
    EXPECT_TRUE(m.Execute("AB", 2, response.data(), &size));
    size = 3;
    EXPECT_TRUE(m.Execute(nullptr, 0, response.data(), &size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(portScript().of("write").size(), 3u);
    EXPECT_EQ(portScript().of("read").size(), 2u);
}

TEST_F(IOManagerTest, StallsRetryOnceAfterASecondAndPiecesRenewTheAttempts)
{
    IOManager m;
    ASSERT_TRUE(m.Open(&network_));
    portScript().answer = [](const std::string& op, unsigned long size, unsigned long) {
        return op == "write" ? 0ul : size;
    };
    std::string response(8, '\0');
    unsigned long size = 8;
    EXPECT_FALSE(m.Execute("ABC", 3, response.data(), &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(portScript().of("write").size(), 2u);
    EXPECT_TRUE(portScript().of("read").empty());
    EXPECT_EQ(clock_->sleeps(), std::vector<std::uint64_t>{1000});
    EXPECT_EQ(linesStarting("Execute: write failed (spent ").size(), 2u);
    EXPECT_EQ(linesStarting("Execute: written 0 of 3 bytes (spent ").size(), 1u);
    EXPECT_EQ(linesStarting("Execute: failed [0 bytes:]!").size(), 1u);

    // Reads of 3 bytes with a stall after each: every piece renews the two attempts.
    portScript().answer = [](const std::string& op, unsigned long size, unsigned long n) {
        return op == "write" ? size : n % 2 ? 0ul : 3ul;
    };
    size = 8;
    EXPECT_TRUE(m.Execute("ABC", 3, response.data(), &size));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(calls("read"), (std::vector<std::pair<unsigned long, unsigned long>>{
                                 {8, 5000}, {5, 5000}, {5, 5000}, {2, 5000}, {2, 5000}}));
    EXPECT_EQ(response, std::string("\0\1\2\3\4\5\6\7", 8));
}

TEST_F(IOManagerTest, ChunksAndDefaultTimeOutsFollowTheBytesStillToMove)
{
    IOManager m;
    ChunkLog reads, writes;
    m.SetReadCallback(&reads, 65536);
    m.SetWriteCallback(&writes, 0);
    ASSERT_TRUE(m.Open(&network_));
    std::vector<char> response(200000);
    unsigned long size = response.size();
    const std::string request(120000, 'R');
    ASSERT_TRUE(m.Execute(request.data(), request.size(), response.data(), &size));
    EXPECT_EQ(calls("read"), (std::vector<std::pair<unsigned long, unsigned long>>{
                                 {65536, 9000}, {65536, 7689}, {65536, 6378}, {3392, 5067}}));
    ASSERT_EQ(reads.chunks.size(), 4u);
    EXPECT_EQ(reads.chunks[3].size(), 3392u);
    EXPECT_EQ(reads.chunks[3][0], static_cast<char>(3 * 65536 & 0xFF));
    // A write callback with chunk 0: all that remains in each call, and the callback after it.
    EXPECT_EQ(calls("write"), (std::vector<std::pair<unsigned long, unsigned long>>{{120000, 2900}}));
    EXPECT_EQ(writes.chunks, std::vector<std::string>{request});

    // 1000 bytes with read time-out 0 wait 5020 ms; a set time-out goes to every call as it is.
    portScript().calls.clear();
    size = 1000;
    m.Execute(nullptr, 0, response.data(), &size);
    m.SetTimeouts(0, 1500);
    size = 1000;
    m.Execute(nullptr, 0, response.data(), &size);
    EXPECT_EQ(calls("read"),
              (std::vector<std::pair<unsigned long, unsigned long>>{{1000, 5020}, {1000, 1500}}));
}

TEST_F(IOManagerTest, SingleReadsAndWritesOfANewManagerGetTheDefaultTimeOuts)
{
    IOManager m;
    ASSERT_TRUE(m.Open(&network_));
    char buffer[100];
    EXPECT_EQ(m.Read(buffer, sizeof buffer), 100u);
    EXPECT_EQ(m.Write(buffer, 50), 50u);
    m.SetTimeouts(300, 700);
    m.Read(buffer, sizeof buffer);
    m.Write(buffer, 50);
    EXPECT_EQ(calls("read"), (std::vector<std::pair<unsigned long, unsigned long>>{{100, 5002}, {100, 700}}));
    EXPECT_EQ(calls("write"), (std::vector<std::pair<unsigned long, unsigned long>>{{50, 501}, {50, 300}}));
}

TEST_F(IOManagerTest, TheDumpShowsEightyBytesAndThenItsCut)
{
    IOManager m;
    ASSERT_TRUE(m.Open(&network_));
    std::vector<unsigned char> request(100);
    std::iota(request.begin(), request.end(), 0x50);
    unsigned long size = 0;
    m.Execute(request.data(), request.size(), nullptr, &size);
    std::string dump = "100 bytes:";
    for (int i = 0; i < 80; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", 0x50 + i);
        dump += hex;
    }
    dump += " a...";
    ASSERT_EQ(dump.size(), 255u);
    EXPECT_EQ(linesStarting("Execute: [" + dump + "], expected 0 bytes response").size(), 1u);
}

TEST_F(IOManagerTest, ClosedManagersAndControlTransfers)
{
    IOManager m;
    unsigned long size = 4;
    char buffer[4];
    EXPECT_FALSE(m.Execute("A", 1, buffer, &size));
    EXPECT_EQ(m.Read(buffer, 4), 0u);
    EXPECT_TRUE(m.Close());
    EXPECT_FALSE(m.ExecuteEP0(1, 2, 3, 4, buffer, &size));
    ASSERT_TRUE(m.Open(&network_));
    EXPECT_FALSE(m.ExecuteEP0(0, 0, 0, 0, nullptr, nullptr));
    EXPECT_TRUE(m.Close());
    EXPECT_TRUE(m.Close());
    // A closed manager opens again.
    EXPECT_TRUE(m.Open(&local_));
}

TEST_F(IOManagerTest, TwoOpenManagersKeepTheirOwnModules)
{
    auto second = std::make_unique<IOManager>();
    IOManager first;
    ASSERT_TRUE(first.Open(&network_));
    ASSERT_TRUE(second->Open(&network_));
    // The second's open did not close the first's port, nor its Close unload the module under it.
    ASSERT_TRUE(second->Close());
    EXPECT_EQ(portScript().of("unload").size(), 0u);
    char buffer[16];
    unsigned long size = sizeof buffer;
    EXPECT_TRUE(first.Execute("A", 1, buffer, &size));
    second.reset();
    EXPECT_EQ(portScript().of("close").size(), 1u);
    ASSERT_TRUE(first.Close());
    EXPECT_EQ(portScript().of("unload").size(), 1u);
}
