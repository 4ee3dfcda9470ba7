// Image declarations against their files and the memory bound: files that declare what they hold,
// and small files declaring images no reader should allocate for.
#include "imagecheck/ImageCheck.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using imagecheck::Declared;
using imagecheck::Kind;

namespace {

fs::path file(const std::string& name)
{
    return fs::path(::testing::TempDir()) / name;
}

// A TIFF of one strip holding `data` as it is, its tags declaring the rest.
fs::path tiffFile(const std::string& name, std::uint32_t w, std::uint32_t h, int bits, int samples,
                  int compression, const std::string& data)
{
    const fs::path p = file(name);
    TIFF* t = TIFFOpen(p.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFWriteRawStrip(t, 0, const_cast<char*>(data.data()), static_cast<tmsize_t>(data.size()));
    TIFFClose(t);
    return p;
}

// A grey JPEG of w by h with a gradient.
std::string jpegBytes(int w, int h)
{
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w));
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < w; ++x)
            row[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>((x * 7 + info.next_scanline * 3) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

fs::path write(const std::string& name, const std::string& bytes)
{
    const fs::path p = file(name);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return p;
}

// Big-endian 16 and 32 bits.
std::string be16(unsigned v)
{
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string be32(std::uint32_t v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}
std::string le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// A JPEG whose frame header declares w by h, followed by `tail` bytes.
std::string jpegDeclaring(unsigned w, unsigned h, std::size_t tail)
{
    return std::string("\xFF\xD8\xFF\xC0", 4) + be16(11) + '\x08' + be16(h) + be16(w) + '\x01' + "\x01\x11" +
           std::string("\x00", 1) + std::string(tail, '\x55');
}

std::string pngDeclaring(std::uint32_t w, std::uint32_t h)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + "\x08\x00" +
           std::string(3, '\0') + be32(0) + std::string(64, '\0');
}

std::string bmpDeclaring(std::uint32_t w, std::uint32_t h, std::size_t data)
{
    std::string header = "BM" + le32(static_cast<std::uint32_t>(54 + data)) + le32(0) + le32(54) + le32(40) +
                         le32(w) + le32(h) + std::string("\x01\x00\x18\x00", 4) + le32(0) +
                         std::string(20, '\0');
    return header + std::string(data, '\x7F');
}

} // namespace

TEST(ImageCheck, DeclaredSizesAgainstTheFileAndTheBound)
{
    struct Case {
        const char* what;
        fs::path path;
        Kind kind;
        std::uint32_t width, height;
        bool fileHoldsIt; // the declaration's own fault
        bool withinBound; // at the widened bits and the default bound
    };
    const std::string grey(64 * 32, '\x80');
    const std::string jpeg = jpegBytes(80, 40);
    const Case cases[] = {
        {"a grey TIFF", tiffFile("grey.tif", 64, 32, 8, 1, COMPRESSION_NONE, grey), Kind::Tiff, 64, 32, true,
         true},
        {"138 bytes declaring 40000 x 40000 grey",
         tiffFile("big.tif", 40000, 40000, 8, 1, COMPRESSION_NONE, "x"), Kind::Tiff, 40000, 40000, false,
         false},
        {"LZW data too small for 60000 x 60000",
         tiffFile("lzw.tif", 60000, 60000, 8, 3, COMPRESSION_LZW, "\x80\x00"), Kind::Tiff, 60000, 60000,
         false, false},
        {"a G4 page of 10^6 x 10^6",
         tiffFile("g4.tif", 1000000, 1000000, 1, 1, COMPRESSION_CCITTFAX4, "\x26\xA0"), Kind::Tiff, 1000000,
         1000000, true, false},
        {"a G4 page of 60000 x 60000 stays 1-bit",
         tiffFile("g4ok.tif", 60000, 60000, 1, 1, COMPRESSION_CCITTFAX4, "\x26"), Kind::Tiff, 60000, 60000,
         true, true},
        {"a JPEG", write("real.jpg", jpeg), Kind::Jpeg, 80, 40, true, true},
        {"a JPEG header of 60000 x 60000", write("big.jpg", jpegDeclaring(60000, 60000, 200)), Kind::Jpeg,
         60000, 60000, false, false},
        {"a JPEG of 15000 x 15000 with the data for it", write("ok.jpg", jpegDeclaring(15000, 15000, 800000)),
         Kind::Jpeg, 15000, 15000, true, true},
        {"a PNG header of 40000 x 40000", write("big.png", pngDeclaring(40000, 40000)), Kind::Png, 40000,
         40000, false, false},
        {"a BMP with its rows", write("ok.bmp", bmpDeclaring(10, 10, 10 * 32)), Kind::Bmp, 10, 10, true,
         true},
        {"a BMP header of 30000 x 30000", write("big.bmp", bmpDeclaring(30000, 30000, 16)), Kind::Bmp, 30000,
         30000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Declared d = imagecheck::ReadDeclared(c.path);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.fault.empty(), c.fileHoldsIt) << d.fault;
        EXPECT_EQ(imagecheck::SizeFault(d, imagecheck::WidenedBits(d)).empty(), c.withinBound);
    }

    // A strip beyond the end of the file.
    const fs::path cut = tiffFile("cut.tif", 64, 32, 8, 1, COMPRESSION_NONE, grey);
    std::string bytes;
    {
        std::ifstream in(cut, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // libtiff writes the strip right after the 8-byte header and the directory after it: without the
    // strip, its offset and count point past the file's end.
    const std::string directory = bytes.substr(8 + grey.size());
    EXPECT_FALSE(
        imagecheck::ReadDeclared(write("moved.tif", bytes.substr(0, 4) + le32(8) + directory)).fault.empty());
    EXPECT_EQ(imagecheck::ReadDeclared(write("none.bin", "plain text")).fault, "not an image file");
    EXPECT_EQ(imagecheck::ReadDeclared(file("missing.tif")).kind, Kind::Unknown);
}

TEST(ImageCheck, TiffDirectoriesAndWholeJpegs)
{
    const fs::path three = file("three.tif");
    TIFF* t = TIFFOpen(three.c_str(), "w");
    for (std::uint32_t page = 1; page <= 3; ++page) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8 * page);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4u);
        std::string row(8 * page * 4, '\x20');
        TIFFWriteRawStrip(t, 0, row.data(), static_cast<tmsize_t>(row.size()));
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    const std::vector<Declared> pages = imagecheck::ReadTiffDirectories(three);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].width, 24u);
    EXPECT_TRUE(pages[2].fault.empty());
    EXPECT_EQ(imagecheck::ReadTiffDirectories(three, 2).size(), 2u);

    const std::string jpeg = jpegBytes(120, 60);
    EXPECT_TRUE(imagecheck::JpegDecodesWhole(write("whole.jpg", jpeg)));
    EXPECT_FALSE(imagecheck::JpegDecodesWhole(write("half.jpg", jpeg.substr(0, jpeg.size() / 2))))
        << "a file cut short";
    EXPECT_FALSE(imagecheck::JpegDecodesWhole(write("head.jpg", jpeg.substr(0, 100))));
    EXPECT_FALSE(imagecheck::JpegDecodesWhole(write("big2.jpg", jpegDeclaring(60000, 60000, 200))));
    EXPECT_FALSE(imagecheck::JpegDecodesWhole(three));
}
