// The packet-based port over a scripted inner port.
#include "device/SPacketBasedDevicePort.h"
#include "scripted_port.h"

#include <gtest/gtest.h>

using namespace VeltorFramework::Common;
using fwtest::PortLog;
using fwtest::ScriptedPort;
using fwtest::Step;

namespace {

class TestPacketPort final : public SPacketBasedDevicePort {
public:
    bool release() override { return close(); }
};

// A packet port of 1024 bytes over a scripted port whose device has `reply` waiting.
struct PacketFixture {
    explicit PacketFixture(std::string reply) : input(std::move(reply)), inner(log, script, input, SUCCESS)
    {
        port.setInnerPort(&inner);
        port.setPacketSize(1024);
        EXPECT_EQ(port.open(), SUCCESS);
        log.calls.clear();
    }
    // Reads `size` bytes; what came back.
    std::string read(std::uint32_t size, DevicePortResult expected = SUCCESS)
    {
        std::string out(size, '\0');
        std::uint32_t got = 12345;
        EXPECT_EQ(port.read(out.data(), size, got, 700), expected);
        out.resize(got);
        return out;
    }
    PortLog log;
    std::deque<Step> script;
    std::string input;
    ScriptedPort inner;
    TestPacketPort port;
};

} // namespace

TEST(PacketPort, ShortReadsServeOnePacket)
{
    PacketFixture f("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(f.read(10), "ABCDEFGHIJ");
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"read 1024 t700"})) << "one inner packet read";
    EXPECT_EQ(f.port.buffered(), 20u);
    EXPECT_EQ(f.read(10), "KLMNOPQRST");
    EXPECT_EQ(f.read(10), "UVWXYZ0123");
    EXPECT_EQ(f.log.calls.size(), 1u) << "the rest came from the buffer";
    f.input = "tail";
    EXPECT_EQ(f.read(10), "tail");
    EXPECT_EQ(f.log.calls.size(), 2u) << "an emptied buffer reads the next packet";
}

TEST(PacketPort, LongAndEmptyReadsGoStraightThrough)
{
    struct Case {
        std::uint32_t size;
        const char* inner;
    } cases[] = {
        {2500, "read 2048 t700"}, {1024, "read 1024 t700"}, {0, "read 0 t700"}, {4096, "read 4096 t700"}};
    for (const Case& c : cases) {
        PacketFixture f(std::string(5000, 'x'));
        std::string got = f.read(c.size);
        EXPECT_EQ(f.log.calls, (std::vector<std::string>{c.inner})) << c.size;
        EXPECT_EQ(got.size(), c.size / 1024 * 1024) << c.size;
        EXPECT_EQ(f.port.buffered(), 0u) << "nothing kept for a long read";
    }
}

TEST(PacketPort, BufferedBytesComeFirstUntilDiscarded)
{
    PacketFixture f(std::string(40, 'a'));
    EXPECT_EQ(f.read(10).size(), 10u);
    EXPECT_EQ(f.read(2000), std::string(30, 'a')) << "the buffered rest, without an inner read";
    EXPECT_EQ(f.log.calls.size(), 1u);

    f.input = std::string(40, 'b');
    EXPECT_EQ(f.read(10), std::string(10, 'b'));
    EXPECT_TRUE(f.port.discardInput());
    EXPECT_EQ(f.port.buffered(), 0u);
    f.input = "c";
    EXPECT_EQ(f.read(10), "c") << "after the discard the next read goes to the device";

    f.input = std::string(40, 'd');
    EXPECT_EQ(f.read(10).size(), 10u);
    EXPECT_TRUE(f.port.close());
    EXPECT_EQ(f.port.buffered(), 0u) << "close drops the rest too";
}

TEST(PacketPort, AFailedPacketReadKeepsNothing)
{
    PacketFixture f(std::string(30, 'z'));
    f.script = {{TIMEOUT}};
    EXPECT_EQ(f.read(10, TIMEOUT), "");
    EXPECT_EQ(f.port.buffered(), 0u);
    EXPECT_EQ(f.read(10), std::string(10, 'z')) << "the next read asks again";
}

TEST(PacketPort, WithoutAnInnerPortOrPacketSize)
{
    TestPacketPort bare;
    std::uint32_t n = 0;
    char b[8];
    EXPECT_EQ(bare.open(), MISUSE);
    EXPECT_FALSE(bare.isOpen());
    EXPECT_EQ(bare.read(b, 8, n, 0), MISUSE);
    EXPECT_EQ(bare.write(b, 8, n, 0), MISUSE);
    EXPECT_EQ(bare.requestOnEndpointZero(0xC1, 0, 0, 0, b, 8, n, 0), MISUSE);
    EXPECT_FALSE(bare.discardInput());
    EXPECT_FALSE(bare.close());

    PacketFixture f(std::string(30, 'q'));
    f.port.setPacketSize(0);
    EXPECT_EQ(f.read(10), std::string(10, 'q'));
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"read 10 t700"})) << "no packet handling";
    EXPECT_EQ(f.port.write("abc", 3, n, 9), SUCCESS);
    EXPECT_EQ(f.log.written, "abc") << "writes pass through";
}
