// Feeds arbitrary bytes to the page reading that goes without libtiff: what it reads stays inside
// the bytes, and a page it reads (or refuses as too large) is what libtiff reads of the same file,
// for the conversion and for the page check.
#include "PdfPageWriter.h"

#include <imagecheck/ImageCheck.h>

#include <qvrtest/fuzzhome.h>
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvrtest::fuzzFolder("pdfpages_faxtiff_fuzz");
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    pdfpages::FaxPage page;
    std::string fault;
    const pdfpages::QuickRead quick = pdfpages::readOneStripFaxPage(bytes, page, fault);
    if (quick == pdfpages::QuickRead::other)
        return 0;
    const std::string file = (qvrtest::fuzzFolder("pdfpages_faxtiff_fuzz") / "input.tif").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<pdfpages::FaxPage> pages;
    std::string refused;
    const bool ok = pdfpages::readFaxTiffByLibtiff(file, pages, &refused);
    if (quick == pdfpages::QuickRead::tooLarge) {
        if (ok || refused != fault)
            __builtin_trap();
        return 0;
    }
    if (!ok || pages.size() != 1 || pages[0].data != page.data || pages[0].width != page.width ||
        pages[0].height != page.height || pages[0].blackIs1 != page.blackIs1 ||
        pages[0].widthPoints != page.widthPoints || pages[0].heightPoints != page.heightPoints)
        __builtin_trap();
    // The page check's declarations too.
    const std::vector<imagecheck::Declared> declared = imagecheck::ReadTiffDirectories(file),
                                            byLibtiff = imagecheck::ReadTiffDirectoriesByLibtiff(file);
    if (declared.size() != 1 || byLibtiff.size() != 1 || declared[0].width != byLibtiff[0].width ||
        declared[0].height != byLibtiff[0].height || declared[0].bitsPerPixel != byLibtiff[0].bitsPerPixel ||
        declared[0].compression != byLibtiff[0].compression || declared[0].fault != byLibtiff[0].fault ||
        declared[0].kind != byLibtiff[0].kind)
        __builtin_trap();
    return 0;
}
