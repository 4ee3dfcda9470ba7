// GET of a 10 KB and a 1 MB document from the simulated device: through the device I/O client
// (construct, Initialize, Connect, Get, Disconnect, as callers do) next to a plain libcurl loop
// that also makes a new handle and connection per request, in one run.
// Measured (release, on a shared 15-core machine): the client 0.86x-1.09x of the plain loop at 10 KB
// and 0.77x-0.89x at 1 MB (five runs); per GET it makes the same system calls as the plain loop (one
// connect, one request, one read, close: no extra round trip or wait), and 177 k instructions against
// 116 k under callgrind at 10 KB. With the body copied once into the caller's buffer (no zero-filling
// first): 0.87x-1.05x at 10 KB and 0.76x-1.07x at 1 MB (two runs).
#include "deviceio/HTTPClient.h"
#include "devsim/device.h"
#include "plat/text.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A simulated device serving /bench/10k and /bench/1m on the first free 127.0.0.N from 254 down.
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
        for (int n = 254; n >= 200; --n) {
            auto d = std::make_unique<devsim::Device>(devsim::parseDescription(xml, "."),
                                                      devsim::Options::at("127.0.0." + std::to_string(n)));
            try {
                d->start();
                return d;
            } catch (const std::runtime_error&) {
            }
        }
        throw std::runtime_error("no loopback address with a free port 80");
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

BENCHMARK(BM_HttpClientGet)->Arg(10 * 1024)->Arg(1024 * 1024)->UseRealTime();
BENCHMARK(BM_PlainCurlGet)->Arg(10 * 1024)->Arg(1024 * 1024)->UseRealTime();
BENCHMARK_MAIN();
