// Fax page files of the dialogs' tests: multi-page 8-bit grey TIFF files as the fax server keeps
// them, each page filled with its own grey and a black bar across its top.
#pragma once

#include <tiffio.h>

#include <QSize>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace faxtest {

// Writes the pages (their sizes) into the file: true when it was written.
inline bool WriteFaxPages(const std::filesystem::path& file, const std::vector<QSize>& pages)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    if (!tiff)
        return false;
    int index = 0;
    for (const QSize& page : pages) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height()));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(page.height()));
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(index), static_cast<std::uint16_t>(pages.size()));
        std::vector<std::uint8_t> row(static_cast<std::size_t>(page.width()));
        for (int y = 0; y < page.height(); ++y) {
            std::fill(row.begin(), row.end(), y < page.height() / 10 ? 0 : static_cast<std::uint8_t>(200 - 40 * index));
            if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
                TIFFClose(tiff);
                return false;
            }
        }
        TIFFWriteDirectory(tiff);
        ++index;
    }
    TIFFClose(tiff);
    return true;
}

} // namespace faxtest
