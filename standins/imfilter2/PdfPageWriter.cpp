// PDF pages through qpdf.
#include "PdfPageWriter.h"

#include <imagecheck/ImageCheck.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <tiffio.h>

#include <plat/replacefile.h>

#include <qpdf/Pl_String.hh>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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

// The page's data as the library's buffer, not copied: the page outlives the document's writing.
std::shared_ptr<Buffer> held(const std::string& data)
{
    return std::make_shared<Buffer>(reinterpret_cast<unsigned char*>(const_cast<char*>(data.data())),
                                    data.size());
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
        std::string sharedText;
        QPDFObjectHandle shared;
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
                image.replaceStreamData(held(p.j.data), QPDFObjectHandle::newName("/DCTDecode"),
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
                image.replaceStreamData(held(p.f.data), QPDFObjectHandle::newName("/CCITTFaxDecode"), parms);
            }
            const double ownWidth = p.jpeg ? p.j.widthPoints : p.f.widthPoints;
            const double ownHeight = p.jpeg ? p.j.heightPoints : p.f.heightPoints;
            const bool own = ownWidth > 0 && ownHeight > 0;
            const double w = own ? ownWidth : width_, h = own ? ownHeight : height_;
            const std::string content = "q " + number(w, std::chars_format::general, 6) + " 0 0 " +
                                        number(h, std::chars_format::general, 6) + " 0 0 cm /Im0 Do Q\n";
            // Pages of one size draw their image with the same content: one stream serves them all.
            if (content != sharedText) {
                sharedText = content;
                shared = QPDFObjectHandle::newStream(&pdf, content);
            }
            QPDFObjectHandle contents = shared;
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
        // Made in memory and written here, where every write is checked: the library's own file
        // output lets a failed flush on a full disk pass. The text has room for the whole document
        // from the start (the pages' data and a little for each page's objects), so it is neither
        // grown nor copied out.
        std::string document;
        std::size_t room = 4096;
        for (const Page& p : pages_)
            room += (p.jpeg ? p.j.data.size() : p.f.data.size()) + 1024;
        document.reserve(room);
        Pl_String sink("document", nullptr, document);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&sink);
        // The images go as they came and the short page contents as they are: nothing to decode
        // or compress.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.write();
        return writeWhole(path, document, why);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
}

bool writeWhole(const std::string& path, std::string_view bytes, std::string& why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = plat::writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    struct stat st {};
    if (ok && (::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != bytes.size())) {
        ok = false;
        error = EIO;
    }
    if (!ok) {
        why = std::strerror(error ? error : EIO);
        ::unlink(path.c_str());
    }
    return ok;
}

namespace {

// The bytes of a regular file as its size reads, read to their end (not filled first); false when
// it cannot be opened or read, or reads shorter.
bool readWhole(const std::string& path, std::unique_ptr<char[]>& bytes, std::size_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        size = static_cast<std::size_t>(st.st_size);
        bytes.reset(new char[size]);
        std::size_t at = 0;
        while (ok && at < size) {
            const ssize_t got = ::read(fd, bytes.get() + at, size - at);
            if (got < 0 && errno == EINTR)
                continue;
            ok = got > 0;
            at += ok ? static_cast<std::size_t>(got) : 0;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

int documentPages(const std::string& path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

int writtenDocumentPages(const std::string& path)
{
    // The file is read whole in one pass and parsed where it lies in memory: parsed from the file,
    // the cross-reference table cost the library a seek and a read for each few entries.
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    if (!readWhole(path, bytes, size))
        return -1;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(path.c_str(), bytes.get(), size);
        QPDFObjectHandle count = pdf.getRoot().getKey("/Pages").getKey("/Count");
        if (pdf.anyWarnings() || !count.isInteger())
            return -1;
        return count.getIntValueAsInt();
    } catch (const std::exception&) {
        return -1;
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

// The page of a plain fax page file, its strip read through `read`; the fault of a page larger
// than the largest fax page.
QuickRead plainPage(const imagecheck::PlainFaxPage& plain, const imagecheck::ReadAt& read, FaxPage& page,
                    std::string& fault)
{
    if (std::string refused = imagecheck::FaxPageFault(plain.width, plain.height); !refused.empty()) {
        fault = "page 1 " + refused;
        return QuickRead::tooLarge;
    }
    page = FaxPage{};
    page.data.resize(plain.stripBytes);
    if (!read(plain.stripOffset, plain.stripBytes, page.data.data()))
        return QuickRead::other;
    page.width = static_cast<int>(plain.width);
    page.height = static_cast<int>(plain.height);
    page.blackIs1 = plain.blackIs1;
    if (plain.resolutionUnit != RESUNIT_NONE && plain.hasResolution) {
        const double perInch = plain.resolutionUnit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        page.widthPoints = page.width * 72.0 / (plain.xResolution * perInch);
        page.heightPoints = page.height * 72.0 / (plain.yResolution * perInch);
    }
    return QuickRead::page;
}

} // namespace

QuickRead readOneStripFaxPage(std::string_view bytes, FaxPage& page, std::string& fault)
{
    const std::optional<imagecheck::PlainFaxPage> plain = imagecheck::ReadPlainFaxPage(bytes);
    if (!plain)
        return QuickRead::other;
    return plainPage(
        *plain,
        [bytes](std::uint64_t at, std::size_t size, char* out) {
            bytes.copy(out, size, at);
            return true;
        },
        page, fault);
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

// A plain fax page read from the file as it is, any other by libtiff.
bool readFaxTiff(const std::string& path, std::vector<FaxPage>& pages, std::string* refused)
{
    pages.clear();
    if (refused)
        refused->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    QuickRead quick = QuickRead::other;
    FaxPage page;
    std::string fault;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const imagecheck::ReadAt read = imagecheck::FileReadAt(fd, static_cast<std::uint64_t>(st.st_size));
        if (const auto plain = imagecheck::ReadPlainFaxPage(read, static_cast<std::uint64_t>(st.st_size)))
            quick = plainPage(*plain, read, page, fault);
    }
    if (fd >= 0)
        ::close(fd);
    switch (quick) {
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
    return readFaxTiffByLibtiff(path, pages, refused);
}

} // namespace pdfpages
