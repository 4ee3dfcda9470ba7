// Images in the interpreter and the functions on them.
#include "ImageFunctions.h"

#include "ImageReaders.h"
#include "ScannedPage.h"
#include "StepReport.h"
#include "TiffWriter.h"

#include <leptonica/allheaders.h>
#include <lua.hpp>

#include "PdfPageWriter.h"
#include "plat/text.h"

#include <imagecheck/ImageCheck.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace pictor {
namespace {

bool g_diskFull = false;

// Whether the file ends with the bytes.
bool endsWith(const std::string& file, std::string_view tail)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size < static_cast<std::streamoff>(tail.size()))
        return false;
    std::string last(tail.size(), '\0');
    in.seekg(size - static_cast<std::streamoff>(tail.size()));
    return static_cast<bool>(in.read(last.data(), static_cast<std::streamsize>(last.size()))) && last == tail;
}

// Whether the file reads back whole as its kind: its header's promise kept (every TIFF directory's
// data inside the file, a BMP of the size it declares), a JPEG or PNG up to its end marker, a PDF
// whose pages read.
bool readsWhole(const std::string& file, const std::string& ext)
{
    if (ext == "pdf")
        return pdfpages::documentPages(file) > 0;
    if (ext == "tif" || ext == "tiff") {
        const std::vector<imagecheck::Declared> pages = imagecheck::ReadTiffDirectories(file, 100000);
        if (pages.empty())
            return false;
        for (const imagecheck::Declared& page : pages)
            if (!page.fault.empty())
                return false;
        return true;
    }
    if (ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "bmp") {
        if (!imagecheck::ReadDeclared(file).fault.empty())
            return false;
        if (ext == "png")
            return endsWith(file, std::string_view("IEND\xAE\x42\x60\x82", 8));
        return ext == "bmp" || endsWith(file, "\xFF\xD9");
    }
    // Any other name: a file that holds something.
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && st.st_size > 0;
}

// Whether the file system takes a file's room as it is written, so that a write that succeeded
// meets no full disk later: local disks' and memory file systems do. A network or FUSE file system
// may tell of a full disk only when the file is brought to disk.
bool roomTakenAtWrite(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

// The extension, lower-cased.
std::string lowerExtension(const std::string& path)
{
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return plat::toLowerAscii(path.substr(dot + 1));
}

bool settled(const std::string& temporary, const char* path)
{
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && (roomTakenAtWrite(fd) || ::fsync(fd) == 0);
    if (fd >= 0)
        ::close(fd);
    ok = ok && readsWhole(temporary, lowerExtension(path));
    if (!ok)
        noteFailedWrite(path);
    return ok;
}

void noteFailedWrite(const char* path)
{
    // Full only when a write says so: a probe file beside the one refused takes a block, and a full
    // disk answers ENOSPC (or EDQUOT, the user's quota). What the file system reports of its blocks
    // is no answer: some report none at all.
    const std::string text = path ? path : "";
    const std::string folder = text.substr(0, text.rfind('/') + 1);
    std::string probe = (folder.empty() ? std::string("./") : folder) + ".pictor-room-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        g_diskFull = errno == ENOSPC || errno == EDQUOT;
        return;
    }
    char block[4096] = {};
    ssize_t n = 0;
    do
        n = ::write(fd, block, sizeof block);
    while (n < 0 && errno == EINTR);
    int error = n < 0 ? errno : 0;
    if (n >= 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    g_diskFull = error == ENOSPC || error == EDQUOT;
}

void forgetDiskFull()
{
    g_diskFull = false;
}

bool lastWriteFoundDiskFull()
{
    return g_diskFull;
}

namespace {

constexpr const char* kImageType = "pictor.image";

// What an image value holds: an image, or the device's page until something needs the image.
struct ImageSlot {
    Pix* pix;
    ScannedPage* page;
};

ImageSlot* slotOf(lua_State* L, int index)
{
    return static_cast<ImageSlot*>(luaL_testudata(L, index, kImageType));
}

// Frees the image of a collected value.
int collectImage(lua_State* L)
{
    auto* slot = static_cast<ImageSlot*>(luaL_checkudata(L, 1, kImageType));
    if (slot->pix)
        pixDestroy(&slot->pix);
    delete slot->page;
    slot->page = nullptr;
    return 0;
}

// An image value with what it holds.
void pushSlot(lua_State* L, ImageSlot held)
{
    auto* slot = static_cast<ImageSlot*>(lua_newuserdatauv(L, sizeof(ImageSlot), 0));
    *slot = held;
    luaL_setmetatable(L, kImageType);
}

// The TIFF compression a writer's third argument asks for.
l_int32 tiffCompression(lua_State* L, int index, Pix* pix)
{
    if (lua_type(L, index) == LUA_TSTRING) {
        const char* word = lua_tostring(L, index);
        if (std::strcmp(word, "CCITTFAX4") == 0)
            return pixGetDepth(pix) == 1 ? IFF_TIFF_G4 : IFF_TIFF_LZW;
        if (std::strcmp(word, "PACKBITS") == 0)
            return IFF_TIFF_PACKBITS;
    }
    // The bare 100: lossless LZW; no argument: uncompressed, as a scanner's raw page.
    return lua_isnumber(L, index) ? IFF_TIFF_LZW : IFF_TIFF;
}

// The pages of the first argument: one image, or a table of images from 1 up to the first gap.
std::vector<Pix*> pagesOf(lua_State* L)
{
    std::vector<Pix*> pages;
    if (lua_istable(L, 1)) {
        for (lua_Integer i = 1; i <= 100000; ++i) {
            lua_rawgeti(L, 1, i);
            Pix* pix = toImage(L, -1);
            lua_pop(L, 1);
            if (!pix)
                break;
            pages.push_back(pix);
        }
    } else if (Pix* pix = toImage(L, 1)) {
        pages.push_back(pix);
    }
    return pages;
}

// FromTIFF(path): the first page of a TIFF file.
int fromTiff(lua_State* L)
{
    const char* path = lua_tostring(L, 1);
    std::string why;
    Pix* pix = path ? readTiffImage(path, why) : nullptr;
    pushImage(L, pix);
    return finishStep(L, "FromTIFF", pix ? Step::ok : Step::fail, 1);
}

// Writes one uncompressed page with the engine's own writer: a device's page as it came, else a
// 1-bit, grey or colour image; false when neither applies.
bool writeOwnTiff(lua_State* L, const char* temporary)
{
    if (ImageSlot* slot = slotOf(L, 1); slot && !slot->pix && slot->page && slot->page->writesTiff())
        return slot->page->writeTiff(temporary);
    return writeTiff(temporary, toImage(L, 1));
}

// Whether ToTIFF's arguments ask for one uncompressed page the engine's own writer takes.
bool ownTiff(lua_State* L)
{
    ImageSlot* slot = slotOf(L, 1);
    if (!slot || lua_type(L, 3) == LUA_TSTRING || lua_isnumber(L, 3))
        return false;
    return (!slot->pix && slot->page && slot->page->writesTiff()) || canWriteTiff(toImage(L, 1));
}

// ToTIFF(image or table, path[, compression]): one file, multi-page for a table.
int toTiff(lua_State* L)
{
    const char* path = lua_tostring(L, 2);
    bool ok = false;
    forgetDiskFull();
    if (ownTiff(L)) {
        ok = writeInPlace(path, [&](const char* temporary) { return writeOwnTiff(L, temporary); });
    } else {
        std::vector<Pix*> pages = pagesOf(L);
        ok = !pages.empty() && writeInPlace(path, [&](const char* temporary) {
            for (std::size_t i = 0; i < pages.size(); ++i) {
                Pix* page = pages[i];
                Pix* bits = nullptr;
                l_int32 comp = tiffCompression(L, 3, page);
                if (lua_type(L, 3) == LUA_TSTRING && std::strcmp(lua_tostring(L, 3), "CCITTFAX4") == 0 &&
                    pixGetDepth(page) != 1) {
                    bits = pixConvertTo1(page, 128);
                    if (!bits)
                        return false;
                    comp = IFF_TIFF_G4;
                }
                l_int32 failed = pixWriteTiff(temporary, bits ? bits : page, comp, i == 0 ? "w" : "a");
                if (bits)
                    pixDestroy(&bits);
                if (failed)
                    return false;
            }
            // Every page's directory, as the disk took it.
            return imagecheck::ReadTiffDirectories(temporary, pages.size() + 1).size() == pages.size();
        });
    }
    if (!ok && lastWriteFoundDiskFull())
        reportError("##err_write_file## ToTIFF: the disk is full");
    else if (!ok && path && *path)
        reportError(
            ("##err_write_file## ToTIFF: " + std::string(path) + " could not be written whole").c_str());
    lua_pushboolean(L, ok);
    return finishStep(L, "ToTIFF", ok ? Step::ok : Step::fail, 1);
}

// Runs one conversion of the first argument and reports it under its name.
int convert(lua_State* L, const char* name, Pix* (*how)(Pix*))
{
    Pix* pix = toImage(L, 1);
    Pix* out = pix ? how(pix) : nullptr;
    if (out)
        pixCopyResolution(out, pix);
    pushImage(L, out);
    return finishStep(L, name, out ? Step::ok : Step::fail, 1);
}

// To 32 bits per pixel.
Pix* rgbOf(Pix* pix)
{
    return pixConvertTo32(pix);
}

// To 8-bit grey.
Pix* grayOf(Pix* pix)
{
    return pixConvertTo8(pix, 0);
}

// To 1 bit per pixel at the middle threshold.
Pix* bitsOf(Pix* pix)
{
    return pixConvertTo1(pix, 128);
}

// To a palette image.
Pix* indexedOf(Pix* pix)
{
    if (pixGetDepth(pix) == 32)
        return pixConvertRGBToColormap(pix, 0);
    return pixConvertTo8(pix, 1);
}

int toRgb(lua_State* L)
{
    return convert(L, "ToRGB", rgbOf);
}
int toGray(lua_State* L)
{
    return convert(L, "ToGray", grayOf);
}
int toBw(lua_State* L)
{
    return convert(L, "ToBW", bitsOf);
}
int toIndexed(lua_State* L)
{
    return convert(L, "ToIndexed", indexedOf);
}

} // namespace

// Wraps pix in a full userdata with the image metatable.
void pushImage(lua_State* L, Pix* pix)
{
    if (!pix)
        lua_pushnil(L);
    else
        pushSlot(L, {pix, nullptr});
}

void pushImage(lua_State* L, std::unique_ptr<ScannedPage> page)
{
    if (!page)
        lua_pushnil(L);
    else
        pushSlot(L, {nullptr, page.release()});
}

// The Pix of an image value, or null; a page becomes its image once.
Pix* toImage(lua_State* L, int index)
{
    ImageSlot* slot = slotOf(L, index);
    if (!slot)
        return nullptr;
    if (!slot->pix && slot->page) {
        slot->pix = slot->page->toPix();
        if (slot->pix) {
            delete slot->page;
            slot->page = nullptr;
        }
    }
    return slot->pix;
}

// Registers the metatable and the functions; leptonica's own messages stay off the error channel.
void registerImageFunctions(lua_State* L)
{
    setMsgSeverity(L_SEVERITY_NONE);
    luaL_newmetatable(L, kImageType);
    lua_pushcfunction(L, collectImage);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    const luaL_Reg functions[] = {{"FromTIFF", fromTiff}, {"ToTIFF", toTiff}, {"ToRGB", toRgb},
                                  {"ToGray", toGray},     {"ToBW", toBw},     {"ToIndexed", toIndexed}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setglobal(L, f.name);
    }
}

} // namespace pictor
