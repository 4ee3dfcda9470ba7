// Feeds arbitrary files to one of the engine's readers (FUZZ_READER: readTiffImage for FromTIFF,
// readJpegImage for FromJPEG): nothing the file declares is allocated before the declaration is
// checked, and what is read stays within the bound.
#include "ImageReaders.h"

#include <imagecheck/ImageCheck.h>
#include <leptonica/allheaders.h>
#include <qvrtest/fuzzhome.h>
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvrtest::fuzzFolder(FUZZ_NAME);
    setMsgSeverity(L_SEVERITY_NONE);
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = (qvrtest::fuzzFolder(FUZZ_NAME) / "input").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string why;
    Pix* pix = pictor::FUZZ_READER(file, why);
    if (pix) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(pixGetWpl(pix)) * 4 * pixGetHeight(pix);
        if (bytes > imagecheck::kMaxImageBytes)
            __builtin_trap();
        pixDestroy(&pix);
    } else if (why.empty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
