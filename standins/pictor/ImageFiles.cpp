// JPEG, BMP, PNG and PDF files of the engine.
#include "ImageFiles.h"

#include "ImageFunctions.h"
#include "ImageReaders.h"
#include "StepReport.h"

#include "PdfPageWriter.h"

#include <imagecheck/ImageCheck.h>

#include <leptonica/allheaders.h>
#include <lua.hpp>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pictor {
namespace {

struct PdfSize {
    int width = 612, height = 792;
};

PdfSize& pdfSize()
{
    static PdfSize s;
    return s;
}

// The JPEG quality of a quality word: Normal 50, Better 70, Best 90.
int qualityOf(lua_State* L, int index)
{
    const char* word = lua_tostring(L, index);
    if (word && std::strcmp(word, "Best") == 0)
        return 90;
    if (word && std::strcmp(word, "Better") == 0)
        return 70;
    return 50;
}

// Writes the first argument's image in a format, renamed into place.
int writeFormat(lua_State* L, const char* name, l_int32 format)
{
    Pix* pix = toImage(L, 1);
    const char* path = lua_tostring(L, 2);
    bool ok = pix && writeInPlace(
                         path, [&](const char* temporary) { return pixWrite(temporary, pix, format) == 0; });
    lua_pushboolean(L, ok);
    return finishStep(L, name, ok ? Step::ok : Step::fail, 1);
}

// FromJPEG(path).
int fromJpeg(lua_State* L)
{
    const char* path = lua_tostring(L, 1);
    std::string why;
    Pix* pix = path ? readJpegImage(path, why) : nullptr;
    pushImage(L, pix);
    return finishStep(L, "FromJPEG", pix ? Step::ok : Step::fail, 1);
}

// ToJPEG(img, path, quality word).
int toJpeg(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    const char* path = lua_tostring(L, 2);
    const int quality = qualityOf(L, 3);
    bool ok = pix && writeInPlace(path, [&](const char* temporary) {
                  Pix* depth =
                      pixGetDepth(pix) == 8 || pixGetDepth(pix) == 32 ? pixClone(pix) : pixConvertTo8(pix, 0);
                  bool written = depth && pixWriteJpeg(temporary, depth, quality, 0) == 0;
                  pixDestroy(&depth);
                  return written;
              });
    lua_pushboolean(L, ok);
    return finishStep(L, "ToJPEG", ok ? Step::ok : Step::fail, 1);
}

int toBmp(lua_State* L)
{
    return writeFormat(L, "ToBMP", IFF_BMP);
}

int toPng(lua_State* L)
{
    return writeFormat(L, "ToPNG", IFF_PNG);
}

// SetPDFDocumentSize(w, h) in points, for the next documents.
int setPdfDocumentSize(lua_State* L)
{
    lua_Integer w = luaL_optinteger(L, 1, 0), h = luaL_optinteger(L, 2, 0);
    bool ok = w > 0 && h > 0 && w <= 14400 && h <= 14400;
    if (ok)
        pdfSize() = {static_cast<int>(w), static_cast<int>(h)};
    return finishStep(L, "SetPDFDocumentSize", ok ? Step::ok : Step::fail, 0);
}

// Whether the page holds no colour: grey or black-and-white pixels, or a palette of greys.
bool isGrey(Pix* pix)
{
    if (PIXCMAP* map = pixGetColormap(pix)) {
        l_int32 colour = 1;
        return pixcmapHasColor(map, &colour) == 0 && !colour;
    }
    return pixGetDepth(pix) != 32;
}

// The page as a JPEG page of the quality: one grey component for a page without colour, else three.
bool jpegPage(Pix* pix, int quality, pdfpages::JpegPage& page)
{
    const bool grey = isGrey(pix);
    Pix* depth = grey ? pixConvertTo8(pix, 0) : pixConvertTo32(pix);
    l_uint8* data = nullptr;
    std::size_t size = 0;
    const bool ok = depth && pixWriteMemJpeg(&data, &size, depth, quality, 0) == 0;
    if (ok)
        page = {std::string(reinterpret_cast<char*>(data), size), pixGetWidth(depth), pixGetHeight(depth),
                grey ? 1 : 3};
    std::free(data);
    pixDestroy(&depth);
    return ok;
}

// The pages of a file: JPEG and G4 TIFF data of one-strip pages as they are, anything else as a new JPEG;
// an image or G4 page that gives its resolution on a page of its size, any other on the document's.
bool addPage(pdfpages::PdfPageWriter& writer, const std::string& path)
{
    pdfpages::JpegPage jpeg;
    if (pdfpages::readJpeg(path, jpeg)) {
        writer.addJpeg(std::move(jpeg));
        return true;
    }
    // A JPEG cut short or damaged is no page; one of another kind (CMYK, 12-bit) is made anew.
    if (imagecheck::KindOf(path) == imagecheck::Kind::Jpeg && !imagecheck::JpegDecodesWhole(path)) {
        reportError(("ToPDF: " + path + ": the JPEG file is damaged or cut short").c_str());
        return false;
    }
    std::vector<pdfpages::FaxPage> fax;
    std::string refused;
    if (pdfpages::readFaxTiff(path, fax, &refused)) {
        for (pdfpages::FaxPage& page : fax)
            writer.addFax(std::move(page));
        return true;
    }
    if (!refused.empty()) {
        reportError(("ToPDF: " + path + ": " + refused).c_str());
        return false;
    }
    std::string why;
    Pix* pix = readImage(path, why);
    if (!pix)
        reportError(("ToPDF: " + path + ": " + why).c_str());
    const bool ok = pix && jpegPage(pix, 75, jpeg);
    if (ok) {
        // A sheet that gives its resolution keeps its size.
        if (pixGetXRes(pix) > 0 && pixGetYRes(pix) > 0) {
            jpeg.widthPoints = jpeg.width * 72.0 / pixGetXRes(pix);
            jpeg.heightPoints = jpeg.height * 72.0 / pixGetYRes(pix);
        }
        writer.addJpeg(std::move(jpeg));
    }
    pixDestroy(&pix);
    return ok;
}

// ToPDF(path, table of page files, options...): one page per file, in the table's order.
int toPdf(lua_State* L)
{
    const char* path = lua_tostring(L, 1);
    forgetDiskFull();
    pdfpages::PdfPageWriter writer(pdfSize().width, pdfSize().height);
    bool ok = path && lua_istable(L, 2);
    for (lua_Integer i = 1; ok && i <= 100000; ++i) {
        lua_rawgeti(L, 2, i);
        const char* file = lua_tostring(L, -1);
        lua_pop(L, 1);
        if (!file)
            break;
        ok = addPage(writer, file);
    }
    std::string why;
    ok = ok && writer.pages() > 0 &&
         writeInPlace(path, [&](const char* temporary) { return writer.write(temporary, why); });
    if (!ok && lastWriteFoundDiskFull())
        reportError("##err_write_file## ToPDF: the disk is full");
    else if (!ok && !why.empty())
        reportError(("##err_write_file## ToPDF: " + why).c_str());
    lua_pushboolean(L, ok);
    return finishStep(L, "ToPDF", ok ? Step::ok : Step::fail, 1);
}

} // namespace

// One page in its extension's format, renamed into place.
bool writePageFile(Pix* pix, const std::string& path, std::string& why)
{
    const std::string ext = lowerExtension(path);
    bool ok = false;
    if (!pix) {
        why = "no page";
        return false;
    }
    if (ext == "jpg" || ext == "jpeg") {
        ok = writeInPlace(path.c_str(), [&](const char* temporary) {
            Pix* depth = pixGetDepth(pix) == 8 || pixGetDepth(pix) == 32 ? pixClone(pix) : pixConvertTo8(pix, 0);
            bool written = depth && pixWriteJpeg(temporary, depth, 90, 0) == 0;
            pixDestroy(&depth);
            return written;
        });
    } else if (ext == "tif" || ext == "tiff" || ext == "png" || ext == "bmp") {
        const l_int32 format = ext == "png"   ? IFF_PNG
                               : ext == "bmp" ? IFF_BMP
                               : pixGetDepth(pix) == 1 ? IFF_TIFF_G4
                                                       : IFF_TIFF_LZW;
        ok = writeInPlace(path.c_str(), [&](const char* temporary) { return pixWrite(temporary, pix, format) == 0; });
    } else if (ext == "pdf") {
        pdfpages::JpegPage page;
        if (jpegPage(pix, 90, page)) {
            pdfpages::PdfPageWriter writer(pdfSize().width, pdfSize().height);
            writer.addJpeg(std::move(page));
            ok = writeInPlace(path.c_str(), [&](const char* temporary) { return writer.write(temporary, why); });
        }
    } else {
        why = "no writer for ." + ext + " files";
        return false;
    }
    if (!ok && why.empty())
        why = "cannot write " + path;
    return ok;
}

// Registers the file functions.
void registerImageFiles(lua_State* L)
{
    const luaL_Reg functions[] = {{"FromJPEG", fromJpeg},
                                  {"ToJPEG", toJpeg},
                                  {"ToBMP", toBmp},
                                  {"ToPNG", toPng},
                                  {"SetPDFDocumentSize", setPdfDocumentSize},
                                  {"ToPDF", toPdf}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setglobal(L, f.name);
    }
}

} // namespace pictor
