// Fax pages as one-strip group 4 TIFF files.
#include "FaxPageFile.h"

#include <tiffio.h>

#include <filesystem>
#include <vector>

namespace faxdesk {

namespace {

// The tags of a one-strip group 4 page.
void pageTags(TIFF* tif, std::uint32_t w, std::uint32_t h, int xdpi, int ydpi)
{
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(xdpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(ydpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

// Bars and a block per page: the page number picks how many bars and where the block lies.
bool writeDirectory(TIFF* tif, int number, const PageShape& shape)
{
    const uint32_t w = static_cast<uint32_t>(shape.width), h = static_cast<uint32_t>(shape.height);
    pageTags(tif, w, h, shape.xdpi, shape.ydpi);
    const std::size_t stride = (w + 7) / 8;
    std::vector<unsigned char> line(stride);
    const uint32_t bars = 1 + static_cast<uint32_t>(number % 9);
    const uint32_t blockTop = (static_cast<uint32_t>(number) * 37) % (h > 64 ? h - 64 : 1);
    bool ok = true;
    for (uint32_t y = 0; y < h && ok; ++y) {
        std::fill(line.begin(), line.end(), 0);
        for (uint32_t x = 0; x < w; ++x) {
            const bool bar = (y / 16) % (bars + 1) == 0 && (x / 24) % 2 == 0;
            const bool block = y >= blockTop && y < blockTop + 64 && x >= 100 && x < 300;
            if (bar || block)
                line[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        ok = TIFFWriteScanline(tif, line.data(), y, 0) == 1;
    }
    return ok && TIFFWriteDirectory(tif) == 1;
}

TIFF* openForWriting(const std::string& path)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return TIFFOpen(path.c_str(), "w");
}

} // namespace

bool writeG4Page(const std::string& path, int number, const PageShape& shape)
{
    return writeG4Pages(path, number, 1, shape);
}

// One directory per page, in order.
bool writeG4Pages(const std::string& path, int first, int count, const PageShape& shape)
{
    if (shape.width <= 0 || shape.height <= 0 || shape.xdpi <= 0 || shape.ydpi <= 0 || count <= 0)
        return false;
    TIFF* tif = openForWriting(path);
    if (!tif)
        return false;
    bool ok = true;
    for (int n = first; n < first + count && ok; ++n)
        ok = writeDirectory(tif, n, shape);
    TIFFClose(tif);
    return ok;
}

// A whole page, then its second half dropped.
bool writeDamagedPage(const std::string& path, int number, const PageShape& shape)
{
    if (!writeG4Page(path, number, shape))
        return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::filesystem::resize_file(path, size / 2, ec);
    return !ec;
}

// The tags as declared and a strip of eight bytes: no reader gets that many pixels out of it.
bool writeDeclaredPage(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    TIFF* tif = openForWriting(path);
    if (!tif)
        return false;
    pageTags(tif, width, height, 204, 196);
    unsigned char coded[8] = {0x26, 0xA0, 0x00, 0x10, 0x01, 0x00, 0x10, 0x01};
    const bool ok =
        TIFFWriteRawStrip(tif, 0, coded, sizeof coded) == sizeof coded && TIFFWriteDirectory(tif) == 1;
    TIFFClose(tif);
    return ok;
}

} // namespace faxdesk
