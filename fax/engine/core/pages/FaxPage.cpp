// Fax page scaling and halftoning over the bitmaps' locked rows.
#include "FaxPage.h"

#include "converterGrayToHT.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// A buffer of `n` zero bytes; null without memory.
std::unique_ptr<std::uint8_t[]> ZeroBuffer(std::size_t n)
{
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n == 0 ? 1 : n]());
}

} // namespace

// Margins or shrinking across, every row (fine) or the average of two (standard) down.
std::unique_ptr<Bitmap> ScaleToFaxPage(const Bitmap& page, bool fine, std::uint32_t faxWidth)
{
    const std::uint32_t w = page.Width(), h = page.Height();
    if (w == faxWidth && fine)
        return page.Clone();
    if (page.Format() != PixelFormat::Indexed8 || !page.ok() || w == 0 || faxWidth == 0)
        return nullptr;
    const std::uint32_t f = fine ? 1 : 2;
    const bool narrow = w <= faxWidth;
    const std::uint32_t outH =
        narrow ? h / f : static_cast<std::uint32_t>(std::uint64_t(h) * faxWidth / w / f);
    const std::uint32_t margin = narrow ? (faxWidth - w) / 2 : 0;
    if (outH == 0)
        return nullptr;
    auto out = std::make_unique<Bitmap>(faxWidth, outH);
    if (!out->ok())
        return nullptr;
    out->SetPalette(GreyPalette());
    std::uint8_t* dst = out->LockBits();
    const std::uint8_t* src = page.Pixels();
    const std::size_t stride = page.Stride();
    // The source column of each output column of a wider page.
    std::vector<std::uint32_t> columns;
    if (!narrow) {
        columns.resize(faxWidth);
        for (std::uint32_t x = 0; x < faxWidth; ++x)
            columns[x] = static_cast<std::uint32_t>(std::uint64_t(x) * w / faxWidth);
    }
    for (std::uint32_t i = 0; i < outH; ++i) {
        const std::uint32_t t = static_cast<std::uint32_t>(std::uint64_t(i) * h / outH);
        const std::uint8_t* r0 = src + t * stride;
        // A row below the source reads black (0), as every position outside it does.
        const std::uint8_t* r1 = !fine && t + 1 < h ? r0 + stride : nullptr;
        std::uint8_t* row = dst + std::size_t(i) * out->Stride();
        if (narrow) {
            std::memset(row, 255, faxWidth);
            std::uint8_t* to = row + margin;
            if (fine)
                std::memcpy(to, r0, w);
            else if (r1)
                for (std::uint32_t j = 0; j < w; ++j)
                    to[j] = static_cast<std::uint8_t>((r0[j] + r1[j]) >> 1);
            else
                for (std::uint32_t j = 0; j < w; ++j)
                    to[j] = static_cast<std::uint8_t>(r0[j] >> 1);
        } else if (fine) {
            for (std::uint32_t x = 0; x < faxWidth; ++x)
                row[x] = r0[columns[x]];
        } else {
            for (std::uint32_t x = 0; x < faxWidth; ++x) {
                const std::uint32_t sx = columns[x];
                row[x] = static_cast<std::uint8_t>((r0[sx] + (r1 ? r1[sx] : 0)) >> 1);
            }
        }
    }
    return out;
}

// Grey levels through the palette (30 red, 59 green, 11 blue in a hundred), diffused into RGB
// triples, then one bit a pixel set for each white triple.
std::unique_ptr<Bitmap> ConvertToHalftone(const Bitmap& page)
{
    if (FAILED(page.LastError()) || !page.ok())
        return nullptr;
    if (page.Format() == PixelFormat::Indexed1)
        return page.Clone();
    const std::uint32_t w = page.Width(), h = page.Height();
    const std::size_t total = std::size_t(w) * h;
    if (total == 0 || total > 0xFFFFFFFFu / 3)
        return nullptr;
    converterGrayToHT ht;
    ht.setMode(converterGrayToHT::kJarvisJudiceNinke);
    std::uint32_t sourceBytes = 0, destinationPixels = 0;
    if (!ht.allocateBuffers(w) ||
        !ht.setGeometry(w, static_cast<std::uint32_t>(total), sourceBytes, destinationPixels))
        return nullptr;
    std::unique_ptr<std::uint8_t[]> grey = ZeroBuffer(total);
    std::unique_ptr<std::uint8_t[]> rgb = grey ? ZeroBuffer(total * 3) : nullptr;
    if (!rgb)
        return nullptr;
    std::uint8_t level[256];
    const ColorPalette& palette = page.Palette();
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t c = i < palette.Count ? palette.Entries[i] : 0xFF000000u;
        level[i] = static_cast<std::uint8_t>(
            (30 * ((c >> 16) & 0xFF) + 59 * ((c >> 8) & 0xFF) + 11 * (c & 0xFF)) / 100);
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* from = page.Pixels() + std::size_t(y) * page.Stride();
        std::uint8_t* to = grey.get() + std::size_t(y) * w;
        for (std::uint32_t x = 0; x < w; ++x)
            to[x] = level[from[x]];
    }
    ht.convert(grey.get(), rgb.get());
    ht.freeBuffers();
    auto out = std::make_unique<Bitmap>(w, h, PixelFormat::Indexed1);
    if (!out->ok())
        return nullptr;
    out->SetResolution(page.DpiX(), page.DpiY());
    std::uint8_t* bits = out->LockBits();
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* triple = rgb.get() + std::size_t(y) * w * 3;
        std::uint8_t* row = bits + std::size_t(y) * out->Stride();
        for (std::uint32_t x = 0; x < w; ++x)
            if (triple[3 * x] >= 128)
                row[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
    }
    return out;
}
