// Fax image pages over libtiff.
#include "FaxImageFile.h"

#include "CoverPage.h"

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

namespace {


// Copies the current page of `in` as the next page of `out`: its size, samples, photometric,
// compression, resolution and rows.
bool CopyPage(TIFF* in, TIFF* out)
{
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_LZW,
                  unit = RESUNIT_INCH, planar = PLANARCONFIG_CONTIG;
    float xres = 0, yres = 0;
    if (!TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height))
        return false;
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(in, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
    const bool hasRes = TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(in, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(in, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (planar != PLANARCONFIG_CONTIG || TIFFIsTiled(in))
        return false;
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
    TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    if (hasRes) {
        TIFFSetField(out, TIFFTAG_XRESOLUTION, xres);
        TIFFSetField(out, TIFFTAG_YRESOLUTION, yres);
        TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, unit);
    }
    std::vector<unsigned char> row(TIFFScanlineSize(in));
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(in, row.data(), y) < 0 || TIFFWriteScanline(out, row.data(), y) < 0)
            return false;
    }
    return TIFFWriteDirectory(out) != 0;
}

// Copies the current page of `in` and every page after it.
bool CopyPages(TIFF* in, TIFF* out)
{
    do {
        if (!CopyPage(in, out))
            return false;
    } while (TIFFReadDirectory(in));
    return true;
}

// The format of a file's first page.
struct PageFormat {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE,
                  unit = RESUNIT_INCH;
    float xres = 0, yres = 0;
    bool hasRes = false;
};

bool ReadFormat(TIFF* in, PageFormat& f)
{
    if (!TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &f.width) || !TIFFGetField(in, TIFFTAG_IMAGELENGTH, &f.height) ||
        f.width == 0 || f.height == 0)
        return false;
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &f.photometric);
    TIFFGetField(in, TIFFTAG_COMPRESSION, &f.compression);
    f.hasRes = TIFFGetField(in, TIFFTAG_XRESOLUTION, &f.xres) && TIFFGetField(in, TIFFTAG_YRESOLUTION, &f.yres);
    TIFFGetFieldDefaulted(in, TIFFTAG_RESOLUTIONUNIT, &f.unit);
    return true;
}

// Writes the page in the format as the next page of `out`: bilevel (dark below half grey), grey or
// RGB, each photometric as the file has it.
bool WritePage(TIFF* out, const QImage& page, const PageFormat& f)
{
    const bool bilevel = f.bits == 1 && f.samples == 1;
    const bool grey = f.bits == 8 && f.samples == 1;
    const bool rgb = f.bits == 8 && f.samples == 3 && f.photometric == PHOTOMETRIC_RGB;
    const bool inverted = f.photometric == PHOTOMETRIC_MINISWHITE;
    if (!(bilevel || grey || rgb) || (!rgb && f.photometric != PHOTOMETRIC_MINISWHITE &&
                                      f.photometric != PHOTOMETRIC_MINISBLACK))
        return false;
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t width = static_cast<std::uint32_t>(image.width());
    const std::uint32_t height = static_cast<std::uint32_t>(image.height());
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(out, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
    TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    if (f.hasRes) {
        TIFFSetField(out, TIFFTAG_XRESOLUTION, f.xres);
        TIFFSetField(out, TIFFTAG_YRESOLUTION, f.yres);
        TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, f.unit);
    }
    std::vector<unsigned char> row(TIFFScanlineSize(out));
    for (std::uint32_t y = 0; y < height; ++y) {
        const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
        std::fill(row.begin(), row.end(), 0);
        for (std::uint32_t x = 0; x < width; ++x) {
            const int g = qGray(pixels[x]);
            if (bilevel) {
                if ((g < 128) == inverted)
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            } else if (grey) {
                row[x] = static_cast<unsigned char>(inverted ? 255 - g : g);
            } else {
                row[3 * x] = static_cast<unsigned char>(qRed(pixels[x]));
                row[3 * x + 1] = static_cast<unsigned char>(qGreen(pixels[x]));
                row[3 * x + 2] = static_cast<unsigned char>(qBlue(pixels[x]));
            }
        }
        if (TIFFWriteScanline(out, row.data(), y) < 0)
            return false;
    }
    return TIFFWriteDirectory(out) != 0;
}

// Replaces the file by the work file when `ok`; the work file goes in any case.
HRESULT ReplaceWith(const std::filesystem::path& work, const std::filesystem::path& file, bool ok)
{
    std::error_code ec;
    if (ok)
        std::filesystem::rename(work, file, ec);
    std::filesystem::remove(work, ec);
    return ok && !ec ? S_OK : E_FAIL;
}

} // namespace

HRESULT InsertCoverPage(const std::filesystem::path& file, const QImage& page)
{
    if (page.isNull())
        return E_INVALIDARG;
    const std::filesystem::path work = file.string() + ".tmp";
    bool ok = false;
    if (TIFF* in = TIFFOpen(file.c_str(), "r")) {
        PageFormat format;
        if (ReadFormat(in, format)) {
            if (TIFF* out = TIFFOpen(work.c_str(), "w")) {
                ok = WritePage(out, page, format) && CopyPages(in, out);
                TIFFClose(out);
            }
        }
        TIFFClose(in);
    }
    return ReplaceWith(work, file, ok);
}

HRESULT AddCoverPageToFax(const std::filesystem::path& file, const std::wstring& printer, const CoverPageInfo& info)
{
    PageFormat format;
    TIFF* in = TIFFOpen(file.c_str(), "r");
    const bool read = in && ReadFormat(in, format);
    if (in)
        TIFFClose(in);
    if (!read)
        return E_FAIL;
    QImage page;
    const HRESULT hr = RenderCoverPage(printer, info, static_cast<int>(format.width),
                                       static_cast<int>(format.height), page);
    if (FAILED(hr))
        return hr;
    return InsertCoverPage(file, page);
}

HRESULT RemoveFirstPage(const std::filesystem::path& file)
{
    const std::filesystem::path work = file.string() + ".tmp";
    bool ok = false;
    if (TIFF* in = TIFFOpen(file.c_str(), "r")) {
        if (TIFFReadDirectory(in)) {
            if (TIFF* out = TIFFOpen(work.c_str(), "w")) {
                ok = CopyPages(in, out);
                TIFFClose(out);
            }
        }
        TIFFClose(in);
    }
    return ReplaceWith(work, file, ok);
}
