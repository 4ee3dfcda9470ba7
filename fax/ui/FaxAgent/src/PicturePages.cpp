#include "PicturePages.h"

#include <plat/text.h>

#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cups/cups.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace faxagent {

namespace {

// A frame and its resolution in dots per inch.
struct Frame {
    QImage image;
    double dpiX = 96;
    double dpiY = 96;
};

std::string Extension(const std::filesystem::path& file)
{
    return plat::toLowerAscii(file.extension().string());
}

// Every directory of a TIFF as an image.
std::vector<Frame> TiffFrames(const std::filesystem::path& file)
{
    std::vector<Frame> frames;
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    if (!tiff)
        return frames;
    do {
        std::uint32_t width = 0, height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        if (width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height > (1u << 28))
            continue;
        QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
        if (!TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<std::uint32_t*>(image.bits()),
                                       ORIENTATION_TOPLEFT, 0))
            continue;
        // RGBA bytes in memory: swap to Qt's ARGB words.
        image = image.rgbSwapped();
        Frame frame{image};
        float x = 0, y = 0;
        std::uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) &&
            x > 0 && y > 0 && unit != RESUNIT_NONE) {
            const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
            frame.dpiX = x * perInch;
            frame.dpiY = y * perInch;
        }
        frames.push_back(std::move(frame));
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return frames;
}

// The frames Qt reads (an animation's each).
std::vector<Frame> QtFrames(const std::filesystem::path& file)
{
    std::vector<Frame> frames;
    QImageReader reader(QString::fromStdString(file.string()));
    for (int i = 0; i < 10000; ++i) {
        QImage image = reader.read();
        if (image.isNull())
            break;
        Frame frame{image};
        if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
            frame.dpiX = image.dotsPerMeterX() * 0.0254;
            frame.dpiY = image.dotsPerMeterY() * 0.0254;
        }
        frames.push_back(std::move(frame));
        if (!reader.jumpToNextImage())
            break;
    }
    return frames;
}

} // namespace

bool IsPicture(const std::filesystem::path& file)
{
    static const char* const kTypes[] = {".tif", ".tiff", ".png", ".jpg", ".jpeg", ".bmp", ".gif"};
    const std::string ext = Extension(file);
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return ext == t; });
}

bool WritePicturePdf(const std::filesystem::path& picture, const std::filesystem::path& pdf, double widthPt,
                     double heightPt)
{
    const std::string ext = Extension(picture);
    const std::vector<Frame> frames =
        ext == ".tif" || ext == ".tiff" ? TiffFrames(picture) : QtFrames(picture);
    if (frames.empty())
        return false;
    QPdfWriter writer(QString::fromStdString(pdf.string()));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(widthPt, heightPt), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    bool first = true;
    for (const Frame& frame : frames) {
        if (!first)
            writer.newPage();
        first = false;
        // Its own size in points, shrunk to the page keeping its shape.
        double w = frame.image.width() * 72.0 / frame.dpiX;
        double h = frame.image.height() * 72.0 / frame.dpiY;
        const double scale = std::min({1.0, widthPt / w, heightPt / h});
        w *= scale;
        h *= scale;
        painter.drawImage(QRectF(0, 0, w, h), frame.image);
    }
    return painter.end();
}

void DefaultMediaPoints(const std::wstring& printer, double& widthPt, double& heightPt)
{
    widthPt = 595.28;
    heightPt = 841.89;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     plat::toUtf8(printer).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "media-default");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (ipp_attribute_t* media =
            response ? ippFindAttribute(response, "media-default", IPP_TAG_ZERO) : nullptr) {
        if (const pwg_media_t* size = pwgMediaForPWG(ippGetString(media, 0, nullptr));
            size && size->width > 0 && size->length > 0) {
            widthPt = size->width * 72.0 / 2540.0;
            heightPt = size->length * 72.0 / 2540.0;
        }
    }
    ippDelete(response);
}

} // namespace faxagent
