// Uncompressed TIFF pages over libtiff: strips of whole lines, written as they are.
#include "TiffWriter.h"

#include <leptonica/allheaders.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <vector>

#include <unistd.h>

namespace pictor {
namespace {

// About this many bytes a strip.
constexpr std::size_t kStripBytes = std::size_t{1} << 18;

// libtiff's messages stay off the engine's error channel; the caller reports the failure.
int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// libtiff's open options without messages; null without memory.
TIFFOpenOptions* quietOptions()
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options) {
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    }
    return options;
}

// A file opened for writing without messages (by path, or a copy of an open descriptor), closed
// with the object.
struct TiffFile {
    TIFF* tif = nullptr;
    TiffFile(const char* path, int fd)
    {
        if (!path) {
            tif = openTiff(fd, "w");
        } else if (TIFFOpenOptions* options = quietOptions()) {
            tif = TIFFOpenExt(path, "w", options);
            TIFFOpenOptionsFree(options);
        }
    }
    ~TiffFile()
    {
        if (tif)
            TIFFClose(tif);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
};

// The tags of the page; false when libtiff refuses one.
bool setTags(TIFF* tif, const TiffPage& page, std::uint32_t rowsPerStrip)
{
    const std::uint16_t photometric = page.samplesPerPixel == 3 ? PHOTOMETRIC_RGB
                                      : page.bitsPerSample == 1 ? PHOTOMETRIC_MINISWHITE
                                                                : PHOTOMETRIC_MINISBLACK;
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(page.bitsPerSample)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(page.samplesPerPixel)) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(COMPRESSION_NONE)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(ORIENTATION_TOPLEFT)) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (ok && page.dpi > 0)
        ok = TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(page.dpi)) &&
             TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(page.dpi)) &&
             TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<std::uint16_t>(RESUNIT_INCH));
    return ok;
}

// Lines of 1 or 8 bits per pixel: leptonica keeps the first pixel in a word's high bits, so the
// words go out high byte first.
void packWords(Pix* pix, int first, int count, std::size_t bytes, unsigned char* out)
{
    const l_int32 wpl = pixGetWpl(pix);
    for (int y = first; y < first + count; ++y, out += bytes) {
        const l_uint32* line = pixGetData(pix) + static_cast<std::size_t>(y) * static_cast<std::size_t>(wpl);
        for (std::size_t i = 0; i < bytes; ++i)
            out[i] = static_cast<unsigned char>(line[i / 4] >> (24 - 8 * (i % 4)));
    }
}

// Lines of 32-bit pixels as red, green and blue samples.
void packRgb(Pix* pix, int first, int count, unsigned char* out)
{
    const l_int32 wpl = pixGetWpl(pix), w = pixGetWidth(pix);
    for (int y = first; y < first + count; ++y) {
        const l_uint32* line = pixGetData(pix) + static_cast<std::size_t>(y) * static_cast<std::size_t>(wpl);
        for (int x = 0; x < w; ++x) {
            const l_uint32 p = line[x];
            *out++ = static_cast<unsigned char>(p >> L_RED_SHIFT);
            *out++ = static_cast<unsigned char>(p >> L_GREEN_SHIFT);
            *out++ = static_cast<unsigned char>(p >> L_BLUE_SHIFT);
        }
    }
}

} // namespace

TIFF* openTiff(int fd, const char* mode)
{
    TIFFOpenOptions* options = quietOptions();
    const int copy = options ? ::dup(fd) : -1;
    TIFF* tif = copy >= 0 && ::lseek(copy, 0, SEEK_SET) == 0 ? TIFFFdOpenExt(copy, "page", mode, options) : nullptr;
    if (!tif && copy >= 0)
        ::close(copy);
    if (options)
        TIFFOpenOptionsFree(options);
    return tif;
}

std::size_t lineBytes(const TiffPage& page)
{
    return (static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.bitsPerSample) *
                static_cast<std::size_t>(page.samplesPerPixel) +
            7) /
           8;
}

namespace {

// Strips straight from the lines when they lie packed, else packed into one strip's buffer.
bool writeTiffTo(const char* path, int fd, const TiffPage& page)
{
    const bool shape = page.width > 0 && page.height > 0 && (page.bitsPerSample == 1 || page.bitsPerSample == 8) &&
                       (page.samplesPerPixel == 1 || (page.samplesPerPixel == 3 && page.bitsPerSample == 8));
    const std::size_t bytes = shape ? lineBytes(page) : 0;
    if (!shape || (!path && fd < 0) || (page.lines ? page.stride < bytes : !page.pack))
        return false;
    if (fd >= 0 && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0))
        return false;
    TiffFile file(path, fd);
    const auto rows = static_cast<int>(std::clamp<std::size_t>(kStripBytes / bytes, 1, static_cast<std::size_t>(page.height)));
    if (!file.tif || !setTags(file.tif, page, static_cast<std::uint32_t>(rows)))
        return false;
    const bool direct = page.lines && page.stride == bytes;
    std::vector<unsigned char> strip(direct ? 0 : bytes * static_cast<std::size_t>(rows));
    tstrip_t n = 0;
    for (int first = 0; first < page.height; first += rows, ++n) {
        const int count = std::min(rows, page.height - first);
        const std::size_t size = bytes * static_cast<std::size_t>(count);
        const unsigned char* data = nullptr;
        if (direct) {
            data = page.lines + static_cast<std::size_t>(first) * bytes;
        } else if (page.lines) {
            for (int y = 0; y < count; ++y)
                std::copy_n(page.lines + static_cast<std::size_t>(first + y) * page.stride, bytes,
                            strip.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * bytes));
            data = strip.data();
        } else {
            if (!page.pack(first, count, strip.data()))
                return false;
            data = strip.data();
        }
        if (TIFFWriteRawStrip(file.tif, n, const_cast<unsigned char*>(data), static_cast<tmsize_t>(size)) !=
            static_cast<tmsize_t>(size))
            return false;
    }
    const bool written = TIFFWriteDirectory(file.tif) == 1;
    TIFFClose(file.tif);
    file.tif = nullptr;
    return written;
}

} // namespace

bool writeTiff(const char* path, const TiffPage& page)
{
    return path && writeTiffTo(path, -1, page);
}

bool writeTiff(int fd, const TiffPage& page)
{
    return fd >= 0 && writeTiffTo(nullptr, fd, page);
}

bool canWriteTiff(Pix* pix)
{
    const l_int32 d = pix ? pixGetDepth(pix) : 0;
    return (d == 1 || d == 8 || d == 32) && !pixGetColormap(pix);
}

bool writeTiff(const char* path, Pix* pix)
{
    if (!canWriteTiff(pix))
        return false;
    const l_int32 d = pixGetDepth(pix);
    TiffPage page;
    page.width = pixGetWidth(pix);
    page.height = pixGetHeight(pix);
    page.bitsPerSample = d == 1 ? 1 : 8;
    page.samplesPerPixel = d == 32 ? 3 : 1;
    page.dpi = pixGetXRes(pix);
    const std::size_t bytes = lineBytes(page);
    page.pack = [&](int first, int count, unsigned char* out) {
        if (d == 32)
            packRgb(pix, first, count, out);
        else
            packWords(pix, first, count, bytes, out);
        return true;
    };
    return writeTiff(path, page);
}

} // namespace pictor
