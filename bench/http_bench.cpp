// GET of a 10 KB and a 1 MB document from the simulated device: through the one bounded device
// exchange (DeviceFetch), through the device I/O client on it (construct, Initialize, Connect, Get,
// Disconnect, as callers do) and through a plain libcurl loop that also makes a new handle and
// connection per request, in one run. The three run interleaved, five times each by default, so a
// change of load on a shared machine falls on all of them alike; compare the medians.
// Goal: the bounded exchange at 0.9x of the plain loop or better at 1 MB.
// Measured (release, shared 15-core machine at load 10-15, two runs of ten interleaved repetitions):
// at 1 MB the exchange 1.06x and 0.98x of the plain loop, the client 0.95x and 0.95x; at 10 KB the
// exchange 0.92x and 0.98x, the client 0.96x and 1.04x. Run one after another (the earlier
// 0.76x of the client), whichever ran in a busier second lost.
#include "DeviceIO/DeviceFetch.h"
#include "bench_main.h"
#include "deviceio/HTTPClient.h"
#include "devsim/device.h"
#include "loopback_device.h"
#include "plat/text.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A simulated device serving /bench/10k and /bench/1m on a loopback address this run holds.
devsim::Device& device()
{
    static std::unique_ptr<devsim::Device> dev = [] {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        std::string xml = "<device model=\"QVR T100\"><http>"
                          "<path name=\"/bench/10k\"><answer status=\"200\" body=\"" +
                          std::string(10 * 1024, 'x') +
                          "\"/></path>"
                          "<path name=\"/bench/1m\"><answer status=\"200\" body=\"" +
                          std::string(1024 * 1024, 'y') + "\"/></path></http></device>";
        return qvrbench::deviceOnHeldAddress([&xml](const std::string& ip) {
            return std::make_unique<devsim::Device>(devsim::parseDescription(xml, "."),
                                                    devsim::Options::at(ip));
        });
    }();
    return *dev;
}

const char* pathFor(std::int64_t size)
{
    return size == 10 * 1024 ? "/bench/10k" : "/bench/1m";
}

void BM_HttpClientGet(benchmark::State& state)
{
    const std::wstring host = plat::fromUtf8(device().ip());
    const std::wstring path = plat::fromUtf8(pathFor(state.range(0)));
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        QVR::DeviceIO::HTTPClient c;
        c.Initialize(host);
        c.Connect();
        if (c.Get(path, bytes) != state.range(0)) {
            state.SkipWithError("short body");
            break;
        }
        c.Disconnect();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The one bounded device exchange, its reply kept from one request to the next as the plain loop
// keeps its body.
void BM_DeviceFetchGet(benchmark::State& state)
{
    QVR::DeviceIO::FetchRequest request;
    request.host = device().ip();
    request.target = pathFor(state.range(0));
    request.agent = "QVR";
    request.headers = {"Accept: */*"};
    QVR::DeviceIO::HttpReply reply;
    for (auto _ : state) {
        if (!QVR::DeviceIO::DeviceFetch(request, reply).ok() ||
            static_cast<std::int64_t>(reply.Body().size()) != state.range(0)) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_PlainCurlGet(benchmark::State& state)
{
    const std::string url = "http://" + device().ip() + pathFor(state.range(0));
    std::string body;
    for (auto _ : state) {
        body.clear();
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        CURLcode rc = curl_easy_perform(c);
        curl_easy_cleanup(c);
        if (rc != CURLE_OK || static_cast<std::int64_t>(body.size()) != state.range(0)) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DeviceFetchGet)->Arg(10 * 1024)->Arg(1024 * 1024)->UseRealTime();
BENCHMARK(BM_HttpClientGet)->Arg(10 * 1024)->Arg(1024 * 1024)->UseRealTime();
BENCHMARK(BM_PlainCurlGet)->Arg(10 * 1024)->Arg(1024 * 1024)->UseRealTime();
// The benchmarks, interleaved and repeated unless the command line says otherwise.
int main(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repeat[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    return qvrbench::runWithDefaults(argc, argv, {interleave, repeat, aggregates});
}
