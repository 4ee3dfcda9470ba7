// Page files read by libpng, libjpeg and libtiff (BMP by Qt's reader), written by libjpeg or the
// program's BMP writer.
#include "PageConversion.h"

#include "TavS2PCLog.h"

#include <appbox/writeBMP.h>
#include <imagecheck/ImageCheck.h>

#include <QImage>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pageconv {

namespace {

enum class Kind { Unknown, Png, Jpeg, Tiff, Bmp };

std::string Head(const fs::path& page, std::size_t bytes)
{
    std::ifstream in(page, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

Kind KindOf(const std::string& head)
{
    if (head.rfind("\x89PNG\r\n\x1a\n", 0) == 0)
        return Kind::Png;
    if (head.rfind("\xff\xd8\xff", 0) == 0)
        return Kind::Jpeg;
    if (head.rfind("II*", 0) == 0 || head.rfind(std::string("MM\0*", 4), 0) == 0)
        return Kind::Tiff;
    if (head.rfind("BM", 0) == 0)
        return Kind::Bmp;
    return Kind::Unknown;
}

// libjpeg reports errors by a long jump back here.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

QImage ReadPng(const fs::path& page)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, page.c_str()))
        return {};
    const bool gray = (png.format & PNG_FORMAT_FLAG_COLOR) == 0;
    png.format = gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height),
                 gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull() || !png_image_finish_read(&png, nullptr, image.bits(),
                                                 static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

QImage ReadJpeg(const fs::path& page)
{
    std::FILE* in = std::fopen(page.c_str(), "rb");
    if (!in)
        return {};
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    QImage image;
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        std::fclose(in);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    const bool gray = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    while (!image.isNull() && info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    return image;
}

// TIFF warnings and errors go to the log, not to standard error.
void TiffMessage(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    S2PC_TRACE("libtiff %s: %s", module ? module : "", text);
}

QImage ReadTiff(const fs::path& page)
{
    TIFFSetErrorHandler(TiffMessage);
    TIFFSetWarningHandler(TiffMessage);
    TIFF* tiff = TIFFOpen(page.c_str(), "r");
    if (!tiff)
        return {};
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    QImage image;
    if (width > 0 && height > 0 && width <= 65535 && height <= 65535) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        if (TIFFReadRGBAImageOriented(tiff, width, height, pixels.data(), ORIENTATION_TOPLEFT, 0)) {
            image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
            for (std::uint32_t y = 0; y < height && !image.isNull(); ++y) {
                uchar* row = image.scanLine(static_cast<int>(y));
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
                    row[3 * x] = static_cast<uchar>(TIFFGetR(p));
                    row[3 * x + 1] = static_cast<uchar>(TIFFGetG(p));
                    row[3 * x + 2] = static_cast<uchar>(TIFFGetB(p));
                }
            }
        }
    }
    TIFFClose(tiff);
    return image;
}

QImage ReadPage(const fs::path& page)
{
    // What the file declares, before anything is allocated for it: every reader here keeps at most
    // 32 bits a pixel.
    const std::string fault = imagecheck::SizeFault(imagecheck::ReadDeclared(page), 32);
    if (!fault.empty()) {
        S2PC_TRACE("[TavS2PC] page %s not read: %s", page.c_str(), fault.c_str());
        return {};
    }
    switch (KindOf(Head(page, 8))) {
    case Kind::Png:
        return ReadPng(page);
    case Kind::Jpeg:
        return ReadJpeg(page);
    case Kind::Tiff:
        return ReadTiff(page);
    case Kind::Bmp:
        return QImage(QString::fromStdString(page.string()), "BMP");
    case Kind::Unknown:
        break;
    }
    return {};
}

bool WriteJpeg(const QImage& page, const fs::path& target)
{
    const bool gray = page.format() == QImage::Format_Grayscale8;
    const QImage image = gray ? page : page.convertToFormat(QImage::Format_RGB888);
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        std::fclose(out);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0;
}

// A file not wholly written is removed.
bool Written(bool ok, const fs::path& target)
{
    if (!ok) {
        std::error_code ec;
        fs::remove(target, ec);
    }
    return ok;
}

} // namespace

bool IsOneBitPage(const fs::path& page)
{
    const std::string head = Head(page, 32);
    switch (KindOf(head)) {
    case Kind::Png:
        // IHDR: bit depth and colour type right after the width and the height.
        return head.size() >= 26 && head[24] == 1 && (head[25] == 0 || head[25] == 3);
    case Kind::Bmp:
        return head.size() >= 30 && head[28] == 1 && head[29] == 0;
    case Kind::Tiff: {
        TIFFSetErrorHandler(TiffMessage);
        TIFFSetWarningHandler(TiffMessage);
        TIFF* tiff = TIFFOpen(page.c_str(), "r");
        if (!tiff)
            return false;
        std::uint16_t bits = 1, samples = 1;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFClose(tiff);
        return bits == 1 && samples == 1;
    }
    case Kind::Jpeg:
    case Kind::Unknown:
        break;
    }
    return false;
}

bool SaveAsJpeg(const fs::path& page, const fs::path& target)
{
    const QImage image = ReadPage(page);
    return !image.isNull() && Written(WriteJpeg(image, target), target);
}

bool SaveAsBmp(const fs::path& page, const fs::path& target)
{
    const QImage image = ReadPage(page);
    return !image.isNull() && Written(writeBMP(image, target), target);
}

} // namespace pageconv
