// The conversion library: multi-page group 4 TIFF by libtiff and PDF by qpdf, each page's coded
// data passed through unchanged.
#include "imfilter2.h"
#include "PdfPageWriter.h"

#include <tiffio.h>

#include <cctype>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// The text with a-z made A-Z, alike in every locale.
std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "name=value" pairs split at commas outside double quotes; names in upper case, quotes dropped.
std::map<std::string, std::string> parseParams(const char* text)
{
    std::map<std::string, std::string> out;
    if (!text)
        return out;
    std::string name, value;
    bool inValue = false, quoted = false;
    auto flush = [&] {
        auto trim = [](std::string s) {
            const auto b = s.find_first_not_of(" \t");
            const auto e = s.find_last_not_of(" \t");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        const std::string n = upperAscii(trim(name));
        if (!n.empty())
            out[n] = trim(value);
        name.clear();
        value.clear();
        inValue = false;
    };
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            flush();
        } else if (c == '=' && !inValue && !quoted) {
            inValue = true;
        } else {
            (inValue ? value : name) += c;
        }
    }
    flush();
    return out;
}

std::string param(const std::map<std::string, std::string>& p, const char* name)
{
    auto it = p.find(name);
    return it == p.end() ? std::string() : it->second;
}

int number(const std::map<std::string, std::string>& p, const char* name)
{
    return std::atoi(param(p, name).c_str());
}

// One open target document.
struct Target {
    bool pdf = false;
    std::string path;
    TIFF* tiff = nullptr; // TIFF: written a directory per page
    int tiffPages = 0;
    bool writeFailed = false; // TIFF: a page's write failed, so the document is not whole
    std::unique_ptr<pdfpages::PdfPageWriter> writer; // PDF: written at close
};

std::mutex g_lock;
std::map<std::uint32_t, std::unique_ptr<Target>> g_targets;
std::uint32_t g_next = 1;

// The resolution of a page: the text's value, else the file's, else the fax standard.
double resolution(int given, TIFF* source, ttag_t tag, double standard)
{
    if (given > 0)
        return given;
    float r = 0;
    uint16_t unit = RESUNIT_INCH;
    if (source && TIFFGetField(source, tag, &r) && r > 0) {
        TIFFGetFieldDefaulted(source, TIFFTAG_RESOLUTIONUNIT, &unit);
        return unit == RESUNIT_CENTIMETER ? r * 2.54 : r;
    }
    return standard;
}

// Writes one page's coded strip as a group 4 directory of the target.
bool writeTiffPage(TIFF* out, const pdfpages::FaxPage& page, double xdpi, double ydpi)
{
    TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, page.blackIs1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.height));
    TIFFSetField(out, TIFFTAG_XRESOLUTION, static_cast<float>(xdpi));
    TIFFSetField(out, TIFFTAG_YRESOLUTION, static_cast<float>(ydpi));
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (TIFFWriteRawStrip(out, 0, const_cast<char*>(page.data.data()),
                          static_cast<tmsize_t>(page.data.size())) < 0)
        return false;
    return TIFFWriteDirectory(out) == 1;
}

// Brings a written file to the disk; false when the file system cannot take it.
bool onDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The directories of a TIFF file as read back.
int tiffDirectories(const std::string& path)
{
    TIFF* in = TIFFOpen(path.c_str(), "r");
    if (!in)
        return 0;
    int n = 0;
    do
        ++n;
    while (TIFFReadDirectory(in));
    TIFFClose(in);
    return n;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t SIF_CreateHandle(const char* text, int)
{
    const auto p = parseParams(text);
    auto target = std::make_unique<Target>();
    target->path = param(p, "S_TARGETFILENAME");
    const std::string format = upperAscii(param(p, "ID_TARGETFILEFORMAT"));
    if (target->path.empty() || (format != "PDF" && format != "TIFF"))
        return 0;
    target->pdf = format == "PDF";
    if (target->pdf) {
        // Letter size for a page that gives none; fax pages bring their own.
        target->writer = std::make_unique<pdfpages::PdfPageWriter>(612, 792);
    } else {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        target->tiff = TIFFOpen(target->path.c_str(), "w");
        if (!target->tiff) {
            // The file it made before its header failed is no document.
            std::remove(target->path.c_str());
            return 0;
        }
    }
    std::lock_guard<std::mutex> lock(g_lock);
    const std::uint32_t handle = g_next++;
    if (g_next == 0)
        g_next = 1;
    g_targets[handle] = std::move(target);
    return handle;
}

__attribute__((visibility("default"))) int SIF_AddPage(std::uint32_t handle, const char* text, int, int)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_targets.find(handle);
    if (it == g_targets.end())
        return -1;
    Target& target = *it->second;
    const auto p = parseParams(text);
    const std::string source = param(p, "S_SOURCEFILENAME");
    const std::string format = upperAscii(param(p, "ID_SOURCEFORMAT"));
    if (source.empty() || format != "FILE_MMR")
        return -2;
    std::vector<pdfpages::FaxPage> pages;
    if (!pdfpages::readFaxTiff(source, pages))
        return -3;
    // The file's own resolution only when the text gives none.
    const int givenX = number(p, "N_XDPI"), givenY = number(p, "N_YDPI");
    TIFF* in = givenX > 0 && givenY > 0 ? nullptr : TIFFOpen(source.c_str(), "r");
    const double xdpi = resolution(givenX, in, TIFFTAG_XRESOLUTION, 204);
    const double ydpi = resolution(givenY, in, TIFFTAG_YRESOLUTION, 196);
    if (in)
        TIFFClose(in);
    // Every page the file holds, in order.
    for (pdfpages::FaxPage& page : pages) {
        if (target.pdf) {
            page.widthPoints = page.width * 72.0 / xdpi;
            page.heightPoints = page.height * 72.0 / ydpi;
            target.writer->addFax(std::move(page));
            continue;
        }
        if (!writeTiffPage(target.tiff, page, xdpi, ydpi)) {
            target.writeFailed = true;
            return -4;
        }
        ++target.tiffPages;
    }
    return 0;
}

__attribute__((visibility("default"))) int SIF_CloseHandle(std::uint32_t handle)
{
    std::unique_ptr<Target> target;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_targets.find(handle);
        if (it == g_targets.end())
            return -1;
        target = std::move(it->second);
        g_targets.erase(it);
    }
    if (!target->pdf) {
        const bool flushed = TIFFFlush(target->tiff) == 1;
        TIFFClose(target->tiff);
        // A TIFF without a directory is no document; one cut by a failed write, or that does not
        // read back with its every page from the disk, is none either.
        int result = target->tiffPages > 0 ? 0 : -2;
        if (result == 0 && (!flushed || target->writeFailed || !onDisk(target->path) ||
                            tiffDirectories(target->path) != target->tiffPages))
            result = -3;
        if (result != 0)
            std::remove(target->path.c_str());
        return result;
    }
    if (target->writer->pages() == 0)
        return -2;
    std::string why;
    return target->writer->write(target->path, why) ? 0 : -3;
}

} // extern "C"
