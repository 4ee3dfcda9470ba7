// MD5 of 1 MiB: the common library's digest next to OpenSSL's in one run.
#include "bench_data.h"
#include "common/MD5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

namespace {

const std::vector<unsigned char>& input()
{
    return qvrbench::pseudoRandomMiB();
}

void BM_Md5Common(benchmark::State& state)
{
    const auto& data = input();
    for (auto _ : state) {
        MD5 md5;
        md5.Update(data.data(), data.size());
        md5.Final();
        benchmark::DoNotOptimize(md5.GetDigestBytes()[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_Md5OpenSsl(benchmark::State& state)
{
    const auto& data = input();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(md[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

} // namespace

BENCHMARK(BM_Md5Common);
BENCHMARK(BM_Md5OpenSsl);
BENCHMARK_MAIN();
