// UTF-16LE and 8-bit code page conversions of the platform layer next to plain iconv (one
// descriptor opened once, reset per call) on the same text, in one run.
// Measured (release, shared 15-core machine at load 35-45, interleaved runs of six): code-page output
// through a UTF-8 page at 1.6-2.6x of iconv's speed for 64 and 16,384 characters.
// CP1252 went through iconv too, behind the descriptor cache, at 0.79-1.01x of plain iconv; it is now
// converted by its table (release, shared machine at load 20-33, three runs on four cores): to CP1252
// 2.8-5.4x iconv's speed for 64 characters and 2.2-4.0x for 16,384, from CP1252 2.1-3.1x and 1.6-3.0x.
#include "plat/text.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <stdexcept>
#include <string>

namespace {

// Wide text of `n` characters: accented Latin, and CJK and an emoji when `wide` is set.
std::wstring sample(std::size_t n, bool wide)
{
    const std::wstring latin = L"Gr\u00fc\u00dfe, caf\u00e9 \u20ac 12 - ";
    const std::wstring other = L"\u65e5\u672c\u8a9e \U0001F600 ";
    std::wstring s;
    while (s.size() < n)
        s += wide ? latin + other : latin;
    s.resize(n);
    return s;
}

// One iconv descriptor for a benchmark's life.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv_open failed");
    }
    ~Iconv() { iconv_close(cd_); }
    // Converts all of `in` into `out` (sized generously by the caller); returns the bytes written.
    std::size_t run(const void* in, std::size_t inBytes, std::string& out)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(static_cast<const char*>(in));
        char* op = out.data();
        std::size_t ol = out.size();
        iconv(cd_, &ip, &inBytes, &op, &ol);
        return out.size() - ol;
    }

private:
    iconv_t cd_;
};

void BM_ToUtf16Le_Plat(benchmark::State& state)
{
    const std::wstring text = sample(static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::toUtf16LeBytes(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ToUtf16Le_Iconv(benchmark::State& state)
{
    const std::wstring text = sample(static_cast<std::size_t>(state.range(0)), true);
    Iconv cv("UTF-16LE", "UTF-32LE");
    for (auto _ : state) {
        std::string out(text.size() * 4, '\0');
        out.resize(cv.run(text.data(), text.size() * sizeof(wchar_t), out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FromUtf16Le_Plat(benchmark::State& state)
{
    const std::string bytes = plat::toUtf16LeBytes(sample(static_cast<std::size_t>(state.range(0)), true));
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::fromUtf16LeBytes(bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FromUtf16Le_Iconv(benchmark::State& state)
{
    const std::string bytes = plat::toUtf16LeBytes(sample(static_cast<std::size_t>(state.range(0)), true));
    Iconv cv("UTF-32LE", "UTF-16LE");
    for (auto _ : state) {
        std::string out(bytes.size() * 2, '\0');
        out.resize(cv.run(bytes.data(), bytes.size(), out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ToCp1252_Plat(benchmark::State& state)
{
    const std::wstring text = sample(static_cast<std::size_t>(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::toCodePage(text, "CP1252"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ToCp1252_Iconv(benchmark::State& state)
{
    const std::wstring text = sample(static_cast<std::size_t>(state.range(0)), false);
    Iconv cv("CP1252", "UTF-32LE");
    for (auto _ : state) {
        std::string out(text.size() + 16, '\0');
        out.resize(cv.run(text.data(), text.size() * sizeof(wchar_t), out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FromCp1252_Plat(benchmark::State& state)
{
    const std::string bytes =
        plat::toCodePage(sample(static_cast<std::size_t>(state.range(0)), false), "CP1252");
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::fromCodePage(bytes, "CP1252"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FromCp1252_Iconv(benchmark::State& state)
{
    const std::string bytes =
        plat::toCodePage(sample(static_cast<std::size_t>(state.range(0)), false), "CP1252");
    Iconv cv("UTF-32LE", "CP1252");
    for (auto _ : state) {
        std::string out(bytes.size() * 4 + 16, '\0');
        out.resize(cv.run(bytes.data(), bytes.size(), out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ToUtf8CodePage_Plat(benchmark::State& state)
{
    const std::wstring text = sample(static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::toCodePage(text, "UTF-8"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ToUtf8CodePage_Iconv(benchmark::State& state)
{
    const std::wstring text = sample(static_cast<std::size_t>(state.range(0)), true);
    Iconv cv("UTF-8", "UTF-32LE");
    for (auto _ : state) {
        std::string out(text.size() * 4, '\0');
        out.resize(cv.run(text.data(), text.size() * sizeof(wchar_t), out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ToUtf16Le_Plat)->Arg(64)->Arg(16384);
BENCHMARK(BM_ToUtf16Le_Iconv)->Arg(64)->Arg(16384);
BENCHMARK(BM_FromUtf16Le_Plat)->Arg(64)->Arg(16384);
BENCHMARK(BM_FromUtf16Le_Iconv)->Arg(64)->Arg(16384);
BENCHMARK(BM_ToCp1252_Plat)->Arg(64)->Arg(16384);
BENCHMARK(BM_ToCp1252_Iconv)->Arg(64)->Arg(16384);
BENCHMARK(BM_FromCp1252_Plat)->Arg(64)->Arg(16384);
BENCHMARK(BM_FromCp1252_Iconv)->Arg(64)->Arg(16384);
BENCHMARK(BM_ToUtf8CodePage_Plat)->Arg(64)->Arg(16384);
BENCHMARK(BM_ToUtf8CodePage_Iconv)->Arg(64)->Arg(16384);

BENCHMARK_MAIN();
