// A 4 MB reply from the simulated device: through SendMultipartRequest (one bounded device exchange
// per request, as the program makes) next to a bare Boost.Asio exchange that sends the same request
// bytes and reads the reply to the end of the stream. Goal: within 1.3x of the bare read.
// Measured (release, shared 15-core machine at load 10, six interleaved repetitions): 6.1 ms against
// 5.2 ms wall (1.18x), CPU 4.0 ms against 3.2 ms.
#include "S2PCHttpClient.h"

#include "devsim/device.h"
#include "loopback_device.h"

#include <utility> // before Asio, which uses std::exchange without it

#include <boost/asio.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A simulated device serving /bench/4m on a loopback address this run holds.
devsim::Device& device()
{
    static std::unique_ptr<devsim::Device> dev = [] {
        const std::string xml =
            "<device model=\"QVR M300\"><http><path name=\"/bench/4m\"><answer status=\"200\" "
            "body=\"" +
            std::string(4 * 1024 * 1024, 'z') + "\"/></path></http></device>";
        return qvrbench::deviceOnHeldAddress([&xml](const std::string& ip) {
            return std::make_unique<devsim::Device>(devsim::parseDescription(xml, "."),
                                                    devsim::Options::at(ip));
        });
    }();
    return *dev;
}

// Measures send multipart request.
void BM_SendMultipartRequest(benchmark::State& state)
{
    const std::string host = device().ip();
    for (auto _ : state) {
        std::string content;
        if (SendMultipartRequest(host, "/bench/4m", "", content, 100) != "SUCCESS" ||
            content.size() != 4u << 20)
            state.SkipWithError("request failed");
        benchmark::DoNotOptimize(content);
    }
    state.SetBytesProcessed(state.iterations() * (4 << 20));
}
BENCHMARK(BM_SendMultipartRequest)->Unit(benchmark::kMillisecond);

// Measures bare asio read.
void BM_BareAsioRead(benchmark::State& state)
{
    using boost::asio::ip::tcp;
    const std::string host = device().ip();
    const std::string request = CS2PCHttpClient::BuildRequest(host, "/bench/4m", "");
    for (auto _ : state) {
        boost::asio::io_context io;
        tcp::socket socket(io);
        socket.connect(tcp::endpoint(boost::asio::ip::make_address(host), 80));
        boost::asio::write(socket, boost::asio::buffer(request));
        std::string reply;
        boost::system::error_code ec;
        boost::asio::read(socket, boost::asio::dynamic_buffer(reply), ec);
        if (reply.size() < 4u << 20)
            state.SkipWithError("short reply");
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(state.iterations() * (4 << 20));
}
BENCHMARK(BM_BareAsioRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
