// Fax pages as one-strip group 4 TIFF files.
#include "FaxPageFile.h"

#include <tiffio.h>

#include <vector>

namespace faxdesk {

// Bars and a block per page: the page number picks how many bars and where the block lies.
bool writeG4Page(const std::string& path, int number, const PageShape& shape)
{
    if (shape.width <= 0 || shape.height <= 0 || shape.xdpi <= 0 || shape.ydpi <= 0)
        return false;
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    const uint32_t w = static_cast<uint32_t>(shape.width), h = static_cast<uint32_t>(shape.height);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(shape.xdpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(shape.ydpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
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
    TIFFClose(tif);
    return ok;
}

} // namespace faxdesk
