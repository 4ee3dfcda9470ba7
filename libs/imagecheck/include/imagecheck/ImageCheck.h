// What an image file declares, read from its headers before any reader allocates for it: the image's
// size against the bytes the file holds and against a bound on the memory a decoded image may take.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// The directories of a TIFF file, at most `most`; empty when it is no TIFF. A plain fax page
// (ReadPlainFaxPage) is read without libtiff, any other file by libtiff (ReadTiffDirectoriesByLibtiff).
std::vector<Declared> ReadTiffDirectories(const std::filesystem::path& file, std::size_t most = 1000);
std::vector<Declared> ReadTiffDirectoriesByLibtiff(const std::filesystem::path& file,
                                                   std::size_t most = 1000);

// A page file as libtiff reads it, read without libtiff's set-up of a directory: a classic TIFF of one
// directory whose one group 4 strip lies inside the file and whose every tag is one such a page has,
// each of the type, count and value libtiff takes as it is.
struct PlainFaxPage {
    std::uint32_t width = 0, height = 0;
    std::uint32_t stripOffset = 0, stripBytes = 0;
    bool blackIs1 = false; // photometric min-is-black, else min-is-white
    // The resolutions as libtiff keeps them (the rationals' quotients as floats), when the page gives
    // both; the unit is inch (2) unless the page says none (1) or centimetre (3).
    bool hasResolution = false;
    float xResolution = 0, yResolution = 0;
    std::uint16_t resolutionUnit = 2;
};
// Reads `size` bytes at `offset` into `out`; false when the file does not hold them all.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t size, char* out)>;
// Reads of an open regular file of `fileBytes` bytes: a file of a page's size (up to a MiB) is read
// whole here in one read and every read served from that, a larger one read where asked.
ReadAt FileReadAt(int fd, std::uint64_t fileBytes);
// The page, from a file of `fileBytes` read through `read`; nothing for any other file.
std::optional<PlainFaxPage> ReadPlainFaxPage(const ReadAt& read, std::uint64_t fileBytes);
// The same of a file's bytes.
std::optional<PlainFaxPage> ReadPlainFaxPage(std::string_view bytes);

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
