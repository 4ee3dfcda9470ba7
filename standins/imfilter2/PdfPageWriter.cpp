// PDF pages through qpdf.
#include "PdfPageWriter.h"

#include <imagecheck/ImageCheck.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <tiffio.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

namespace pdfpages {

void PdfPageWriter::addJpeg(JpegPage page)
{
    pages_.push_back({true, std::move(page), {}});
}

void PdfPageWriter::addFax(FaxPage page)
{
    pages_.push_back({false, {}, std::move(page)});
}

namespace {

// A number as printf's %.*g (general) or %.*f (fixed) writes it in the C locale.
std::string number(double v, std::chars_format format, int precision)
{
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, v, format, precision);
    return std::string(text, r.ptr);
}

// A real of the page box as qpdf writes one of three decimals, its trailing zeros dropped.
std::string realText(double v)
{
    std::string text = number(v, std::chars_format::fixed, 3);
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    if (text.size() > 1 && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

// Builds each page's image, content and box, then writes the file.
bool PdfPageWriter::write(const std::string& path, std::string& why) const
{
    if (pages_.empty() || width_ <= 0 || height_ <= 0) {
        why = "no pages or no page size";
        return false;
    }
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper doc(pdf);
        for (const Page& p : pages_) {
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
            QPDFObjectHandle dict = image.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            if (p.jpeg) {
                dict.replaceKey("/Width", QPDFObjectHandle::newInteger(p.j.width));
                dict.replaceKey("/Height", QPDFObjectHandle::newInteger(p.j.height));
                dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(p.j.components == 1 ? "/DeviceGray"
                                                                                             : "/DeviceRGB"));
                image.replaceStreamData(p.j.data, QPDFObjectHandle::newName("/DCTDecode"),
                                        QPDFObjectHandle::newNull());
            } else {
                dict.replaceKey("/Width", QPDFObjectHandle::newInteger(p.f.width));
                dict.replaceKey("/Height", QPDFObjectHandle::newInteger(p.f.height));
                dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(1));
                dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
                QPDFObjectHandle parms = QPDFObjectHandle::newDictionary();
                parms.replaceKey("/K", QPDFObjectHandle::newInteger(-1));
                parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(p.f.width));
                parms.replaceKey("/Rows", QPDFObjectHandle::newInteger(p.f.height));
                parms.replaceKey("/BlackIs1", QPDFObjectHandle::newBool(p.f.blackIs1));
                image.replaceStreamData(p.f.data, QPDFObjectHandle::newName("/CCITTFaxDecode"), parms);
            }
            const double ownWidth = p.jpeg ? p.j.widthPoints : p.f.widthPoints;
            const double ownHeight = p.jpeg ? p.j.heightPoints : p.f.heightPoints;
            const bool own = ownWidth > 0 && ownHeight > 0;
            const double w = own ? ownWidth : width_, h = own ? ownHeight : height_;
            const std::string content = "q " + number(w, std::chars_format::general, 6) + " 0 0 " +
                                        number(h, std::chars_format::general, 6) + " 0 0 cm /Im0 Do Q\n";
            QPDFObjectHandle contents = QPDFObjectHandle::newStream(&pdf, content);
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im0", image);
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
            QPDFObjectHandle box = QPDFObjectHandle::newArray();
            box.appendItem(QPDFObjectHandle::newInteger(0));
            box.appendItem(QPDFObjectHandle::newInteger(0));
            for (double v : {w, h})
                box.appendItem(v == static_cast<int>(v) ? QPDFObjectHandle::newInteger(static_cast<int>(v))
                                                        : QPDFObjectHandle::newReal(realText(v)));
            QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            page.replaceKey("/MediaBox", box);
            page.replaceKey("/Contents", contents);
            page.replaceKey("/Resources", resources);
            doc.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        }
        QPDFWriter writer(pdf, path.c_str());
        // The images go as they came and the short page contents as they are: nothing to decode
        // or compress.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.write();
        return true;
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
}

// The frame header's size and components, and a decoding of the whole file, before its data is taken.
bool readJpeg(const std::string& path, JpegPage& page)
{
    const imagecheck::Declared d = imagecheck::ReadDeclared(path);
    if (d.kind != imagecheck::Kind::Jpeg || !d.fault.empty() ||
        (d.bitsPerPixel != 8 && d.bitsPerPixel != 24) || !imagecheck::JpegDecodesWhole(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    page.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    page.width = static_cast<int>(d.width);
    page.height = static_cast<int>(d.height);
    page.components = static_cast<int>(d.bitsPerPixel / 8);
    return true;
}

namespace {

// The unsigned value of `size` bytes at `at` in the file's byte order.
std::uint32_t valueAt(std::string_view bytes, std::size_t at, std::size_t size, bool bigEndian)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t b = static_cast<unsigned char>(bytes[at + (bigEndian ? i : size - 1 - i)]);
        v = (v << 8) | b;
    }
    return v;
}

} // namespace

// A classic TIFF of one directory whose every tag is one a one-strip group 4 page has, each of the
// type and count libtiff reads without a question; the rest goes to libtiff.
QuickRead readOneStripFaxPage(std::string_view bytes, FaxPage& page, std::string& fault)
{
    constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
    if (bytes.size() < 8 || !(bytes.substr(0, 4) == std::string_view("II*\0", 4) ||
                              bytes.substr(0, 4) == std::string_view("MM\0*", 4)))
        return QuickRead::other;
    const bool big = bytes[0] == 'M';
    const std::uint32_t ifd = valueAt(bytes, 4, 4, big);
    if (ifd < 8 || ifd > bytes.size() - 2)
        return QuickRead::other;
    const std::uint32_t entries = valueAt(bytes, ifd, 2, big);
    if (entries == 0 || entries > 64 || bytes.size() - ifd - 2 < entries * 12u + 4 ||
        valueAt(bytes, ifd + 2 + entries * 12u, 4, big) != 0)
        return QuickRead::other;
    // The tags read, in their order: every one once at most.
    enum {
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
        count,
        xres,
        yres,
        planar,
        unit,
        known
    };
    // Each tag's slot; SHORT or LONG where `anyInteger`, else SHORT (the resolutions RATIONAL).
    struct Tag {
        std::uint32_t tag;
        int slot;
        bool anyInteger;
    };
    static constexpr Tag kTags[] = {
        {256, width, true},        {257, height, true},  {258, bits, false},  {259, compression, false},
        {262, photometric, false}, {266, fill, false},   {273, offset, true}, {274, orientation, false},
        {277, samples, false},     {278, rows, true},    {279, count, true},  {282, xres, false},
        {283, yres, false},        {284, planar, false}, {296, unit, false},
    };
    std::uint32_t value[known] = {};
    bool have[known] = {};
    std::uint32_t denominator[known] = {};
    std::uint32_t lastTag = 0;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::size_t at = ifd + 2 + e * 12u;
        const std::uint32_t tag = valueAt(bytes, at, 2, big), type = valueAt(bytes, at + 2, 2, big);
        if (tag <= lastTag || valueAt(bytes, at + 4, 4, big) != 1)
            return QuickRead::other;
        lastTag = tag;
        if (tag == 254) { // NewSubfileType: any
            if (type != kLong)
                return QuickRead::other;
            continue;
        }
        const Tag* t =
            std::find_if(std::begin(kTags), std::end(kTags), [&](const Tag& k) { return k.tag == tag; });
        if (t == std::end(kTags))
            return QuickRead::other;
        const int slot = t->slot;
        if (slot == xres || slot == yres) {
            if (type != kRational)
                return QuickRead::other;
            const std::uint32_t where = valueAt(bytes, at + 8, 4, big);
            if (where > bytes.size() || bytes.size() - where < 8)
                return QuickRead::other;
            value[slot] = valueAt(bytes, where, 4, big);
            denominator[slot] = valueAt(bytes, where + 4, 4, big);
        } else if (type == kShort) {
            value[slot] = valueAt(bytes, at + 8, 2, big);
        } else if (type == kLong && t->anyInteger) {
            value[slot] = valueAt(bytes, at + 8, 4, big);
        } else {
            return QuickRead::other;
        }
        have[slot] = true;
    }
    // What libtiff would take otherwise, guess or refuse is left to it.
    const auto is = [&](int slot, std::uint32_t v) { return !have[slot] || value[slot] == v; };
    if (!have[width] || !have[height] || !have[offset] || !have[count] || !have[photometric] ||
        !have[compression] || value[compression] != 4 || value[photometric] > PHOTOMETRIC_MINISBLACK ||
        value[width] == 0 || value[height] == 0 || value[count] == 0 || !is(bits, 1) || !is(samples, 1) ||
        !is(planar, 1) || (have[rows] && value[rows] < value[height]) ||
        (have[fill] && (value[fill] < 1 || value[fill] > 2)) ||
        (have[orientation] && (value[orientation] < 1 || value[orientation] > 8)) ||
        (have[unit] && (value[unit] < 1 || value[unit] > 3)) || have[xres] != have[yres] ||
        (have[xres] &&
         (value[xres] == 0 || denominator[xres] == 0 || value[yres] == 0 || denominator[yres] == 0)) ||
        value[offset] > bytes.size() || bytes.size() - value[offset] < value[count])
        return QuickRead::other;
    if (std::string refused = imagecheck::FaxPageFault(value[width], value[height]); !refused.empty()) {
        fault = "page 1 " + refused;
        return QuickRead::tooLarge;
    }
    page = FaxPage{};
    page.data.assign(bytes.substr(value[offset], value[count]));
    page.width = static_cast<int>(value[width]);
    page.height = static_cast<int>(value[height]);
    page.blackIs1 = value[photometric] == PHOTOMETRIC_MINISBLACK;
    const std::uint32_t resolutionUnit = have[unit] ? value[unit] : RESUNIT_INCH;
    if (resolutionUnit != RESUNIT_NONE && have[xres]) {
        // As libtiff keeps a resolution: the rational's quotient as a float.
        const float x = static_cast<float>(static_cast<double>(value[xres]) / denominator[xres]);
        const float y = static_cast<float>(static_cast<double>(value[yres]) / denominator[yres]);
        const double perInch = resolutionUnit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        page.widthPoints = page.width * 72.0 / (x * perInch);
        page.heightPoints = page.height * 72.0 / (y * perInch);
    }
    return QuickRead::page;
}

// The strip of every directory of a group 4 TIFF, by libtiff.
bool readFaxTiffByLibtiff(const std::string& path, std::vector<FaxPage>& pages, std::string* refused)
{
    pages.clear();
    if (refused)
        refused->clear();
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return false;
    bool ok = true;
    do {
        uint16_t compression = 0, photometric = 0;
        uint32_t w = 0, h = 0;
        ok = TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression) && compression == COMPRESSION_CCITTFAX4 &&
             TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) &&
             TIFFNumberOfStrips(tif) == 1;
        if (!ok)
            break;
        if (const std::string fault = imagecheck::FaxPageFault(w, h); !fault.empty()) {
            if (refused)
                *refused = "page " + std::to_string(pages.size() + 1) + " " + fault;
            ok = false;
            break;
        }
        FaxPage page;
        TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        const tmsize_t size = TIFFRawStripSize(tif, 0);
        ok = size > 0;
        if (ok) {
            page.data.resize(static_cast<std::size_t>(size));
            ok = TIFFReadRawStrip(tif, 0, page.data.data(), size) == size;
        }
        page.width = static_cast<int>(w);
        page.height = static_cast<int>(h);
        page.blackIs1 = photometric == PHOTOMETRIC_MINISBLACK;
        float xres = 0, yres = 0;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (unit != RESUNIT_NONE && TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) &&
            TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && xres > 0 && yres > 0) {
            const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
            page.widthPoints = w * 72.0 / (xres * perInch);
            page.heightPoints = h * 72.0 / (yres * perInch);
        }
        pages.push_back(std::move(page));
    } while (ok && pages.size() < 1000 && TIFFReadDirectory(tif));
    TIFFClose(tif);
    if (!ok)
        pages.clear();
    return ok;
}

// A page file of one directory read from its bytes, any other by libtiff.
bool readFaxTiff(const std::string& path, std::vector<FaxPage>& pages, std::string* refused)
{
    pages.clear();
    if (refused)
        refused->clear();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size > 0 && size <= kQuickReadBytes) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        in.seekg(0);
        if (in.read(bytes.data(), size)) {
            FaxPage page;
            std::string fault;
            switch (readOneStripFaxPage(bytes, page, fault)) {
            case QuickRead::page:
                pages.push_back(std::move(page));
                return true;
            case QuickRead::tooLarge:
                if (refused)
                    *refused = fault;
                return false;
            case QuickRead::other:
                break;
            }
        }
    }
    in.close();
    return readFaxTiffByLibtiff(path, pages, refused);
}

} // namespace pdfpages
