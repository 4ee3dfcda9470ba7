// Page import: page blocks into the pages of one 8-bit grey TIFF, read back with libtiff's own
// tiffinfo and through the library; the encoders.
#include "Image.h"
#include "PageImport.h"

#include "faxcore/TelvoTypes.h"

#include "plat/folders.h"
#include "plat/path.h"
#include "qvrtest/child.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A page block of w x h pixels with rows of `row` bytes (the bitmap's row length when 0).
struct Block {
    PageBlockHeader header{};
    std::vector<std::uint8_t> pixels;
    Block(std::uint32_t w, std::uint32_t h, std::uint32_t row = 0)
    {
        if (row == 0)
            row = (w + 3) & ~3u;
        header = {kPageBlockMagic, 20, row * h, w, h};
        pixels.resize(std::size_t(row) * h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < row; ++x)
                pixels[std::size_t(y) * row + x] = static_cast<std::uint8_t>(x * 7 + y * 13);
    }
    std::uint8_t At(std::uint32_t x, std::uint32_t y) const
    {
        return pixels[std::size_t(y) * (header.dataSize / header.height) + x];
    }
};

// What a tool says of a file, its errors after its output.
std::string Describe(const char* tool, const fs::path& file)
{
    const qvrtest::ChildResult r = qvrtest::runChild(tool, {file.string()}, {}, 20000);
    return r.out + r.err;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// Three pages in call order: A4, a page within 3 pixels of Letter, one just outside it (A4's
// resolution); 8-bit min-is-black, LZW, inches.
TEST(PageImport, ThreePagesAtTheirPaperResolutions)
{
    const fs::path tif = plat::tempDir() / "fax.tif";
    const ColorPalette grey = GreyPalette();
    std::unique_ptr<Bitmap> first;
    const Block pages[] = {Block(1678, 2292), Block(1731, 2159), Block(1732, 2156)};
    for (std::uint32_t i = 0; i < 3; ++i)
        ASSERT_EQ(CreatePageBitmap(i, pages[i].header, pages[i].pixels.data(), grey,
                                   plat::toWide(tif).c_str(), first),
                  S_OK);
    first.reset(); // closes the file
    const std::string info = Describe("/usr/bin/tiffinfo", tif);
    EXPECT_EQ(Count(info, "TIFF Directory at offset"), 3u) << info;
    EXPECT_EQ(Count(info, "Bits/Sample: 8"), 3u);
    EXPECT_EQ(Count(info, "Compression Scheme: LZW"), 3u);
    EXPECT_EQ(Count(info, "Photometric Interpretation: min-is-black"), 3u);
    EXPECT_NE(info.find("Image Width: 1678 Image Length: 2292"), std::string::npos);
    EXPECT_NE(info.find("Image Width: 1731 Image Length: 2159"), std::string::npos);
    EXPECT_NE(info.find("Image Width: 1732 Image Length: 2156"), std::string::npos);
    // The resolutions as tiffinfo reads them, to the hundredth.
    std::vector<std::pair<double, double>> dpi;
    for (auto at = info.find("Resolution: "); at != std::string::npos;
         at = info.find("Resolution: ", at + 1)) {
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(info.c_str() + at, "Resolution: %lf, %lf pixels/inch", &x, &y), 2);
        dpi.emplace_back(x, y);
    }
    ASSERT_EQ(dpi.size(), 3u) << info;
    const std::pair<double, double> expected[] = {{202.96, 196.02}, {203.2, 196.28}, {202.96, 196.02}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(dpi[i].first, expected[i].first, 0.005) << i;
        EXPECT_NEAR(dpi[i].second, expected[i].second, 0.005) << i;
    }

    auto image = Image::FromFile(tif);
    ASSERT_TRUE(image);
    EXPECT_EQ(GetFrameCount(*image), 3u);
    std::unique_ptr<Bitmap> page;
    ASSERT_EQ(image->LoadFrame(1, page), S_OK);
    ASSERT_EQ(page->Width(), 1731u);
    for (std::uint32_t y = 0; y < page->Height(); y += 97)
        for (std::uint32_t x = 0; x < page->Width(); x += 89)
            ASSERT_EQ(page->Pixels()[y * page->Stride() + x], pages[1].At(x, y)) << x << "," << y;
    EXPECT_NEAR(page->DpiX(), 203.2, 0.01);
}

// A landscape block is stored as a portrait page: its last column becomes the first row, read from
// the block's top down; a square one takes the same turn. Rows longer than the width are read by
// their own length.
TEST(PageImport, LandscapeAndSquareBlocksAreTurned)
{
    for (const Block& block : {Block(2292, 1678), Block(1000, 1000), Block(2292, 1678, 2400)}) {
        const fs::path tif = plat::tempDir() / "turned.tif";
        std::unique_ptr<Bitmap> first;
        ASSERT_EQ(CreatePageBitmap(0, block.header, block.pixels.data(), GreyPalette(),
                                   plat::toWide(tif).c_str(), first),
                  S_OK);
        first.reset();
        auto image = Image::FromFile(tif);
        ASSERT_TRUE(image);
        std::unique_ptr<Bitmap> page;
        ASSERT_EQ(image->LoadFrame(0, page), S_OK);
        const std::uint32_t w = block.header.width, h = block.header.height;
        ASSERT_EQ(page->Width(), h);
        ASSERT_EQ(page->Height(), w);
        for (std::uint32_t i = 0; i < w; ++i)
            for (std::uint32_t j = 0; j < h; ++j)
                ASSERT_EQ(page->Pixels()[i * page->Stride() + j], block.At(w - 1 - i, j)) << i << "," << j;
    }
}

// Blocks whose sizes do not hold their page are refused before anything is read or written.
TEST(PageImport, BlocksThatDoNotHoldTheirPageAreRefused)
{
    const fs::path tif = plat::tempDir() / "bad.tif";
    const Block good(100, 200);
    struct Case {
        std::uint32_t dataSize, width, height;
    } cases[] = {{good.header.dataSize, 100, 0},
                 {good.header.dataSize, 0, 200},
                 {99 * 200, 100, 200},
                 {good.header.dataSize, 0xFFFFFFFFu, 200},
                 {0, 100, 200}};
    for (const Case& c : cases) {
        PageBlockHeader h{kPageBlockMagic, 20, c.dataSize, c.width, c.height};
        std::unique_ptr<Bitmap> first;
        EXPECT_EQ(CreatePageBitmap(0, h, good.pixels.data(), GreyPalette(), plat::toWide(tif).c_str(), first),
                  E_FE_DATA_DAMAGED);
        EXPECT_FALSE(first);
        EXPECT_FALSE(fs::exists(tif));
    }
    std::unique_ptr<Bitmap> none;
    EXPECT_EQ(
        CreatePageBitmap(1, good.header, good.pixels.data(), GreyPalette(), plat::toWide(tif).c_str(), none),
        E_INVALIDARG);
    EXPECT_EQ(CopyPagePixels(nullptr, good.header, good.pixels.data()), E_INVALIDARG);
    Bitmap wrongSize(50, 50);
    EXPECT_EQ(CopyPagePixels(&wrongSize, good.header, good.pixels.data()), E_UNEXPECTED);
    Bitmap failed(100, 200);
    failed.SetLastError(E_FAIL);
    EXPECT_EQ(CopyPagePixels(&failed, good.header, good.pixels.data()), E_FAIL);
    EXPECT_EQ(CopyPagePixels(&failed, good.header, good.pixels.data()), S_OK); // the error was cleared
}

// The three encoders by their MIME types; a type no encoder has leaves the identifier as it was.
TEST(PageImport, EncodersByMimeType)
{
    CLSID tiff{}, png{}, bmp{};
    EXPECT_EQ(GetEncoderClsid(L"image/tiff", tiff), 0);
    EXPECT_EQ(GetEncoderClsid(L"image/png", png), 1);
    EXPECT_EQ(GetEncoderClsid(L"image/bmp", bmp), 2);
    EXPECT_NE(tiff, png);
    CLSID unchanged = png;
    EXPECT_EQ(GetEncoderClsid(L"image/gif", unchanged), -1);
    EXPECT_EQ(GetEncoderClsid(L"image/TIFF", unchanged), -1);
    EXPECT_EQ(unchanged, png);

    Bitmap page(33, 20);
    std::uint8_t* bits = page.LockBits();
    ASSERT_NE(bits, nullptr);
    bits[0] = 200;
    page.SetResolution(203.2, 196.28);
    const fs::path p = plat::tempDir() / "page.png", b = plat::tempDir() / "page.bmp";
    ASSERT_EQ(page.Save(p, png), S_OK);
    ASSERT_EQ(page.Save(b, bmp), S_OK);
    EXPECT_NE(Describe("/usr/bin/file", p).find("33 x 20, 8-bit grayscale"), std::string::npos)
        << Describe("/usr/bin/file", p);
    EXPECT_NE(Describe("/usr/bin/file", b).find("33 x 20 x 8"), std::string::npos)
        << Describe("/usr/bin/file", b);
    EXPECT_FALSE(Image::FromFile(p)); // only TIFF pages are read back
}
