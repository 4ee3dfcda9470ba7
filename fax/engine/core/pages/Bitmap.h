// An 8-bit indexed page image with its palette and resolution, as the fax pages are kept in memory.
// A bitmap saved as the first page of a multi-page file keeps that file open for the pages that
// follow, until it is destroyed.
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
// Whether a palette is that grey ramp.
bool IsGreyPalette(const ColorPalette& palette);

// EncoderSaveFlag values of a save.
enum EncoderValue : std::uint32_t {
    EncoderValueMultiFrame = 18,
    EncoderValueFlush = 20,
    EncoderValueFrameDimensionPage = 23,
};

class Bitmap {
public:
    // An 8-bit indexed bitmap; !ok() when its pixels cannot be allocated.
    Bitmap(std::uint32_t width, std::uint32_t height);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    bool ok() const { return !m_pixels.empty() || m_width == 0 || m_height == 0; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    // Bytes from one row to the next: the width rounded up to 4.
    std::uint32_t Stride() const { return m_stride; }
    unsigned BitsPerPixel() const { return 8; }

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
    void SetLastError(HRESULT hr) { m_lastError = hr; }

    // A copy of the pixels, palette and resolution.
    std::unique_ptr<Bitmap> Clone() const;

    // Saves with the encoder (GetEncoderClsid). The TIFF encoder with EncoderValueMultiFrame creates
    // the file and keeps it open as a multi-page file; SaveAdd then appends pages to it.
    HRESULT Save(const std::filesystem::path& file, const CLSID& encoder, std::uint32_t saveFlag = 0);
    HRESULT SaveAdd(const Bitmap& page, std::uint32_t saveFlag = EncoderValueFrameDimensionPage);

private:
    struct OpenTiff;

    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_stride;
    std::vector<std::uint8_t> m_pixels;
    double m_dpiX = 96;
    double m_dpiY = 96;
    ColorPalette m_palette = GreyPalette();
    HRESULT m_lastError = S_OK;
    std::unique_ptr<OpenTiff> m_file;
};

// The first installed encoder whose MIME type is exactly mimeType ("image/tiff", "image/png",
// "image/bmp"): its index with its class identifier in clsid; -1 (clsid unchanged) when none.
int GetEncoderClsid(const wchar_t* mimeType, CLSID& clsid);
