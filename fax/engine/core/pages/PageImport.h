// Printed pages into the fax image file: page blocks (a 20-byte header and the page's grey pixels)
// become the pages of one multi-page 8-bit grey TIFF, in portrait orientation, at the resolution of
// the paper size they match.
#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <memory>

inline constexpr std::uint32_t kPageBlockMagic = 0x70616765;

#pragma pack(push, 1)
struct PageBlockHeader {
    std::uint32_t magic;
    std::uint32_t headerSize; // 20; not read
    std::uint32_t dataSize;   // pixel bytes behind the header
    std::uint32_t width;
    std::uint32_t height;
};
#pragma pack(pop)
static_assert(sizeof(PageBlockHeader) == 20);

struct PaperSize {
    const wchar_t* name;
    std::uint32_t widthPixels;
    std::uint32_t heightPixels;
    std::uint32_t widthMm;
    std::uint32_t heightMm;
    int paperCode;
};
// A4, A3, B4, Letter and Legal.
extern const PaperSize PaperSizes[5];

// Adds one page to the TIFF file: index 0 creates the file and hands its open first page to the
// caller in firstPage (who destroys it after the last page, which closes the file); a later index
// appends to it. E_FE_DATA_DAMAGED for a block whose sizes do not hold the page (a width or height of
// 0, rows shorter than the width, pixels past the data), E_OUTOFMEMORY, E_FAIL for the file.
HRESULT CreatePageBitmap(std::uint32_t pageIndex, const PageBlockHeader& header, const std::uint8_t* pixels,
                         const ColorPalette& palette, const wchar_t* tiffPath,
                         std::unique_ptr<Bitmap>& firstPage);
// Fills an 8-bit bitmap of portrait size from the block: a portrait page row by row, any other turned
// by 90 degrees counter-clockwise (its right edge becomes the top).
HRESULT CopyPagePixels(Bitmap* bitmap, const PageBlockHeader& header, const std::uint8_t* pixels);
// Whether the block's sizes hold a page: width and height above 0 and each row (data size / height
// bytes) at least the width.
bool PageBlockFits(const PageBlockHeader& header);
