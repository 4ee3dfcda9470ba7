// Pictures as pages: a three-frame TIFF becomes three PDF pages, each frame at its own size from the
// top left, a large one shrunk to the page and none enlarged (as pdfimages lists the pages' images).
#include "PicturePages.h"

#include "qvrtest/child.h"
#include "qvrtest/home.h"
#include "qvrtest/required.h"
#include "qvrtest/userlocale.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Appends a grey frame of the size and resolution.
void AddFrame(TIFF* tiff, std::uint32_t width, std::uint32_t height, float dpi)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<unsigned char> row(width, 0x80);
    for (std::uint32_t y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, row.data(), y, 0);
    TIFFWriteDirectory(tiff);
}

struct Listed {
    int page;
    int width;
    int height;
    int ppi;
};

// pdfimages -list: each image's page, size and horizontal resolution.
std::vector<Listed> ListImages(const fs::path& pdf)
{
    const qvrtest::ChildResult r =
        qvrtest::runChild("/usr/bin/pdfimages", {"-list", pdf.string()}, {}, 20000);
    std::vector<Listed> images;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        Listed l{};
        std::string num, type, color, comp, bpc, enc, interp, object, id;
        if (!(f >> l.page >> num >> type >> l.width >> l.height >> color >> comp >> bpc >> enc >> interp >>
              object >> id >> l.ppi))
            continue;
        images.push_back(l);
    }
    return images;
}

} // namespace

TEST(FaxAgentPictures, AFrameAPageShrunkButNeverEnlarged)
{
    const fs::path dir = qvrtest::currentHome().root();
    const fs::path tif = dir / "three.tif";
    TIFF* tiff = TIFFOpen(tif.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    AddFrame(tiff, 100, 50, 72);    // 100 x 50 points: kept
    AddFrame(tiff, 3000, 1500, 72); // wider than the page: shrunk to its width
    AddFrame(tiff, 200, 100, 200);  // 72 x 36 points at its own resolution
    TIFFClose(tiff);
    ASSERT_TRUE(faxagent::IsPicture(tif));
    EXPECT_FALSE(faxagent::IsPicture(dir / "a.pdf"));
    const fs::path pdf = dir / "three.pdf";
    ASSERT_TRUE(faxagent::WritePicturePdf(tif, pdf, 595.28, 841.89));
    const std::vector<Listed> images = ListImages(pdf);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].page, 1);
    EXPECT_EQ(images[1].page, 2);
    EXPECT_EQ(images[2].page, 3);
    EXPECT_EQ(images[0].ppi, 72);
    EXPECT_EQ(images[1].ppi, 363); // 3000 pixels over 595 points
    EXPECT_EQ(images[2].ppi, 200);
    EXPECT_FALSE(faxagent::WritePicturePdf(dir / "missing.tif", dir / "none.pdf", 595.28, 841.89));
}

// A picture's type is read from its name alike in every locale: under a Turkish one the C
// library's lower case left the I of ".TIF" as it was, and the picture went as a document.
TEST(FaxAgentPictures, CapitalNamesArePicturesUnderATurkishLocale)
{
    qvrtest::UserLocale turkish("tr_TR.UTF-8");
    if (!turkish.set())
        QVRTEST_SKIP_UNLESS_CI("the locale tr_TR.UTF-8 is not installed (scripts/install-deps)");
    const fs::path dir = qvrtest::currentHome().root();
    const fs::path tif = dir / "SCAN.TIF";
    TIFF* tiff = TIFFOpen(tif.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    AddFrame(tiff, 100, 50, 72);
    TIFFClose(tiff);
    for (const char* name : {"SCAN.TIF", "SCAN.TIFF", "LOGO.GIF", "photo.JPEG"})
        EXPECT_TRUE(faxagent::IsPicture(dir / name)) << name;
    EXPECT_FALSE(faxagent::IsPicture(dir / "LETTER.PDF"));
    const fs::path pdf = dir / "scan.pdf";
    ASSERT_TRUE(faxagent::WritePicturePdf(tif, pdf, 595.28, 841.89));
    EXPECT_EQ(ListImages(pdf).size(), 1u);
}
