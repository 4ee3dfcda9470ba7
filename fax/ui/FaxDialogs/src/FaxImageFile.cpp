// Fax image pages over libtiff.
#include "FaxImageFile.h"

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

namespace {

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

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

} // namespace

HRESULT RemoveFirstPage(const std::filesystem::path& file)
{
    const std::filesystem::path work = file.string() + ".tmp";
    bool ok = false;
    {
        Tiff in(TIFFOpen(file.c_str(), "r"));
        if (in && TIFFReadDirectory(in.get())) {
            Tiff out(TIFFOpen(work.c_str(), "w"));
            ok = static_cast<bool>(out);
            do
                ok = ok && CopyPage(in.get(), out.get());
            while (ok && TIFFReadDirectory(in.get()));
        }
    }
    std::error_code ec;
    if (ok)
        std::filesystem::rename(work, file, ec);
    std::filesystem::remove(work, ec);
    return ok && !ec ? S_OK : E_FAIL;
}
