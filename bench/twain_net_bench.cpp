// 32 MB answered by the simulated scanner over loopback TCP: through IoHub's Execute on the network
// port, and through a plain recv loop on one socket, the two in turns in every iteration.
// Measured (release, five runs at load 25-27, side by side): 0.99-1.02x of the loop's time.
#include "IoHub/IOManager.h"
#include "bench_home.h"
#include "goal.h"
#include "turns.h"

#include "devsim/scanner.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned long kReply = 32ul << 20;

// The scanner: every "GO" is answered with 32 MB.
devsim::ScannerPort& scanner()
{
    static auto script = std::make_shared<devsim::ScannerScript>(
        std::vector<devsim::ScannerExchange>{devsim::ScannerExchange::whole("GO", std::string(kReply, 's'))},
        true);
    static devsim::ScannerPort port(script, "127.0.0.1");
    static bool started = (port.start(), true);
    (void)started;
    return port;
}

// A network device on the scanner's port.
class BenchConfig final : public IOConfig {
public:
    explicit BenchConfig(unsigned short port) : m_port(port) {}
    int Reserved1() override { return 0; }
    int GetProductID() override { return 0; }
    int GetVendorID() override { return 0; }
    int GetSelect() override { return 0; }
    int Reserved5() override { return 0; }
    int GetDeviceName(char* buffer, unsigned long size) override
    {
        if (buffer && size)
            buffer[0] = '\0';
        return 0;
    }
    bool GetNetworkAddress(char* buffer, unsigned long size) override
    {
        if (buffer && size > 9)
            std::strcpy(buffer, "127.0.0.1");
        return true;
    }
    unsigned short GetNetworkPort() override { return m_port; }

private:
    unsigned short m_port;
};

// A plain socket on the scanner's port; -1 when it does not connect.
int plainConnection()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(scanner().port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// One "GO" and its whole reply by a recv loop; false when the connection is lost.
bool plainExchange(int s, std::string& reply)
{
    if (::send(s, "GO", 2, MSG_NOSIGNAL) != 2)
        return false;
    unsigned long got = 0;
    while (got < kReply) {
        const ssize_t n = ::recv(s, reply.data() + got, kReply - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<unsigned long>(n);
    }
    return true;
}

// IoHub's Execute beside the plain recv loop on a connection of its own, in turns: x_recv is
// Execute's time over the loop's.
void BM_IoHubExecute(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    BenchConfig config(scanner().port());
    IOManager m;
    const int s = plainConnection();
    if (!m.Open(&config) || s < 0) {
        if (s >= 0)
            ::close(s);
        state.SkipWithError("no connection");
        return;
    }
    std::string reply(kReply, '\0'), plain(kReply, '\0');
    qvrbench::inTurns(
        state,
        [&](double&) {
            unsigned long size = kReply;
            return m.Execute("GO", 2, reply.data(), &size) && size == kReply;
        },
        [&](double&) { return plainExchange(s, plain); }, "x_recv", "short reply or connection lost");
    ::close(s);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReply);
}

// The plain recv loop alone.
void BM_PlainRecv(benchmark::State& state)
{
    const int s = plainConnection();
    if (s < 0) {
        state.SkipWithError("no connection");
        return;
    }
    std::string reply(kReply, '\0');
    for (auto _ : state)
        if (!plainExchange(s, reply)) {
            state.SkipWithError("connection lost");
            break;
        }
    ::close(s);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReply);
}

} // namespace

BENCHMARK(BM_IoHubExecute)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PlainRecv)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {}, {{"BM_IoHubExecute", "BM_PlainRecv", qvrbench::Goal::TimeWithin, 1.2, "x_recv"}});
}
