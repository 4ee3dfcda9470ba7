// Feeds outside bytes as a page block to the page import: a 20-byte header and the pixels behind it,
// turned into a page of a TIFF file when the header's data size lies within the bytes given.
#include "PageImport.h"

#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

std::wstring g_tiff;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_tiff = (qvrtest::fuzzHome("faxpages_block_fuzz", {"HOME", "TMPDIR"}) / "page.tif").wstring();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(PageBlockHeader))
        return 0;
    PageBlockHeader header;
    std::memcpy(&header, data, sizeof header);
    const std::uint8_t* pixels = data + sizeof header;
    if (header.dataSize > size - sizeof header)
        return 0; // the print-job scanner never hands out a block past its file
    std::unique_ptr<Bitmap> first;
    if (SUCCEEDED(CreatePageBitmap(0, header, pixels, GreyPalette(), g_tiff.c_str(), first)))
        CreatePageBitmap(1, header, pixels, GreyPalette(), g_tiff.c_str(), first);
    return 0;
}
