// Fax page scaling and halftoning: fax widths and resolutions, margins and shrinking, error
// diffusion of flat and ramped greys, 1-bit pages passed through.
#include "FaxPage.h"
#include "converterGrayToHT.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// An 8-bit grey page whose pixel (x, y) is value(x, y).
std::unique_ptr<Bitmap> GreyPage(std::uint32_t w, std::uint32_t h,
                                 const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& value)
{
    auto page = std::make_unique<Bitmap>(w, h);
    std::uint8_t* p = page->LockBits();
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            p[std::size_t(y) * page->Stride() + x] = value(x, y);
    return page;
}

std::uint8_t At(const Bitmap& b, std::uint32_t x, std::uint32_t y)
{
    return b.Pixels()[std::size_t(y) * b.Stride() + x];
}

// Whether pixel (x, y) of a 1-bit page is white.
bool White(const Bitmap& b, std::uint32_t x, std::uint32_t y)
{
    return (b.Pixels()[std::size_t(y) * b.Stride() + x / 8] >> (7 - x % 8)) & 1;
}

std::uint8_t Pattern(std::uint32_t x, std::uint32_t y)
{
    return static_cast<std::uint8_t>(x * 7 + y * 13);
}

} // namespace

// The fax geometry: same width fine kept; standard halves the rows by averaging; narrow pages are
// centred between white margins; wide pages shrink (nearest neighbour) with their height.
TEST(FaxPageScale, FaxWidthsAndResolutions)
{
    struct Case {
        std::uint32_t w, h;
        bool fine;
        std::uint32_t outW, outH;
    } cases[] = {
        {1728, 2292, true, 1728, 2292}, {1728, 2292, false, 1728, 1146}, {1700, 2200, false, 1728, 1100},
        {2374, 3241, true, 1728, 2359}, {2374, 3241, false, 1728, 1179}, {1000, 5, false, 2048, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fine ? " fine" : " standard"));
        auto page = GreyPage(c.w, c.h, Pattern);
        auto out = ScaleToFaxPage(*page, c.fine, c.outW);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->Width(), c.outW);
        ASSERT_EQ(out->Height(), c.outH);
        EXPECT_EQ(out->Format(), PixelFormat::Indexed8);
        EXPECT_TRUE(IsGreyPalette(out->Palette()));
        const std::uint32_t margin = c.w < c.outW ? (c.outW - c.w) / 2 : 0;
        for (std::uint32_t i = 0; i < c.outH; i += 7) {
            const std::uint32_t t = static_cast<std::uint32_t>(std::uint64_t(i) * c.h / c.outH);
            for (std::uint32_t x = 0; x < c.outW; x += 3) {
                const std::uint32_t sx = c.w > c.outW ? x * c.w / c.outW : x - margin;
                if (c.w < c.outW && (x < margin || x >= margin + c.w)) {
                    ASSERT_EQ(At(*out, x, i), 255) << x << "," << i;
                    continue;
                }
                const int expected = c.fine ? Pattern(sx, t) : (Pattern(sx, t) + Pattern(sx, t + 1)) >> 1;
                ASSERT_EQ(At(*out, x, i), expected) << x << "," << i;
            }
        }
    }
    // 1700 wide: content in columns 14 to 1713, white on either side.
    auto narrow = ScaleToFaxPage(*GreyPage(1700, 2200, [](auto, auto) { return 0; }), false, 1728);
    ASSERT_TRUE(narrow);
    for (std::uint32_t x : {0u, 13u, 1714u, 1727u})
        EXPECT_EQ(At(*narrow, x, 500), 255) << x;
    for (std::uint32_t x : {14u, 1713u})
        EXPECT_EQ(At(*narrow, x, 500), 0) << x;
    // 2374 wide to 1728: output column 1 is source column 1.
    auto wide =
        ScaleToFaxPage(*GreyPage(2374, 3241, [](std::uint32_t x, auto) { return x % 251; }), true, 1728);
    ASSERT_TRUE(wide);
    EXPECT_EQ(At(*wide, 1, 0), 1);
}

// The same-width fine page comes back in its own format; another 1-bit page, or one that leaves no
// row, gives none.
TEST(FaxPageScale, OtherFormatsAndEmptyResults)
{
    Bitmap mono(1728, 10, PixelFormat::Indexed1);
    mono.LockBits()[5] = 0x5A;
    auto copy = ScaleToFaxPage(mono, true, 1728);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Format(), PixelFormat::Indexed1);
    EXPECT_EQ(copy->Pixels()[5], 0x5A);
    EXPECT_FALSE(ScaleToFaxPage(mono, false, 1728));
    EXPECT_FALSE(ScaleToFaxPage(Bitmap(1600, 10, PixelFormat::Indexed1), true, 1728));
    EXPECT_FALSE(ScaleToFaxPage(*GreyPage(1728, 1, Pattern), false, 1728)); // half of one row is none
}

// Flat greys: white stays white, black stays black with no error carried; 128 starts black and
// its error goes forward against the black it got, so the page comes out near its share of white
// (black counting as 16: (128 - 16) / 239). Bits past the width stay 0.
TEST(FaxPageHalftone, FlatGreys)
{
    struct Case {
        std::uint32_t w, h;
        std::uint8_t grey;
        double whiteMin, whiteMax;
    } cases[] = {
        {1728, 40, 255, 1.0, 1.0}, {1728, 40, 0, 0.0, 0.0},      {13, 5, 255, 1.0, 1.0},
        {1731, 40, 0, 0.0, 0.0},   {1728, 200, 128, 0.45, 0.49}, {100, 100, 15, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " wide, grey " + std::to_string(c.grey));
        auto page = GreyPage(c.w, c.h, [&](auto, auto) { return c.grey; });
        page->SetResolution(203, 98);
        auto bw = ConvertToHalftone(*page);
        ASSERT_TRUE(bw);
        ASSERT_EQ(bw->Format(), PixelFormat::Indexed1);
        ASSERT_EQ(bw->Width(), c.w);
        ASSERT_EQ(bw->Height(), c.h);
        EXPECT_EQ(bw->DpiY(), 98);
        std::size_t white = 0;
        for (std::uint32_t y = 0; y < c.h; ++y) {
            for (std::uint32_t x = 0; x < c.w; ++x)
                white += White(*bw, x, y);
            for (std::uint32_t x = c.w; x < bw->Stride() * 8; ++x)
                ASSERT_FALSE(White(*bw, x, y)) << "padding bit " << x;
        }
        const double share = double(white) / (double(c.w) * c.h);
        EXPECT_GE(share, c.whiteMin);
        EXPECT_LE(share, c.whiteMax);
        if (c.grey == 128) {
            EXPECT_FALSE(White(*bw, 0, 0));
            EXPECT_TRUE(White(*bw, 1, 0)); // 128 + 7/48 of 112 is white
        }
    }
}

// A 1-bit page passes as an exact copy; a page whose last operation failed gives none.
TEST(FaxPageHalftone, OneBitPagesAndPendingErrors)
{
    Bitmap mono(50, 3, PixelFormat::Indexed1);
    for (std::uint32_t i = 0; i < mono.Stride() * 3; ++i)
        mono.LockBits()[i] = static_cast<std::uint8_t>(i * 37);
    auto copy = ConvertToHalftone(mono);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Stride(), mono.Stride());
    EXPECT_EQ(std::memcmp(copy->Pixels(), mono.Pixels(), mono.Stride() * 3), 0);

    auto page = GreyPage(20, 20, Pattern);
    page->SetLastError(E_FAIL);
    EXPECT_FALSE(ConvertToHalftone(*page));
}

// A grey ramp of 24 x 6 (x * 11) halftoned, row by row as hexadecimal bytes (the first row worked
// by hand: pixels 0 to 9 black, 10 white, 11 black, 12 and 13 white, 14 black, the rest white).
TEST(FaxPageHalftone, GoldenRamp)
{
    auto bw = ConvertToHalftone(*GreyPage(24, 6, [](std::uint32_t x, auto) { return x * 11; }));
    ASSERT_TRUE(bw);
    std::string rows;
    for (std::uint32_t y = 0; y < 6; ++y) {
        char hex[8];
        for (std::uint32_t b = 0; b < 3; ++b) {
            std::snprintf(hex, sizeof hex, "%02X", bw->Pixels()[y * bw->Stride() + b]);
            rows += hex;
        }
        rows += y < 5 ? " " : "";
    }
    EXPECT_EQ(rows, "002DFF 00937F 012B6F 012DFF 0092BF 0496DF");
}

// The converter's geometry: whole rows only, nothing converted without rows.
TEST(FaxPageHalftone, ConverterGeometry)
{
    converterGrayToHT ht;
    ASSERT_TRUE(ht.allocateBuffers(10));
    std::uint32_t source = 7, destination = 7;
    EXPECT_FALSE(ht.setGeometry(10, 9, source, destination));
    EXPECT_EQ(source, 7u);
    EXPECT_TRUE(ht.setGeometry(10, 25, source, destination));
    EXPECT_EQ(source, 20u);
    EXPECT_EQ(destination, 20u);
    const std::uint8_t grey[20] = {255, 255, 255};
    std::uint8_t rgb[60] = {};
    ht.convert(grey, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[3 * 10], 0); // row 1 starts black
}
