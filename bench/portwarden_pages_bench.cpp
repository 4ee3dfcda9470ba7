// The port's page writer against tiffcp: 100 A4 pages at the fax resolution (1678 x 2292, 8-bit grey,
// black bars on white), written by the spooler's 4 KiB writes into the page file, beside tiffcp
// copying the same pages from an uncompressed multi-page TIFF into an LZW one, also side by side
// (BM_PageWriterBesideTiffcp, the goal's row). Measured (release, six pairs a run, five runs at
// load 2.7-3.7): 0.99x, 1.00x, 0.98x, 0.99x, 0.97x; 1.42-1.44 s a side.
#include "PageWriter.h"
#include "brief.h"
#include "goal.h"
#include "turns.h"

#include "bench_home.h"

#include <plat/folders.h>
#include <plat/process.h>
#include <plat/text.h>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 1678, kHeight = 2292;
constexpr int kPages = 100;
constexpr std::size_t kWrite = 4096;

struct Pages {
    std::vector<std::uint8_t> pixels;
    std::string block, record;
    fs::path root, uncompressed;

    Pages()
    {
        qvrbench::useTemporaryHome();
        root = plat::tempDir();
        fs::create_directories(root);
        pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0xFF);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            if ((y / 60) % 3 == 0)
                std::memset(pixels.data() + static_cast<std::size_t>(y) * kWidth + 100, 0, kWidth - 200);
        block.assign(kJobParameterBlockSize, '\0');
        const std::uint32_t size = kJobParameterBlockSize;
        std::memcpy(block.data(), &size, 4);
        const std::uint32_t header[5] = {kPageTag, 20, kWidth * kHeight, kWidth, kHeight};
        record.assign(reinterpret_cast<const char*>(header), sizeof header);
        record.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());

        uncompressed = root / "pages.tif";
        TIFF* tif = TIFFOpen(uncompressed.c_str(), "w");
        for (int p = 0; p < kPages && tif; ++p) {
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
            for (std::uint32_t y = 0; y < kHeight; ++y)
                TIFFWriteScanline(tif, pixels.data() + static_cast<std::size_t>(y) * kWidth, y, 0);
            TIFFWriteDirectory(tif);
        }
        if (tif)
            TIFFClose(tif);
    }
};

Pages& pages()
{
    static Pages p;
    return p;
}

// The page writer over the pages; the page file's path in `path`, false when a page is missing.
bool writePages(const Pages& p, std::wstring& path)
{
    PageWriter writer;
    if (FAILED(writer.Open()))
        return false;
    writer.Write(p.block.data(), p.block.size());
    for (int page = 0; page < kPages; ++page)
        for (std::size_t at = 0; at < p.record.size(); at += kWrite)
            writer.Write(p.record.data() + at, std::min(kWrite, p.record.size() - at));
    writer.Finish();
    const bool whole = writer.PageCount() == kPages && !FAILED(writer.Status());
    path = writer.PagePath();
    writer.Close();
    return whole;
}

bool tiffcp(const Pages& p, const fs::path& out)
{
    plat::Process tiffcp;
    return tiffcp.start("tiffcp", {"-c", "lzw", "-r", "4", p.uncompressed.string(), out.string()}) &&
           tiffcp.wait() == plat::Process::WaitResult::Exited && tiffcp.exitCode() == 0;
}

void BM_PageWriter100A4(benchmark::State& state)
{
    Pages& p = pages();
    for (auto _ : state) {
        std::wstring path;
        if (!writePages(p, path))
            state.SkipWithError("pages missing");
        state.PauseTiming();
        fs::remove(plat::toUtf8(path));
        state.ResumeTiming();
    }
}

void BM_Tiffcp100A4(benchmark::State& state)
{
    Pages& p = pages();
    const fs::path out = p.root / "tiffcp.tif";
    for (auto _ : state) {
        if (!tiffcp(p, out))
            state.SkipWithError("tiffcp failed");
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
    }
}

// The page writer and tiffcp in every iteration, in turns, each timed until its file is written
// (its removal is not): x_tiffcp is the median of the pairs' ratios.
void BM_PageWriterBesideTiffcp(benchmark::State& state)
{
    Pages& p = pages();
    const fs::path out = p.root / "tiffcp.tif";
    using Clock = std::chrono::steady_clock;
    const auto writer = [&p](double& seconds) {
        const Clock::time_point start = Clock::now();
        std::wstring path;
        const bool ok = writePages(p, path);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        fs::remove(plat::toUtf8(path));
        return ok;
    };
    const auto copy = [&p, &out](double& seconds) {
        const Clock::time_point start = Clock::now();
        const bool ok = tiffcp(p, out);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        fs::remove(out);
        return ok;
    };
    qvrbench::inTurns(state, writer, copy, "x_tiffcp", "pages missing or tiffcp failed");
}

} // namespace

BENCHMARK(BM_PageWriter100A4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiffcp100A4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageWriterBesideTiffcp)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(qvrbench::briefOr(1, 6));
int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_PageWriterBesideTiffcp", "BM_Tiffcp100A4", qvrbench::Goal::TimeWithin, 1.5, "x_tiffcp"}});
}
