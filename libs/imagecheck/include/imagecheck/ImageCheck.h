// What an image file declares, read from its headers before any reader allocates for it: the image's
// size against the bytes the file holds and against a bound on the memory a decoded image may take.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imagecheck {

// The most memory one decoded image may take: 1 GiB.
constexpr std::uint64_t kMaxImageBytes = 1ull << 30;

// The largest fax page: an A3 line at the finest resolution (16 pels per mm) and an A3 length at 16
// lines per mm. Every reader of fax pages refuses a page declaring more.
constexpr std::uint32_t kMaxFaxPageWidth = 4864;
constexpr std::uint32_t kMaxFaxPageHeight = 6720;

// Why a fax page of that size is refused ("declares W x H pixels"); empty when it fits.
std::string FaxPageFault(std::uint32_t width, std::uint32_t height);

enum class Kind { Unknown, Tiff, Jpeg, Png, Bmp };

// An image as its file declares it; `fault` says why the file cannot hold that image (its data
// outside the file or too short for it, a header cut off), empty when it can.
struct Declared {
    Kind kind = Kind::Unknown;
    std::uint32_t width = 0, height = 0;
    unsigned bitsPerPixel = 0;     // as stored: bits per sample times samples
    std::uint16_t compression = 0; // TIFF only
    std::string fault;
};

// The kind of image a file holds, told from its first bytes.
Kind KindOf(const std::filesystem::path& file);

// The directories of a TIFF file, at most `most`; empty when it is no TIFF.
std::vector<Declared> ReadTiffDirectories(const std::filesystem::path& file, std::size_t most = 1000);

// The first image of a TIFF, JPEG, PNG or BMP file; an unknown kind has the fault "not an image
// file".
Declared ReadDeclared(const std::filesystem::path& file);

// Why an image of that size cannot be read into `readerBits` bits a pixel within `maxBytes`, or a
// declaration with a fault; empty when it can.
std::string SizeFault(const Declared& image, unsigned readerBits, std::uint64_t maxBytes = kMaxImageBytes);

// The bits a pixel takes in a reader that keeps 1-bit images as they are and widens any other to 32
// bits (leptonica's and libtiff's RGBA readers).
unsigned WidenedBits(const Declared& image);

// Whether a JPEG file decodes whole with libjpeg: no error and no warning (a file cut short warns).
// The declared size is checked first.
bool JpegDecodesWhole(const std::filesystem::path& file, std::uint64_t maxBytes = kMaxImageBytes);

} // namespace imagecheck
