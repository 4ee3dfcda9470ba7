// Page blocks into pages of the fax image file.
#include "PageImport.h"

#include "faxcore/TelvoTypes.h"
#include "plat/path.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

const PaperSize PaperSizes[5] = {
    {L"A4", 1678, 2292, 210, 297, 9},    {L"A3", 2374, 3241, 297, 420, 8},
    {L"B4", 1998, 2732, 250, 354, 12},   {L"Letter", 1728, 2156, 216, 279, 1},
    {L"Legal", 1728, 2744, 216, 356, 5},
};

namespace {

// A paper's resolution in dots per inch.
void SetPaperResolution(Bitmap& bitmap, const PaperSize& paper)
{
    bitmap.SetResolution(paper.widthPixels * 254.0 / paper.widthMm / 10.0,
                         paper.heightPixels * 254.0 / paper.heightMm / 10.0);
}

// Within 3 pixels.
bool Near(std::uint32_t a, std::uint32_t b)
{
    return (a > b ? a - b : b - a) <= 3;
}

} // namespace

// Width and height above 0, rows at least the width.
bool PageBlockFits(const PageBlockHeader& header)
{
    return header.width > 0 && header.height > 0 && header.dataSize / header.height >= header.width;
}

// Copies a portrait block row by row, or turns any other, each source row data size / height bytes long.
HRESULT CopyPagePixels(Bitmap* bitmap, const PageBlockHeader& header, const std::uint8_t* pixels)
{
    if (!bitmap)
        return E_INVALIDARG;
    if (FAILED(bitmap->TakeLastError()))
        return E_FAIL;
    if (!pixels || !PageBlockFits(header))
        return E_FE_DATA_DAMAGED;
    const std::uint32_t w = header.width;
    const std::uint32_t h = header.height;
    const std::size_t source = header.dataSize / h; // bytes of one source row
    const bool portrait = w < h;
    if (bitmap->BitsPerPixel() != 8 || bitmap->Width() != std::min(w, h) ||
        bitmap->Height() != std::max(w, h))
        return E_UNEXPECTED;
    std::uint8_t* out = bitmap->LockBits();
    if (!out)
        return E_UNEXPECTED;
    const std::size_t stride = bitmap->Stride();
    if (portrait) {
        for (std::uint32_t y = 0; y < h; ++y)
            std::memcpy(out + y * stride, pixels + y * source, w);
    } else {
        // Row i of the page is column w - 1 - i of the block, read from the block's top downwards.
        for (std::uint32_t i = 0; i < w; ++i) {
            std::uint8_t* row = out + i * stride;
            const std::uint8_t* column = pixels + (w - 1 - i);
            for (std::uint32_t j = 0; j < h; ++j)
                row[j] = column[j * source];
        }
    }
    return S_OK;
}

HRESULT CreatePageBitmap(std::uint32_t pageIndex, const PageBlockHeader& header, const std::uint8_t* pixels,
                         const ColorPalette& palette, const wchar_t* tiffPath,
                         std::unique_ptr<Bitmap>& firstPage)
{
    if (!PageBlockFits(header))
        return E_FE_DATA_DAMAGED;
    if (!tiffPath || (pageIndex > 0 && !firstPage))
        return E_INVALIDARG;
    const std::uint32_t pw = std::min(header.width, header.height);
    const std::uint32_t ph = std::max(header.width, header.height);
    auto page = std::make_unique<Bitmap>(pw, ph);
    if (!page->ok())
        return E_OUTOFMEMORY;
    SetPaperResolution(*page, PaperSizes[0]);
    for (const PaperSize& paper : PaperSizes)
        if (Near(paper.widthPixels, pw) && Near(paper.heightPixels, ph)) {
            SetPaperResolution(*page, paper);
            break;
        }
    page->SetPalette(palette);
    CLSID tiff{};
    if (GetEncoderClsid(L"image/tiff", tiff) < 0)
        return E_FAIL;
    const HRESULT copied = CopyPagePixels(page.get(), header, pixels);
    if (FAILED(copied))
        return copied;
    if (pageIndex == 0) {
        std::unique_ptr<Bitmap> first = page->Clone();
        if (!first)
            return E_FAIL;
        if (FAILED(first->Save(plat::toPath(tiffPath), tiff, EncoderValueMultiFrame)))
            return E_FAIL;
        firstPage = std::move(first);
        return S_OK;
    }
    return SUCCEEDED(firstPage->SaveAdd(*page, EncoderValueFrameDimensionPage)) ? S_OK : E_FAIL;
}
