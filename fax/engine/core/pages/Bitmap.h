// An indexed page image with its palette and resolution, as the fax pages are kept in memory: 8-bit
// (one byte a pixel, the palette index) or 1-bit (the leftmost pixel in the most significant bit,
// index 0 black and 1 white), rows from the top, each row's length a multiple of 4 bytes. A bitmap
// saved as the first page of a multi-page file keeps that file open for the pages that follow,
// until it is destroyed.
#pragma once

#include "plat/guid.h"
#include "plat/types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

// A palette of ARGB entries; PaletteFlagsGrayScale marks a grey ramp.
inline constexpr std::uint32_t PaletteFlagsHasAlpha = 0x1;
inline constexpr std::uint32_t PaletteFlagsGrayScale = 0x2;
struct ColorPalette {
    std::uint32_t Flags = 0;
    std::uint32_t Count = 0;
    std::uint32_t Entries[256] = {};
};

// The grey palette of every 8-bit fax page: entry i is opaque grey i (0 black, 255 white).
ColorPalette GreyPalette();
// The palette of a new 1-bit bitmap: entry 0 opaque black, entry 1 opaque white.
ColorPalette BlackWhitePalette();
// Whether a palette is that grey ramp.
bool IsGreyPalette(const ColorPalette& palette);

// EncoderSaveFlag values of a save.
enum EncoderValue : std::uint32_t {
    EncoderValueMultiFrame = 18,
    EncoderValueFlush = 20,
    EncoderValueFrameDimensionPage = 23,
};

enum class PixelFormat { Indexed8, Indexed1 };

class Bitmap {
public:
    // An indexed bitmap, all pixels 0 (black); !ok() when its pixels cannot be allocated.
    Bitmap(std::uint32_t width, std::uint32_t height, PixelFormat format = PixelFormat::Indexed8);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    bool ok() const { return !m_pixels.empty() || m_width == 0 || m_height == 0; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    // Bytes from one row to the next: the row's bytes rounded up to 4.
    std::uint32_t Stride() const { return m_stride; }
    PixelFormat Format() const { return m_format; }
    unsigned BitsPerPixel() const { return m_format == PixelFormat::Indexed1 ? 1 : 8; }

    // The pixels for writing (rows from the top), or null when they cannot be had.
    std::uint8_t* LockBits();
    const std::uint8_t* Pixels() const { return m_pixels.data(); }

    void SetResolution(double dpiX, double dpiY);
    double DpiX() const { return m_dpiX; }
    double DpiY() const { return m_dpiY; }
    void SetPalette(const ColorPalette& palette) { m_palette = palette; }
    const ColorPalette& Palette() const { return m_palette; }

    // The outcome of the last operation that failed, taken and cleared.
    HRESULT TakeLastError();
    // The same, left as it is.
    HRESULT LastError() const { return m_lastError; }
    void SetLastError(HRESULT hr) { m_lastError = hr; }

    // A copy of the pixels, palette and resolution in the same format.
    std::unique_ptr<Bitmap> Clone() const;

    // Saves with the encoder (GetEncoderClsid). The TIFF encoder with EncoderValueMultiFrame creates
    // the file and keeps it open as a multi-page file; SaveAdd then appends pages to it. A 1-bit
    // bitmap saves as PNG only.
    HRESULT Save(const std::filesystem::path& file, const CLSID& encoder, std::uint32_t saveFlag = 0);
    HRESULT SaveAdd(const Bitmap& page, std::uint32_t saveFlag = EncoderValueFrameDimensionPage);

private:
    struct OpenTiff;

    std::uint32_t m_width;
    std::uint32_t m_height;
    PixelFormat m_format;
    std::uint32_t m_stride;
    std::vector<std::uint8_t> m_pixels;
    double m_dpiX = 96;
    double m_dpiY = 96;
    ColorPalette m_palette;
    HRESULT m_lastError = S_OK;
    std::unique_ptr<OpenTiff> m_file;
};

// The first installed encoder whose MIME type is exactly mimeType ("image/tiff", "image/png",
// "image/bmp"): its index with its class identifier in clsid; -1 (clsid unchanged) when none.
int GetEncoderClsid(const wchar_t* mimeType, CLSID& clsid);
