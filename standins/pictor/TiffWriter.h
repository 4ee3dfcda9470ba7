// The engine's own writer of uncompressed TIFF pages: lines in strips, with the tags readers look
// for (size, bits and samples per pixel, photometric, rows per strip, resolution).
#pragma once

#include <cstddef>
#include <functional>

struct Pix;
struct tiff;

namespace pictor {

// One page: 1-bit grey (a set bit black), 8-bit grey or 8-bit RGB.
struct TiffPage {
    int width = 0, height = 0;
    int bitsPerSample = 8;   // 1 or 8
    int samplesPerPixel = 1; // 1, or 3 for RGB
    int dpi = 0;             // 0: no resolution tags
    // Whole lines one after another, `stride` bytes apart (at least a line's bytes)...
    const unsigned char* lines = nullptr;
    std::size_t stride = 0;
    // ...or, without them, what packs `count` lines from `first` into `out`, a line's bytes each;
    // false gives the page up.
    std::function<bool(int first, int count, unsigned char* out)> pack;
};

// The bytes of one packed line of the page.
std::size_t lineBytes(const TiffPage& page);
// Writes the page to path, or to the start of an open file (left open); false when the page is no
// such page, its packing gave it up or the file cannot be written.
bool writeTiff(const char* path, const TiffPage& page);
bool writeTiff(int fd, const TiffPage& page);
// libtiff on a copy of an open descriptor from its start, without messages; null on failure.
tiff* openTiff(int fd, const char* mode);
// Writes a 1-bit, 8-bit grey (without a colour map) or 32-bit image; false, writing nothing, for
// any other image.
bool canWriteTiff(Pix* pix);
bool writeTiff(const char* path, Pix* pix);

} // namespace pictor
