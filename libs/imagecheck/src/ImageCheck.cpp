// Image declarations read from TIFF directories, JPEG frame headers, PNG and BMP headers.
#include "imagecheck/ImageCheck.h"

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace imagecheck {

namespace {

// The file's first bytes, as many as there are up to `count`.
std::string head(const fs::path& file, std::size_t count)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::uint64_t sizeOf(const fs::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

unsigned byteAt(const std::string& s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

std::uint32_t big16(const std::string& s, std::size_t i)
{
    return (byteAt(s, i) << 8) | byteAt(s, i + 1);
}

std::uint32_t big32(const std::string& s, std::size_t i)
{
    return (big16(s, i) << 16) | big16(s, i + 2);
}

std::uint32_t little16(const std::string& s, std::size_t i)
{
    return byteAt(s, i) | (byteAt(s, i + 1) << 8);
}

std::uint32_t little32(const std::string& s, std::size_t i)
{
    return little16(s, i) | (little16(s, i + 2) << 16);
}

// The bytes of the image as stored, each row a whole number of bytes.
std::uint64_t storedBytes(const Declared& d)
{
    return (static_cast<std::uint64_t>(d.width) * d.bitsPerPixel + 7) / 8 * d.height;
}

// How many times its coded size a compression can make an image, at most; 0 when there is no
// useful bound (group 3 and 4 code a blank line in a bit, whatever its width).
std::uint64_t tiffRatio(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 2048;
    case COMPRESSION_JPEG:
        return 4096;
    default:
        return 0;
    }
}

int quietTiff(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The current directory's declaration and whether its strips or tiles hold it.
Declared tiffDirectory(TIFF* tif, std::uint64_t fileBytes)
{
    Declared d;
    d.kind = Kind::Tiff;
    std::uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height)) {
        d.fault = "no image size";
        return d;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    d.bitsPerPixel = static_cast<unsigned>(bits) * samples;
    d.compression = compression;
    if (d.width == 0 || d.height == 0 || d.bitsPerPixel == 0) {
        d.fault = "an empty image";
        return d;
    }
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint64_t* offsets = nullptr;
    const std::uint64_t* counts = nullptr;
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (pieces == 0 || !TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets ||
        !counts) {
        d.fault = "no image data";
        return d;
    }
    std::uint64_t coded = 0;
    for (std::uint32_t i = 0; i < pieces; ++i) {
        if (offsets[i] > fileBytes || counts[i] > fileBytes - offsets[i]) {
            d.fault = "image data outside the file";
            return d;
        }
        coded += counts[i];
    }
    if (const std::uint64_t ratio = tiffRatio(compression); ratio != 0 && coded * ratio < storedBytes(d))
        d.fault = "more pixels than its data can hold";
    return d;
}

Declared jpegDeclared(const fs::path& file, std::uint64_t fileBytes)
{
    Declared d;
    d.kind = Kind::Jpeg;
    // Markers up to the frame header: a header's segments are small, read them whole.
    const std::string bytes = head(file, 1u << 20);
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (byteAt(bytes, at) != 0xFF) {
            d.fault = "a damaged header";
            return d;
        }
        const unsigned marker = byteAt(bytes, at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const std::size_t length = big16(bytes, at + 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 10 > bytes.size() || length < 8) {
                d.fault = "a frame header cut off";
                return d;
            }
            d.height = big16(bytes, at + 5);
            d.width = big16(bytes, at + 7);
            d.bitsPerPixel = byteAt(bytes, at + 4) * byteAt(bytes, at + 9);
            d.compression = static_cast<std::uint16_t>(marker);
            if (d.width == 0 || d.height == 0 || d.bitsPerPixel == 0)
                d.fault = "an empty image";
            // Huffman coding spends a bit at least on every 8 by 8 block; arithmetic coding can spend less.
            else if (marker < 0xC9 &&
                     static_cast<std::uint64_t>(d.width) * d.height > (fileBytes - at) * 8 * 64)
                d.fault = "more pixels than its data can hold";
            return d;
        }
        if (marker == 0xD9 || marker == 0xDA)
            break;
        at += 2 + length;
    }
    d.fault = "no frame header";
    return d;
}

Declared pngDeclared(const fs::path& file, std::uint64_t fileBytes)
{
    Declared d;
    d.kind = Kind::Png;
    const std::string bytes = head(file, 33);
    if (bytes.size() < 29 || bytes.compare(12, 4, "IHDR") != 0) {
        d.fault = "no header";
        return d;
    }
    d.width = big32(bytes, 16);
    d.height = big32(bytes, 20);
    const unsigned depth = byteAt(bytes, 24), type = byteAt(bytes, 25);
    const unsigned channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    d.bitsPerPixel = depth * channels;
    if (d.width == 0 || d.height == 0 || d.bitsPerPixel == 0)
        d.fault = "an empty image";
    // Deflate makes at most 1032 bytes of one; each row has its filter byte.
    else if (storedBytes(d) + d.height > fileBytes * 1032)
        d.fault = "more pixels than its data can hold";
    return d;
}

Declared bmpDeclared(const fs::path& file, std::uint64_t fileBytes)
{
    Declared d;
    d.kind = Kind::Bmp;
    const std::string bytes = head(file, 34);
    if (bytes.size() < 34) {
        d.fault = "no header";
        return d;
    }
    const std::uint32_t offset = little32(bytes, 10);
    const auto width = static_cast<std::int32_t>(little32(bytes, 18));
    const auto height = static_cast<std::int32_t>(little32(bytes, 22));
    const std::uint32_t compression = little32(bytes, 30);
    d.width = width < 0 ? 0 : static_cast<std::uint32_t>(width);
    d.height = height < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(height))
                          : static_cast<std::uint32_t>(height);
    d.bitsPerPixel = little16(bytes, 28);
    d.compression = static_cast<std::uint16_t>(compression);
    if (d.width == 0 || d.height == 0 || d.bitsPerPixel == 0) {
        d.fault = "an empty image";
        return d;
    }
    // Rows of whole 32-bit words; run-length coding makes at most 256 pixels of two bytes.
    const std::uint64_t rows =
        (static_cast<std::uint64_t>(d.width) * d.bitsPerPixel + 31) / 32 * 4 * d.height;
    const std::uint64_t data = offset < fileBytes ? fileBytes - offset : 0;
    const bool plain = compression == 0 || compression == 3;
    if ((plain && data < rows) || (!plain && data * 256 < rows))
        d.fault = "more pixels than its data can hold";
    return d;
}

// libjpeg's errors end the decoding by a long jump; its warnings are counted.
struct JpegCheck {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    int warnings = 0;
};

[[noreturn]] void jpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegCheck*>(info->err)->back, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++reinterpret_cast<JpegCheck*>(info->err)->warnings;
}

} // namespace

Kind KindOf(const fs::path& file)
{
    const std::string h = head(file, 8);
    if (h.rfind("\x89PNG\r\n\x1a\n", 0) == 0)
        return Kind::Png;
    if (h.rfind("\xff\xd8", 0) == 0)
        return Kind::Jpeg;
    if (h.rfind("II*", 0) == 0 || h.rfind(std::string("MM\0*", 4), 0) == 0 || h.rfind("II+", 0) == 0 ||
        h.rfind(std::string("MM\0+", 4), 0) == 0)
        return Kind::Tiff;
    if (h.rfind("BM", 0) == 0)
        return Kind::Bmp;
    return Kind::Unknown;
}

// The header, the one directory and its rationals read; each tag at most once, in order, and only
// those of a one-strip group 4 page.
std::optional<PlainFaxPage> ReadPlainFaxPage(const ReadAt& read, std::uint64_t fileBytes)
{
    constexpr std::uint32_t kShort = 3, kLong = 4, kRational = 5;
    char header[8];
    if (fileBytes < 8 || !read(0, 8, header))
        return std::nullopt;
    const std::string_view magic(header, 4);
    if (magic != std::string_view("II*\0", 4) && magic != std::string_view("MM\0*", 4))
        return std::nullopt;
    const bool big = header[0] == 'M';
    const auto value = [big](const char* at, std::size_t size) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < size; ++i)
            v = (v << 8) | static_cast<unsigned char>(at[big ? i : size - 1 - i]);
        return v;
    };
    const std::uint32_t ifd = value(header + 4, 4);
    char count[2];
    if (ifd < 8 || ifd > fileBytes - 2 || !read(ifd, 2, count))
        return std::nullopt;
    const std::uint32_t entries = value(count, 2);
    if (entries == 0 || entries > 64 || fileBytes - ifd - 2 < entries * 12u + 4)
        return std::nullopt;
    char directory[64 * 12 + 4];
    if (!read(ifd + 2, entries * 12u + 4, directory) || value(directory + entries * 12u, 4) != 0)
        return std::nullopt;
    // The slots of the tags read, each tag at most once and in order; SHORT or LONG where
    // `anyInteger`, else SHORT, the resolutions RATIONAL.
    enum Slot {
        width,
        height,
        bits,
        compression,
        photometric,
        fill,
        offset,
        orientation,
        samples,
        rows,
        bytes,
        xres,
        yres,
        planar,
        unit,
        slots
    };
    struct Tag {
        std::uint32_t tag;
        Slot slot;
        bool anyInteger;
    };
    static constexpr Tag kTags[] = {
        {256, width, true},        {257, height, true},  {258, bits, false},  {259, compression, false},
        {262, photometric, false}, {266, fill, false},   {273, offset, true}, {274, orientation, false},
        {277, samples, false},     {278, rows, true},    {279, bytes, true},  {282, xres, false},
        {283, yres, false},        {284, planar, false}, {296, unit, false},
    };
    std::uint32_t v[slots] = {}, denominator[slots] = {};
    bool have[slots] = {};
    std::uint32_t lastTag = 0;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const char* entry = directory + e * 12u;
        const std::uint32_t tag = value(entry, 2), type = value(entry + 2, 2);
        if (tag <= lastTag || value(entry + 4, 4) != 1)
            return std::nullopt;
        lastTag = tag;
        if (tag == 254) { // NewSubfileType: any
            if (type != kLong)
                return std::nullopt;
            continue;
        }
        const Tag* t =
            std::find_if(std::begin(kTags), std::end(kTags), [&](const Tag& k) { return k.tag == tag; });
        if (t == std::end(kTags))
            return std::nullopt;
        if (t->slot == xres || t->slot == yres) {
            char rational[8];
            const std::uint32_t at = value(entry + 8, 4);
            if (type != kRational || at > fileBytes || fileBytes - at < 8 || !read(at, 8, rational))
                return std::nullopt;
            v[t->slot] = value(rational, 4);
            denominator[t->slot] = value(rational + 4, 4);
        } else if (type == kShort) {
            v[t->slot] = value(entry + 8, 2);
        } else if (type == kLong && t->anyInteger) {
            v[t->slot] = value(entry + 8, 4);
        } else {
            return std::nullopt;
        }
        have[t->slot] = true;
    }
    // What libtiff would question, guess or take otherwise is left to it.
    const auto oneOrAbsent = [&](Slot s) { return !have[s] || v[s] == 1; };
    const auto within = [&](Slot s, std::uint32_t low, std::uint32_t high) {
        return !have[s] || (v[s] >= low && v[s] <= high);
    };
    if (!have[width] || !have[height] || !have[offset] || !have[bytes] || !have[photometric] ||
        !have[compression] || v[compression] != COMPRESSION_CCITTFAX4 ||
        v[photometric] > PHOTOMETRIC_MINISBLACK || v[width] == 0 || v[height] == 0 || v[bytes] == 0 ||
        !oneOrAbsent(bits) || !oneOrAbsent(samples) || !oneOrAbsent(planar) ||
        (have[rows] && v[rows] < v[height]) || !within(fill, 1, 2) || !within(orientation, 1, 8) ||
        !within(unit, 1, 3) || have[xres] != have[yres] ||
        (have[xres] && (v[xres] == 0 || denominator[xres] == 0 || v[yres] == 0 || denominator[yres] == 0)) ||
        v[offset] > fileBytes || fileBytes - v[offset] < v[bytes])
        return std::nullopt;
    PlainFaxPage page;
    page.width = v[width];
    page.height = v[height];
    page.stripOffset = v[offset];
    page.stripBytes = v[bytes];
    page.blackIs1 = v[photometric] == PHOTOMETRIC_MINISBLACK;
    page.hasResolution = have[xres];
    if (page.hasResolution) {
        page.xResolution = static_cast<float>(static_cast<double>(v[xres]) / denominator[xres]);
        page.yResolution = static_cast<float>(static_cast<double>(v[yres]) / denominator[yres]);
    }
    page.resolutionUnit = static_cast<std::uint16_t>(have[unit] ? v[unit] : RESUNIT_INCH);
    return page;
}

// The bytes read in place.
std::optional<PlainFaxPage> ReadPlainFaxPage(std::string_view bytes)
{
    return ReadPlainFaxPage(
        [bytes](std::uint64_t at, std::size_t size, char* out) {
            if (at > bytes.size() || bytes.size() - at < size)
                return false;
            bytes.copy(out, size, at);
            return true;
        },
        bytes.size());
}

// A small file's bytes read once (to its end, or as far as it reads) and kept by the reader.
ReadAt FileReadAt(int fd, std::uint64_t fileBytes)
{
    constexpr std::uint64_t kWhole = 1 << 20;
    if (fileBytes > kWhole)
        return [fd](std::uint64_t at, std::size_t size, char* out) {
            return ::pread(fd, out, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
        };
    const std::size_t size = static_cast<std::size_t>(fileBytes);
    std::shared_ptr<char[]> bytes = std::make_shared_for_overwrite<char[]>(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.get() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return [bytes, got](std::uint64_t at, std::size_t n, char* out) {
        if (at > got || n > got - at)
            return false;
        std::memcpy(out, bytes.get() + at, n);
        return true;
    };
}

// A plain fax page read from the file as it is, any other TIFF by libtiff.
std::vector<Declared> ReadTiffDirectories(const fs::path& file, std::size_t most)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    std::optional<PlainFaxPage> plain;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        plain = ReadPlainFaxPage(FileReadAt(fd, static_cast<std::uint64_t>(st.st_size)),
                                 static_cast<std::uint64_t>(st.st_size));
    if (fd >= 0)
        ::close(fd);
    if (!plain)
        return ReadTiffDirectoriesByLibtiff(file, most);
    Declared d;
    d.kind = Kind::Tiff;
    d.width = plain->width;
    d.height = plain->height;
    d.bitsPerPixel = 1;
    d.compression = COMPRESSION_CCITTFAX4;
    return {d};
}

// libtiff reads the directories quietly, its own allocations for them bounded.
std::vector<Declared> ReadTiffDirectoriesByLibtiff(const fs::path& file, std::size_t most)
{
    std::vector<Declared> directories;
    const std::uint64_t fileBytes = sizeOf(file);
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiff, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 64 << 20);
    TIFF* tif = TIFFOpenExt(file.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return directories;
    do
        directories.push_back(tiffDirectory(tif, fileBytes));
    while (directories.size() < most && TIFFReadDirectory(tif));
    TIFFClose(tif);
    return directories;
}

Declared ReadDeclared(const fs::path& file)
{
    const std::uint64_t fileBytes = sizeOf(file);
    switch (KindOf(file)) {
    case Kind::Tiff: {
        std::vector<Declared> first = ReadTiffDirectories(file, 1);
        if (!first.empty())
            return first.front();
        Declared d;
        d.kind = Kind::Tiff;
        d.fault = "no directory";
        return d;
    }
    case Kind::Jpeg:
        return jpegDeclared(file, fileBytes);
    case Kind::Png:
        return pngDeclared(file, fileBytes);
    case Kind::Bmp:
        return bmpDeclared(file, fileBytes);
    case Kind::Unknown:
        break;
    }
    Declared d;
    d.fault = "not an image file";
    return d;
}

std::string SizeFault(const Declared& image, unsigned readerBits, std::uint64_t maxBytes)
{
    if (!image.fault.empty())
        return image.fault;
    const std::uint64_t row = (static_cast<std::uint64_t>(image.width) * readerBits + 31) / 32 * 4;
    if (row * image.height > maxBytes)
        return std::to_string(image.width) + " x " + std::to_string(image.height) +
               " pixels take more than " + std::to_string(maxBytes >> 20) + " MB";
    return {};
}

unsigned WidenedBits(const Declared& image)
{
    return image.bitsPerPixel == 1 ? 1 : 32;
}

// Decoded a row at a time.
bool JpegDecodesWhole(const fs::path& file, std::uint64_t maxBytes)
{
    const Declared d = ReadDeclared(file);
    if (d.kind != Kind::Jpeg || !SizeFault(d, 32, maxBytes).empty())
        return false;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return false;
    jpeg_decompress_struct info{};
    JpegCheck check{};
    info.err = jpeg_std_error(&check.manager);
    check.manager.error_exit = jpegError;
    check.manager.emit_message = jpegMessage;
    if (setjmp(check.back)) {
        jpeg_destroy_decompress(&info);
        std::fclose(in);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The row lives in libjpeg's own pool, which its destruction frees, also after a long jump.
    JSAMPARRAY row =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                  info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    return check.warnings == 0;
}

// The fax page bound.
std::string FaxPageFault(std::uint32_t width, std::uint32_t height)
{
    if (width <= kMaxFaxPageWidth && height <= kMaxFaxPageHeight)
        return {};
    return "declares " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

} // namespace imagecheck
