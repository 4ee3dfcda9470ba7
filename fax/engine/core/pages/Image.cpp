// Fax image files read back with libtiff.
#include "Image.h"

#include "imagecheck/ImageCheck.h"

#include <tiffio.h>

// The TIFF directories as the file declares them, each checked against the file and the memory bound.
std::unique_ptr<Image> Image::FromFile(const std::filesystem::path& file)
{
    const std::vector<imagecheck::Declared> frames = imagecheck::ReadTiffDirectories(file);
    if (frames.empty())
        return nullptr;
    auto image = std::unique_ptr<Image>(new Image);
    for (const imagecheck::Declared& d : frames) {
        if (!imagecheck::SizeFault(d, 8).empty())
            return nullptr;
        image->m_widths.push_back(d.width);
    }
    image->m_file = file;
    return image;
}

// One 8-bit single-channel directory with its palette and resolution.
HRESULT Image::LoadFrame(std::uint32_t index, std::unique_ptr<Bitmap>& out) const
{
    out.reset();
    if (index >= m_widths.size())
        return E_INVALIDARG;
    TIFF* tif = TIFFOpen(m_file.c_str(), "r");
    if (!tif)
        return E_FAIL;
    HRESULT hr = E_FAIL;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, unit = RESUNIT_INCH;
    float dpiX = 0, dpiY = 0;
    if (TIFFSetDirectory(tif, static_cast<tdir_t>(index)) && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) &&
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) &&
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) &&
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) && bits == 8 && samples == 1 &&
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        auto bitmap = std::make_unique<Bitmap>(width, height);
        std::uint8_t* pixels = bitmap->LockBits();
        bool ok = pixels != nullptr && static_cast<std::size_t>(TIFFScanlineSize(tif)) <= bitmap->Stride();
        for (std::uint32_t y = 0; ok && y < height; ++y)
            ok = TIFFReadScanline(tif, pixels + std::size_t(y) * bitmap->Stride(), y, 0) >= 0;
        ColorPalette palette = GreyPalette();
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (photometric == PHOTOMETRIC_PALETTE && TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
            palette.Flags = 0;
            for (int i = 0; i < 256; ++i)
                palette.Entries[i] = 0xFF000000u | (std::uint32_t(r[i] >> 8) << 16) |
                                     (std::uint32_t(g[i] >> 8) << 8) | std::uint32_t(b[i] >> 8);
        } else if (photometric == PHOTOMETRIC_MINISWHITE) {
            palette.Flags = 0;
            for (std::uint32_t i = 0; i < 256; ++i)
                palette.Entries[i] = 0xFF000000u + (255 - i) * 0x010101u;
        }
        bitmap->SetPalette(palette);
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &dpiX) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &dpiY)) {
            const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
            bitmap->SetResolution(dpiX * scale, dpiY * scale);
        }
        if (ok) {
            out = std::move(bitmap);
            hr = S_OK;
        }
    }
    TIFFClose(tif);
    return hr;
}

// The pages of the file.
std::uint32_t GetFrameCount(const Image& image)
{
    return image.FrameCount();
}
