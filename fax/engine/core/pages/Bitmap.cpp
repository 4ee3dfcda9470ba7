// Indexed bitmaps and their encoders: multi-page TIFF (libtiff, LZW), PNG (libpng) and BMP (writeBMP)
// for 8-bit pages, PNG for 1-bit ones.
#include "Bitmap.h"

#include "appbox/writeBMP.h"

#include "plat/trace.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <png.h>
#include <tiffio.h>
#include <utility>

namespace {

struct Encoder {
    const wchar_t* mime;
    CLSID clsid;
};

const Encoder kEncoders[] = {
    {L"image/tiff", plat::com::guid("{A7EF2E99-04C9-4CB9-A29C-694358F50A8A}")},
    {L"image/png", plat::com::guid("{3822DDED-4C3C-40F8-BEC8-7A141837A3F9}")},
    {L"image/bmp", plat::com::guid("{F2D86545-C364-4215-98E2-37C6ABBF978C}")},
};

// One page into the open TIFF file as a directory of its own: 8-bit grey (the grey palette) or
// palette colour, LZW, the resolution in inches.
bool WriteTiffPage(TIFF* tif, const Bitmap& page)
{
    const bool grey = IsGreyPalette(page.Palette());
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.Width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.Height());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(page.DpiX()));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(page.DpiY()));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<std::uint16_t> r, g, b;
    if (!grey) {
        r.assign(256, 0);
        g.assign(256, 0);
        b.assign(256, 0);
        const ColorPalette& p = page.Palette();
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(p.Count, 256); ++i) {
            r[i] = static_cast<std::uint16_t>(((p.Entries[i] >> 16) & 0xFF) * 257);
            g[i] = static_cast<std::uint16_t>(((p.Entries[i] >> 8) & 0xFF) * 257);
            b[i] = static_cast<std::uint16_t>((p.Entries[i] & 0xFF) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    std::vector<std::uint8_t> row(page.Width());
    for (std::uint32_t y = 0; y < page.Height(); ++y) {
        std::memcpy(row.data(), page.Pixels() + std::size_t(y) * page.Stride(), page.Width());
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

// An 8-bit PNG (grey, or palette colour), or a 1-bit grey one (0 black, 1 white).
bool WritePng(const Bitmap& page, const std::filesystem::path& file)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        const bool mono = page.Format() == PixelFormat::Indexed1;
        const bool grey = mono || IsGreyPalette(page.Palette());
        png_init_io(png, out);
        png_set_IHDR(png, info, page.Width(), page.Height(), mono ? 1 : 8,
                     grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color colours[256] = {};
        if (!grey) {
            const ColorPalette& p = page.Palette();
            const std::uint32_t n = std::clamp<std::uint32_t>(p.Count, 1, 256);
            for (std::uint32_t i = 0; i < n; ++i)
                colours[i] = {static_cast<png_byte>(p.Entries[i] >> 16),
                              static_cast<png_byte>(p.Entries[i] >> 8), static_cast<png_byte>(p.Entries[i])};
            png_set_PLTE(png, info, colours, static_cast<int>(n));
        }
        png_set_pHYs(png, info, static_cast<png_uint_32>(page.DpiX() / 0.0254 + 0.5),
                     static_cast<png_uint_32>(page.DpiY() / 0.0254 + 0.5), PNG_RESOLUTION_METER);
        png_write_info(png, info);
        for (std::uint32_t y = 0; y < page.Height(); ++y)
            png_write_row(png, const_cast<png_bytep>(page.Pixels() + std::size_t(y) * page.Stride()));
        png_write_end(png, info);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(out) == 0 && ok;
}

// An 8-bit BMP through the suite's one BMP writer.
bool WriteBmp(const Bitmap& page, const std::filesystem::path& file)
{
    QImage image(page.Pixels(), static_cast<int>(page.Width()), static_cast<int>(page.Height()),
                 static_cast<qsizetype>(page.Stride()), QImage::Format_Indexed8);
    QList<QRgb> table;
    const ColorPalette& p = page.Palette();
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(p.Count, 256); ++i)
        table.push_back(p.Entries[i] | 0xFF000000u);
    image.setColorTable(table);
    image.setDotsPerMeterX(static_cast<int>(page.DpiX() / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(page.DpiY() / 0.0254 + 0.5));
    return writeBMP(image, file);
}

} // namespace

// The open multi-page TIFF of a first page.
struct Bitmap::OpenTiff {
    TIFF* tif = nullptr;
    ~OpenTiff()
    {
        if (tif)
            TIFFClose(tif);
    }
};

// 256 opaque greys, flagged as a grey palette.
ColorPalette GreyPalette()
{
    ColorPalette p;
    p.Flags = PaletteFlagsGrayScale;
    p.Count = 256;
    for (std::uint32_t i = 0; i < 256; ++i)
        p.Entries[i] = 0xFF000000u + i * 0x010101u;
    return p;
}

// Whether entry i is grey i for all 256 entries.
bool IsGreyPalette(const ColorPalette& palette)
{
    if (palette.Count != 256)
        return false;
    for (std::uint32_t i = 0; i < 256; ++i)
        if ((palette.Entries[i] & 0xFFFFFFu) != i * 0x010101u)
            return false;
    return true;
}

// Two opaque entries, black and white.
ColorPalette BlackWhitePalette()
{
    ColorPalette p;
    p.Count = 2;
    p.Entries[0] = 0xFF000000u;
    p.Entries[1] = 0xFFFFFFFFu;
    return p;
}

Bitmap::Bitmap(std::uint32_t width, std::uint32_t height, PixelFormat format)
    : m_width(width), m_height(height), m_format(format),
      m_stride(format == PixelFormat::Indexed1
                   ? static_cast<std::uint32_t>((std::uint64_t(width) + 31) / 32 * 4)
                   : static_cast<std::uint32_t>((std::uint64_t(width) + 3) & ~3ull)),
      m_palette(format == PixelFormat::Indexed1 ? BlackWhitePalette() : GreyPalette())
{
    try {
        m_pixels.assign(std::size_t(m_stride) * height, 0);
    } catch (const std::bad_alloc&) {
        m_pixels.clear();
        m_pixels.shrink_to_fit();
    }
}

Bitmap::~Bitmap() = default;

// The pixels, or null when there are none.
std::uint8_t* Bitmap::LockBits()
{
    return m_pixels.empty() ? nullptr : m_pixels.data();
}

// Dots per inch across and down.
void Bitmap::SetResolution(double dpiX, double dpiY)
{
    m_dpiX = dpiX;
    m_dpiY = dpiY;
}

// The last failure, cleared.
HRESULT Bitmap::TakeLastError()
{
    return std::exchange(m_lastError, S_OK);
}

// A copy of pixels, palette and resolution; null without memory.
std::unique_ptr<Bitmap> Bitmap::Clone() const
{
    auto copy = std::make_unique<Bitmap>(m_width, m_height, m_format);
    if (!copy->ok())
        return nullptr;
    copy->m_pixels = m_pixels;
    copy->m_dpiX = m_dpiX;
    copy->m_dpiY = m_dpiY;
    copy->m_palette = m_palette;
    return copy;
}

// Writes the file with the encoder; a multi-frame TIFF stays open for SaveAdd.
HRESULT Bitmap::Save(const std::filesystem::path& file, const CLSID& encoder, std::uint32_t saveFlag)
{
    if (m_format != PixelFormat::Indexed8 && encoder != kEncoders[1].clsid)
        return E_INVALIDARG;
    if (encoder == kEncoders[0].clsid) {
        m_file.reset();
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        if (!tif)
            return E_FAIL;
        auto open = std::make_unique<OpenTiff>();
        open->tif = tif;
        if (!WriteTiffPage(tif, *this))
            return E_FAIL;
        if (saveFlag == EncoderValueMultiFrame)
            m_file = std::move(open); // stays open for the pages that follow
        return S_OK;
    }
    if (encoder == kEncoders[1].clsid)
        return WritePng(*this, file) ? S_OK : E_FAIL;
    if (encoder == kEncoders[2].clsid)
        return WriteBmp(*this, file) ? S_OK : E_FAIL;
    return E_INVALIDARG;
}

// The next page of the open multi-page file (EncoderValueFlush closes it).
HRESULT Bitmap::SaveAdd(const Bitmap& page, std::uint32_t saveFlag)
{
    if (!m_file || !m_file->tif || page.Format() != PixelFormat::Indexed8)
        return E_FAIL;
    if (saveFlag == EncoderValueFlush) {
        m_file.reset();
        return S_OK;
    }
    return WriteTiffPage(m_file->tif, page) ? S_OK : E_FAIL;
}

// Looks the MIME type up among the encoders, matching it exactly.
int GetEncoderClsid(const wchar_t* mimeType, CLSID& clsid)
{
    if (!mimeType)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(kEncoders)); ++i)
        if (std::wcscmp(kEncoders[i].mime, mimeType) == 0) {
            clsid = kEncoders[i].clsid;
            return i;
        }
    return -1;
}
