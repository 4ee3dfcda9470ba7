// One A4 page at fine resolution (1678 x 2292 grey: lines of text-like strokes, a photo-like
// gradient band) as the engine prepares it: scaled to 1728 pixels, halftoned to 1 bit, and coded
// as T.6; beside the coding, libtiff's G4 encoder on the same 1-bit page (min-is-white, the bits
// inverted beforehand and not timed) into a TIFF in memory, one strip. Goal: the coding within 1.5x
// of libtiff's, read from the two side by side (BM_EncodeBesideLibtiffG4).
// Measured (release, a shared 15-core machine, three runs): coding 3.5-4.0 ms against libtiff's
// 11.4-11.7 ms (0.3x); scaling 0.28-0.34 ms; halftoning 38-55 ms a page. Side by side (five runs
// at load 3.6-4.0): 0.33x in each, 3.2 ms against 9.6 ms.
#include "FaxPage.h"
#include "G4Coder.h"
#include "goal.h"
#include "turns.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The grey A4 page: white with strokes in text lines, and a gradient band across the middle.
const Bitmap& GreyPage()
{
    static const std::unique_ptr<Bitmap> page = [] {
        auto p = std::make_unique<Bitmap>(1678, 2292);
        std::uint8_t* px = p->LockBits();
        std::memset(px, 255, std::size_t(p->Stride()) * p->Height());
        std::mt19937 rng(7);
        for (std::uint32_t line = 100; line + 40 < 2292; line += 48) {
            if (line > 900 && line < 1300) {
                for (std::uint32_t y = line; y < line + 48; ++y)
                    for (std::uint32_t x = 100; x < 1578; ++x)
                        px[y * p->Stride() + x] = static_cast<std::uint8_t>((x / 6 + y / 3) % 256);
                continue;
            }
            for (std::uint32_t x = 100; x + 20 < 1578; x += 14 + rng() % 6)
                for (std::uint32_t y = line + 8 + rng() % 12; y < line + 30; ++y)
                    for (std::uint32_t i = 0; i < 3 + rng() % 8; ++i)
                        px[y * p->Stride() + x + i] = static_cast<std::uint8_t>(rng() % 60);
        }
        return p;
    }();
    return *page;
}

const Bitmap& MonoPage()
{
    static const std::unique_ptr<Bitmap> page = ConvertToHalftone(*ScaleToFaxPage(GreyPage(), true, 1728));
    return *page;
}

// A TIFF file in memory for libtiff's client calls.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    toff_t at = 0;
};

tmsize_t MemRead(thandle_t, void*, tmsize_t)
{
    return 0;
}
tmsize_t MemWrite(thandle_t h, void* data, tmsize_t n)
{
    auto* f = static_cast<MemoryFile*>(h);
    if (f->at + n > f->bytes.size())
        f->bytes.resize(f->at + n);
    std::memcpy(f->bytes.data() + f->at, data, static_cast<std::size_t>(n));
    f->at += n;
    return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    f->at = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->at + off : f->bytes.size() + off;
    return f->at;
}
int MemClose(thandle_t)
{
    return 0;
}
toff_t MemSize(thandle_t h)
{
    return static_cast<MemoryFile*>(h)->bytes.size();
}
int MemMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void MemUnmap(thandle_t, void*, toff_t) {}

void BM_ScaleToFaxPage(benchmark::State& state)
{
    const Bitmap& grey = GreyPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaleToFaxPage(grey, true, 1728));
}
BENCHMARK(BM_ScaleToFaxPage)->Unit(benchmark::kMillisecond);

void BM_ConvertToHalftone(benchmark::State& state)
{
    const auto scaled = ScaleToFaxPage(GreyPage(), true, 1728);
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertToHalftone(*scaled));
}
BENCHMARK(BM_ConvertToHalftone)->Unit(benchmark::kMillisecond);

// The T.6 code of the page; false when the coder failed.
bool encode(const Bitmap& page, std::uint32_t& size)
{
    PageData data;
    if (!EncodePageG4(page, data, size))
        return false;
    benchmark::DoNotOptimize(data.get());
    return true;
}

// The 1-bit page's bits inverted, as libtiff's min-is-white page takes them.
std::vector<std::uint8_t> inverted(const Bitmap& page)
{
    const std::uint32_t rowBytes = (page.Width() + 7) / 8;
    std::vector<std::uint8_t> bits(std::size_t(rowBytes) * page.Height());
    for (std::uint32_t y = 0; y < page.Height(); ++y)
        for (std::uint32_t i = 0; i < rowBytes; ++i)
            bits[y * rowBytes + i] = static_cast<std::uint8_t>(~page.Pixels()[y * page.Stride() + i]);
    return bits;
}

// libtiff's G4 encoder on the inverted page into a TIFF in memory, one strip; the file's size.
bool libtiffG4(const Bitmap& page, std::vector<std::uint8_t>& bits, std::size_t& size)
{
    MemoryFile file;
    file.bytes.reserve(1 << 20);
    TIFF* tif =
        TIFFClientOpen("page", "w", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.Width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.Height());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.Height());
    const bool ok = TIFFWriteEncodedStrip(tif, 0, bits.data(), static_cast<tmsize_t>(bits.size())) >= 0;
    TIFFClose(tif);
    size = file.bytes.size();
    return ok;
}

void BM_EncodePageG4(benchmark::State& state)
{
    const Bitmap& page = MonoPage();
    std::uint32_t size = 0;
    for (auto _ : state)
        if (!encode(page, size))
            std::abort();
    state.counters["bytes"] = size;
}
BENCHMARK(BM_EncodePageG4)->Unit(benchmark::kMillisecond);

void BM_LibtiffG4(benchmark::State& state)
{
    const Bitmap& page = MonoPage();
    std::vector<std::uint8_t> bits = inverted(page);
    TIFFSetWarningHandler(nullptr);
    std::size_t size = 0;
    for (auto _ : state)
        if (!libtiffG4(page, bits, size))
            std::abort();
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_LibtiffG4)->Unit(benchmark::kMillisecond);

// The coding and libtiff's encoder in every iteration, in turns: x_libtiff is the median of the
// pairs' ratios.
void BM_EncodeBesideLibtiffG4(benchmark::State& state)
{
    const Bitmap& page = MonoPage();
    std::vector<std::uint8_t> bits = inverted(page);
    TIFFSetWarningHandler(nullptr);
    std::uint32_t ours = 0;
    std::size_t theirs = 0;
    qvrbench::inTurns(
        state, [&](double&) { return encode(page, ours); },
        [&](double&) { return libtiffG4(page, bits, theirs); }, "x_libtiff", "a page was not coded");
}
BENCHMARK(BM_EncodeBesideLibtiffG4)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_EncodeBesideLibtiffG4", "BM_LibtiffG4", qvrbench::Goal::TimeWithin, 1.5, "x_libtiff"}});
}
