// Fax page coding: the codes of known lines, and whole pages (text, halftoned, noise, every run
// length) at the three fax widths byte for byte equal to libtiff's G4 strip of the same page, and
// decoded back by libtiff's fax2tiff.
#include "FaxPage.h"
#include "G4Coder.h"

#include "plat/folders.h"

#include "qvrtest/child.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The bytes of a bit string (blanks ignored), the last byte completed with zeros.
std::vector<std::uint8_t> Bytes(const std::string& bits)
{
    std::vector<std::uint8_t> out;
    int n = 0;
    for (char c : bits) {
        if (c == ' ')
            continue;
        if (n % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

// A 1-bit page whose pixel (x, y) is white when white(x, y).
std::unique_ptr<Bitmap> MonoPage(std::uint32_t w, std::uint32_t h,
                                 const std::function<bool(std::uint32_t, std::uint32_t)>& white)
{
    auto page = std::make_unique<Bitmap>(w, h, PixelFormat::Indexed1);
    std::uint8_t* p = page->LockBits();
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (white(x, y))
                p[std::size_t(y) * page->Stride() + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return page;
}

std::vector<std::uint8_t> Encode(const Bitmap& page)
{
    PageData data;
    std::uint32_t size = 0;
    EXPECT_TRUE(EncodePageG4(page, data, size));
    return data ? std::vector<std::uint8_t>(data.get(), data.get() + size) : std::vector<std::uint8_t>{};
}

// Text: lines of glyph-sized strokes and boxes on white.
std::unique_ptr<Bitmap> TextPage(std::uint32_t w, std::uint32_t h)
{
    std::mt19937 rng(w);
    std::vector<std::uint8_t> ink(std::size_t(w) * h, 0);
    for (std::uint32_t line = 40; line + 30 < h; line += 45)
        for (std::uint32_t x = 60; x + 20 < w - 60; x += 14 + rng() % 6) {
            const std::uint32_t gw = 3 + rng() % 9, gh = 8 + rng() % 20, stroke = 1 + rng() % 3;
            for (std::uint32_t y = line + 28 - gh; y < line + 28; ++y)
                for (std::uint32_t i = 0; i < gw; ++i)
                    if (i < stroke || i + stroke >= gw || y < line + 28 - gh + stroke || rng() % 5 == 0)
                        ink[std::size_t(y) * w + x + i] = 1;
        }
    return MonoPage(w, h, [&](std::uint32_t x, std::uint32_t y) { return !ink[std::size_t(y) * w + x]; });
}

// Every white run from 0 to the width - 2 and every black run from 1 to the width - 1, each pair
// on a line under a white line (so it is coded in horizontal mode), the last pixel white.
std::unique_ptr<Bitmap> RunsPage(std::uint32_t w)
{
    return MonoPage(w, 2 * (w - 1),
                    [&](std::uint32_t x, std::uint32_t y) { return y % 2 == 0 || x < y / 2 || x == w - 1; });
}

std::unique_ptr<Bitmap> HalftonedPage(std::uint32_t w, std::uint32_t h)
{
    Bitmap grey(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            grey.LockBits()[std::size_t(y) * grey.Stride() + x] =
                static_cast<std::uint8_t>((x * 255 / w + (y / 40) * 37) % 256);
    return ConvertToHalftone(grey);
}

std::unique_ptr<Bitmap> NoisePage(std::uint32_t w, std::uint32_t h)
{
    std::mt19937 rng(w * 3 + h);
    std::vector<bool> bits(std::size_t(w) * h);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = rng() & 1;
    return MonoPage(w, h, [&](std::uint32_t x, std::uint32_t y) { return bits[std::size_t(y) * w + x]; });
}

// libtiff's G4 strip of the page: written uncompressed as min-is-white (bits inverted), one strip
// recompressed by tiffcp, read back raw.
std::vector<std::uint8_t> LibtiffStrip(const Bitmap& page, const std::string& name)
{
    const fs::path plain = plat::tempDir() / (name + ".plain.tif"), g4 = plat::tempDir() / (name + ".g4.tif");
    TIFF* out = TIFFOpen(plain.c_str(), "w");
    if (!out)
        return {};
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, page.Width());
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, page.Height());
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, page.Height());
    std::vector<std::uint8_t> row((page.Width() + 7) / 8);
    for (std::uint32_t y = 0; y < page.Height(); ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<std::uint8_t>(~page.Pixels()[y * page.Stride() + i]);
        TIFFWriteScanline(out, row.data(), y, 0);
    }
    TIFFClose(out);
    const auto r = qvrtest::runChild(
        "tiffcp", {"-c", "g4", "-r", std::to_string(page.Height()), plain.string(), g4.string()});
    EXPECT_TRUE(r.ok()) << r.describe();
    TIFF* in = TIFFOpen(g4.c_str(), "r");
    if (!in)
        return {};
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFRawStripSize(in, 0)));
    const tmsize_t n = TIFFReadRawStrip(in, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(in);
    strip.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return strip;
}

// Our bytes through fax2tiff and back: whether every pixel is the page's.
std::string DecodedDiffers(const Bitmap& page, const std::vector<std::uint8_t>& code, const std::string& name)
{
    const fs::path raw = plat::tempDir() / (name + ".g4"), tif = plat::tempDir() / (name + ".fax.tif");
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(code.data()), code.size());
    const auto r = qvrtest::runChild(
        "fax2tiff", {"-4", "-M", "-X", std::to_string(page.Width()), "-o", tif.string(), raw.string()});
    if (!r.ok() || r.err.find("ad code") != std::string::npos)
        return r.describe();
    TIFF* in = TIFFOpen(tif.c_str(), "r");
    if (!in)
        return "no TIFF";
    std::uint32_t w = 0, h = 0;
    std::uint16_t photometric = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    // fax2tiff counts the end of a G4 page as one more (white) row.
    std::string fault;
    if (w != page.Width() || (h != page.Height() && h != page.Height() + 1))
        fault = "size " + std::to_string(w) + "x" + std::to_string(h);
    h = std::min(h, page.Height());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(in)));
    const std::uint8_t flip = photometric == PHOTOMETRIC_MINISWHITE ? 0xFF : 0x00;
    for (std::uint32_t y = 0; fault.empty() && y < h; ++y) {
        TIFFReadScanline(in, row.data(), y, 0);
        for (std::uint32_t x = 0; x < w; ++x)
            if ((((row[x / 8] ^ flip) ^ page.Pixels()[y * page.Stride() + x / 8]) >> (7 - x % 8)) & 1)
                fault = "row " + std::to_string(y) + " pixel " + std::to_string(x);
    }
    TIFFClose(in);
    return fault;
}

} // namespace

// Lines whose codes are known: one white line (V0, EOFB), white lines (one V0 each), a black first
// line (horizontal: white 0, black make-up 1728 and terminating 0).
TEST(G4Coder, KnownLines)
{
    EXPECT_EQ(Encode(*MonoPage(1728, 1, [](auto, auto) { return true; })),
              (std::vector<std::uint8_t>{0x80, 0x08, 0x00, 0x80}));
    EXPECT_EQ(Encode(*MonoPage(2432, 5, [](auto, auto) { return true; })),
              Bytes("11111 000000000001 000000000001"));
    EXPECT_EQ(Encode(*MonoPage(1728, 1, [](auto, auto) { return false; })),
              Bytes("001 00110101 0000001100101 0000110111 000000000001 000000000001"));
    // A black line under a black line: V0 at its start and at its end.
    EXPECT_EQ(Encode(*MonoPage(1728, 2, [](auto, auto) { return false; })),
              Bytes("001 00110101 0000001100101 0000110111 1 1 000000000001 000000000001"));
}

// Every output byte starts clear, whatever the buffer held; a code that does not fit, rows
// shorter than the width and pages that are not 1-bit are refused.
TEST(G4Coder, BufferAndRefusals)
{
    std::vector<std::uint8_t> out(16, 0xFF);
    const std::vector<std::uint8_t> white(216 * 2, 0xFF);
    std::uint32_t size = 0;
    ASSERT_TRUE(EncodeT6(1728, 2, out.data(), 16, &size, white.data(), 216 * 2));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(out[0], 0xC0);
    EXPECT_EQ(out[3], 0x40); // 26 bits: the last byte's low six bits are zero
    EXPECT_FALSE(EncodeT6(1728, 2, out.data(), 3, &size, white.data(), 216 * 2));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(EncodeT6(1728, 2, out.data(), 16, &size, white.data(), 215 * 2));

    PageData data;
    EXPECT_FALSE(EncodePageG4(Bitmap(1728, 10), data, size));
    EXPECT_FALSE(data);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(EncodePageG4(Bitmap(0, 10, PixelFormat::Indexed1), data, size));
    // A page narrower than its row's last word, and a tiny one.
    for (std::uint32_t w : {1u, 13u, 100u}) {
        auto page = NoisePage(w, 3);
        const std::vector<std::uint8_t> code = Encode(*page);
        EXPECT_EQ(DecodedDiffers(*page, code, "narrow" + std::to_string(w)), "") << w;
    }
}

// Text, halftoned, noise and all-runs pages at the three fax widths: libtiff's strip byte for byte,
// and fax2tiff gives the page back.
TEST(G4Coder, PagesEqualLibtiffsStrip)
{
    for (std::uint32_t w : {1728u, 2048u, 2432u}) {
        const std::pair<const char*, std::unique_ptr<Bitmap>> pages[] = {
            {"text", TextPage(w, 400)},
            {"halftoned", HalftonedPage(w, 160)},
            {"noise", NoisePage(w, 60)},
            {"runs", RunsPage(w)},
        };
        for (const auto& [name, page] : pages) {
            ASSERT_TRUE(page);
            const std::string label = std::string(name) + "-" + std::to_string(w);
            SCOPED_TRACE(label);
            const std::vector<std::uint8_t> ours = Encode(*page);
            const std::vector<std::uint8_t> theirs = LibtiffStrip(*page, label);
            ASSERT_FALSE(theirs.empty());
            EXPECT_EQ(ours.size(), theirs.size());
            EXPECT_TRUE(ours == theirs);
            EXPECT_EQ(DecodedDiffers(*page, ours, label), "");
        }
    }
}
