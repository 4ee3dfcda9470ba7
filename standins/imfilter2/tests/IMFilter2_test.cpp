// The conversion library as a caller loads it: three group 4 pages to a PDF of CCITT images and to
// a three-directory TIFF, the coded data carried over unchanged, and its failures.
#include "FaxPageFile.h"
#include "PdfPageWriter.h"
#include "imfilter2.h"

#include <plat/library.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <tiffio.h>

#include <qvrtest/required.h>
#include <qvrtest/smallfs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library {
    plat::SharedLibrary lib{IMFILTER2_LIBRARY};
    SIF_CreateHandle_t create = lib.function<SIF_CreateHandle_t>("SIF_CreateHandle");
    SIF_AddPage_t add = lib.function<SIF_AddPage_t>("SIF_AddPage");
    SIF_CloseHandle_t close = lib.function<SIF_CloseHandle_t>("SIF_CloseHandle");
};

std::string rawStrip(const std::string& path)
{
    TIFF* t = TIFFOpen(path.c_str(), "r");
    std::string data;
    if (t) {
        data.resize(static_cast<std::size_t>(TIFFRawStripSize(t, 0)));
        TIFFReadRawStrip(t, 0, data.data(), static_cast<tmsize_t>(data.size()));
        TIFFClose(t);
    }
    return data;
}

std::string sourceText(const std::string& path, const faxdesk::PageShape& s, const char* code = "MMR")
{
    return "s_SourceFilename=\"" + path + "\", id_SourceFormat=FILE_" + code +
           ", N_XDPI=" + std::to_string(s.xdpi) + ", N_YDPI= " + std::to_string(s.ydpi) +
           ", n_SourceWidth=" + std::to_string(s.width) + ", n_SourceHeight=" + std::to_string(s.height);
}

struct IMFilter2 : ::testing::Test {
    Library sif;
    fs::path dir;
    std::vector<std::string> pages;
    std::vector<faxdesk::PageShape> shapes{
        {1728, 1100, 204, 98}, {1728, 2200, 204, 196}, {864, 500, 102, 98}};

    void SetUp() override
    {
        ASSERT_TRUE(sif.create && sif.add && sif.close) << sif.lib.error();
        dir = fs::path(::testing::TempDir()) /
              ("imfilter2_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 0; i < 3; ++i) {
            pages.push_back((dir / ("page" + std::to_string(i + 1) + ".tif")).string());
            ASSERT_TRUE(faxdesk::writeG4Page(pages.back(), i + 1, shapes[i]));
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    std::uint32_t open(const fs::path& target, const char* format)
    {
        return sif.create(
            ("s_TargetFilename=\"" + target.string() + "\", id_TargetFileFormat=" + format).c_str(), 0);
    }
    // The three pages through the library into one document.
    void writeThreePages(const fs::path& target, const char* format)
    {
        const std::uint32_t h = open(target, format);
        ASSERT_NE(h, 0u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(sif.add(h, sourceText(pages[i], shapes[i]).c_str(), 0, 0), 0);
        EXPECT_EQ(sif.close(h), 0);
    }
};

TEST_F(IMFilter2, PdfHoldsEachPageAsItsCcittDataSizedByResolution)
{
    const fs::path out = dir / "fax, one.pdf"; // a comma inside the quotes stays in the name
    writeThreePages(out, "PDF");

    EXPECT_EQ(std::system(("qpdf --check '" + out.string() + "' >/dev/null").c_str()), 0);
    QPDF pdf;
    pdf.processFile(out.string().c_str());
    auto all = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(all.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        QPDFObjectHandle page = all[i].getObjectHandle();
        QPDFObjectHandle image = page.getKey("/Resources").getKey("/XObject").getKey("/Im0");
        EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/CCITTFaxDecode");
        EXPECT_EQ(image.getDict().getKey("/DecodeParms").getKey("/K").getIntValue(), -1);
        EXPECT_EQ(image.getRawStreamData()->getSize(), rawStrip(pages[i]).size());
        const std::string raw(reinterpret_cast<const char*>(image.getRawStreamData()->getBuffer()),
                              image.getRawStreamData()->getSize());
        EXPECT_EQ(raw, rawStrip(pages[i])) << "page " << i + 1;
        QPDFObjectHandle box = page.getKey("/MediaBox");
        EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), shapes[i].width * 72.0 / shapes[i].xdpi, 0.01);
        EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), shapes[i].height * 72.0 / shapes[i].ydpi, 0.01);
    }
}

// A written document's page count reads back from it whole; cut short, damaged or no PDF, it does not.
TEST_F(IMFilter2, AWrittenDocumentReadsBackOnlyWhole)
{
    const fs::path out = dir / "whole.pdf";
    writeThreePages(out, "PDF");
    EXPECT_EQ(pdfpages::writtenDocumentPages(out.string()), 3);
    std::string bytes;
    {
        std::ifstream in(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t xref = bytes.rfind("xref");
    ASSERT_NE(xref, std::string::npos);
    std::string moved = bytes;
    moved.insert(bytes.find(" obj") - 1, "0"); // every object after the first off its recorded offset
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut in its pages", bytes.substr(0, bytes.size() / 2)},
        {"cut before its trailer", bytes.substr(0, xref)},
        {"objects off their offsets", moved},
        {"no PDF", "not a PDF at all"},
    };
    for (const auto& c : cases) {
        const fs::path broken = dir / "broken.pdf";
        std::ofstream(broken, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(pdfpages::writtenDocumentPages(broken.string()), -1) << c.what;
    }
}

TEST_F(IMFilter2, TiffHoldsOneGroup4DirectoryPerPageUnchanged)
{
    const fs::path out = dir / "fax.tiff";
    writeThreePages(out, "TIFF");

    TIFF* t = TIFFOpen(out.string().c_str(), "r");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(t), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(TIFFSetDirectory(t, static_cast<tdir_t>(i)));
        uint16_t compression = 0;
        uint32_t w = 0, hgt = 0;
        float yres = 0;
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &hgt);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
        EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(static_cast<int>(w), shapes[i].width);
        EXPECT_EQ(static_cast<int>(hgt), shapes[i].height);
        EXPECT_FLOAT_EQ(yres, static_cast<float>(shapes[i].ydpi));
        std::string raw(static_cast<std::size_t>(TIFFRawStripSize(t, 0)), '\0');
        TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
        EXPECT_EQ(raw, rawStrip(pages[i])) << "page " << i + 1;
    }
    TIFFClose(t);
    EXPECT_EQ(std::system(("tiffinfo '" + out.string() + "' >/dev/null 2>&1").c_str()), 0);
}

TEST_F(IMFilter2, AFileOfThreePagesGivesThreePages)
{
    const std::string three = (dir / "three.tif").string();
    ASSERT_TRUE(faxdesk::writeG4Pages(three, 4, 3, shapes[0]));
    for (const char* format : {"PDF", "TIFF"}) {
        const fs::path out = dir / (std::string("three.") + format);
        const std::uint32_t h = open(out, format);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(sif.add(h, sourceText(pages[0], shapes[0]).c_str(), 0, 0), 0);
        EXPECT_EQ(sif.add(h, sourceText(three, shapes[0]).c_str(), 0, 0), 0);
        EXPECT_EQ(sif.close(h), 0);
        int count = 0;
        if (std::string(format) == "PDF") {
            QPDF pdf;
            pdf.processFile(out.string().c_str());
            count = static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
        } else {
            TIFF* t = TIFFOpen(out.string().c_str(), "r");
            ASSERT_NE(t, nullptr);
            count = TIFFNumberOfDirectories(t);
            TIFFClose(t);
        }
        EXPECT_EQ(count, 4) << format;
    }
}

TEST_F(IMFilter2, FailuresLeaveNoDocument)
{
    EXPECT_EQ(open(dir / "x.png", "PNG"), 0u);
    EXPECT_EQ(sif.create("id_TargetFileFormat=PDF", 0), 0u);
    EXPECT_EQ(sif.create(nullptr, 0), 0u);
    EXPECT_EQ(open(dir / "missing" / "x.tiff", "TIFF"), 0u);
    EXPECT_EQ(sif.add(12345, sourceText(pages[0], shapes[0]).c_str(), 0, 0), -1);
    EXPECT_EQ(sif.close(12345), -1);

    for (const char* format : {"PDF", "TIFF"}) {
        const fs::path out = dir / (std::string("empty.") + format);
        const std::uint32_t h = open(out, format);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(sif.add(h, sourceText((dir / "none.tif").string(), shapes[0]).c_str(), 0, 0), -3);
        EXPECT_EQ(sif.add(h, sourceText(pages[0], shapes[0], "JBIG").c_str(), 0, 0), -2);
        EXPECT_EQ(sif.close(h), -2) << format;
        EXPECT_FALSE(fs::exists(out)) << format;
        EXPECT_EQ(sif.close(h), -1) << "a closed handle is gone";
    }
}

// A document that the disk cannot take whole is a failure, and nothing of it stays: a disk full from
// the start and one with room for part of it.
TEST_F(IMFilter2, AFullDiskIsAFailureAndLeavesNoDocument)
{
    for (const bool fromTheStart : {true, false}) {
        for (const char* format : {"PDF", "TIFF"}) {
            SCOPED_TRACE(std::string(format) + (fromTheStart ? ", full" : ", room for part"));
            qvrtest::SmallFolder small(dir / "small", 8192);
            if (!small.mounted())
                QVRTEST_SKIP_UNLESS_CI(small.why());
            if (fromTheStart) {
                ASSERT_TRUE(small.fill());
            }
            const fs::path out = small.path() / (std::string("fax.") + format);
            const std::uint32_t h = open(out, format);
            if (h != 0) {
                int added = 0;
                for (int i = 0; i < 3; ++i)
                    added += sif.add(h, sourceText(pages[i], shapes[i]).c_str(), 0, 0) == 0;
                EXPECT_NE(sif.close(h), 0) << "the library answered success; pages added: " << added;
            }
            EXPECT_FALSE(fs::exists(out)) << "a cut document stays";
        }
    }
}

// A page larger than the largest fax page is no page, however few bytes it holds; the largest is.
TEST_F(IMFilter2, PagesBeyondTheLargestFaxPageAreRefused)
{
    struct Case {
        std::uint32_t w, h;
        int added;
    } cases[] = {{1000000, 1000000, -3}, {4865, 100, -3}, {100, 6721, -3}, {4864, 6720, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const std::string page = (dir / "declared.tif").string();
        ASSERT_TRUE(faxdesk::writeDeclaredPage(page, c.w, c.h));
        const fs::path out = dir / "declared.pdf";
        const std::uint32_t h = open(out, "PDF");
        ASSERT_NE(h, 0u);
        EXPECT_EQ(sif.add(h, ("s_SourceFilename=\"" + page + "\", id_SourceFormat=FILE_MMR").c_str(), 0, 0), c.added);
        EXPECT_EQ(sif.close(h), c.added == 0 ? 0 : -2);
        EXPECT_EQ(fs::exists(out), c.added == 0);
        fs::remove(out);
    }
}

} // namespace
