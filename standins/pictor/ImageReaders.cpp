// The engine's image readers over leptonica, each after the declaration's check.
#include "ImageReaders.h"

#include <imagecheck/ImageCheck.h>
#include <leptonica/allheaders.h>
#include <tiff.h>

namespace pictor {

namespace {

// Whether the TIFF compression is a fax coding (group 3 or 4), which codes a blank line in a bit
// whatever its width: its data bounds no size.
bool faxCoded(const imagecheck::Declared& d)
{
    return d.kind == imagecheck::Kind::Tiff &&
           (d.compression == COMPRESSION_CCITTRLE || d.compression == COMPRESSION_CCITTFAX3 ||
            d.compression == COMPRESSION_CCITTFAX4);
}

// Empty when the file declares an image of the kind that leptonica can hold within the bound; a
// fax-coded page also within the largest fax page, as the fax readers take it.
std::string refusal(const std::string& path, imagecheck::Kind kind)
{
    const imagecheck::Declared declared = imagecheck::ReadDeclared(path);
    if (kind != imagecheck::Kind::Unknown && declared.kind != kind)
        return "not the file's kind";
    if (std::string fault = imagecheck::SizeFault(declared, imagecheck::WidenedBits(declared)); !fault.empty())
        return fault;
    return faxCoded(declared) ? imagecheck::FaxPageFault(declared.width, declared.height) : std::string();
}

// The reader's image, or null with the reason.
template <typename Read>
Pix* checked(const std::string& path, imagecheck::Kind kind, std::string& why, Read read)
{
    why = refusal(path, kind);
    if (!why.empty())
        return nullptr;
    Pix* pix = read();
    if (!pix)
        why = "cannot be read";
    return pix;
}

} // namespace

Pix* readTiffImage(const std::string& path, std::string& why)
{
    return checked(path, imagecheck::Kind::Tiff, why, [&] { return pixReadTiff(path.c_str(), 0); });
}

Pix* readJpegImage(const std::string& path, std::string& why)
{
    return checked(path, imagecheck::Kind::Jpeg, why,
                   [&] { return pixReadJpeg(path.c_str(), 0, 1, nullptr, 0); });
}

Pix* readImage(const std::string& path, std::string& why)
{
    return checked(path, imagecheck::Kind::Unknown, why, [&] { return pixRead(path.c_str()); });
}

} // namespace pictor
