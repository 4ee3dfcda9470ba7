// The engine's light commands over SANE's test backend: the manager of OpenDSM2, source 0, page
// files in their extensions' formats, the next-page answer and the light fault markers.
#include "EngineProcess.h"

#include "qvrtest/sanelab.h"

#include "plat/registry.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using pictor_test::Engine;

namespace {

const char* kOpen = "dsm=OpenDSM2()\ndsm:SetAppKey('Software\\\\TavS2PC2\\\\0001')\n"
                    "src=dsm:OpenSource(0,20000,300000)\n";

// The first bytes of a file.
std::string Head(const fs::path& file, std::size_t n)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A TIFF's first page: width, height and samples a pixel; zeros when it does not read.
struct TiffPage {
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 0;
};
TiffPage ReadTiffPage(const fs::path& file)
{
    TiffPage page;
    if (TIFF* tif = TIFFOpen(file.c_str(), "r")) {
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
        TIFFClose(tif);
    }
    return page;
}

} // namespace

// The job of the device's panel, as the scan program leaves it in the device record, is how the
// scanner scans: its mode, resolution and page size, one sheet a side.
TEST(PictorLight, TheDeviceRecordsJobSetsTheScannerAndItsSheets)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    struct Job {
        const wchar_t* pixelType;
        DWORD dpi;
        const wchar_t *width, *height;
        DWORD sides;
        std::uint32_t pixelsWide, pixelsHigh;
        std::uint16_t samples;
    } jobs[] = {
        // A4 at 300 dpi in colour: 210 by 297 mm, on one sheet.
        {L"TWPT_RGB", 300, L"8.2700", L"11.6900", 1, 2480, 3508, 3},
        // A5 at 150 dpi in grey, both sides of one sheet.
        {L"TWPT_GRAY", 150, L"5.8268", L"8.2677", 2, 874, 1240, 1},
        // A resolution beyond the scanner's range takes its highest (1200 dpi), a page wider than its
        // area (420 mm) the area.
        {L"TWPT_GRAY", 5000, L"20.0000", L"0.3937", 1, 19843, 472, 1},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.dpi);
        {
            plat::RegKey record;
            ASSERT_EQ(record.create(HKEY_CURRENT_USER, L"Software\\TavS2PC2\\0001"), 0);
            record.setString(L"ScanPixelType", job.pixelType);
            record.setDword(L"ScanResolution", job.dpi);
            record.setString(L"ScanWidth", job.width);
            record.setString(L"ScanHeight", job.height);
            record.setDword(L"ScanSides", job.sides);
        }
        Engine e;
        e.send(kOpen);
        ASSERT_TRUE(e.waitFor("OpenSource:OK")) << e.out << e.err;
        for (DWORD side = 1; side <= job.sides; ++side) {
            e.out.clear();
            const fs::path file = lab.folder() / ("side" + std::to_string(side) + ".tiff");
            e.send("dsm:GetImageFile('" + file.string() + "')\ndsm:QueryNextFile()\n");
            ASSERT_TRUE(e.waitFor("QueryNextFile:OK", false, 120)) << e.err;
            EXPECT_NE(e.out.find("GetImageFile:OK"), std::string::npos) << e.out << e.err;
            // Another page waits only while the sheet has a side left.
            EXPECT_NE(e.out.find(side < job.sides ? "TRUE\n" : "FALSE\n"), std::string::npos) << e.out;
            const TiffPage page = ReadTiffPage(file);
            // SANE rounds the area to its steps: a pixel or two either way.
            EXPECT_NEAR(page.width, job.pixelsWide, 2);
            EXPECT_NEAR(page.height, job.pixelsHigh, 2);
            EXPECT_EQ(page.samples, job.samples);
            fs::remove(file);
        }
        // The sheets are used up: no further page comes.
        e.out.clear();
        e.send("dsm:GetImageFile('" + (lab.folder() / "more.tiff").string() + "')\n");
        ASSERT_TRUE(e.waitFor("GetImageFile:FAIL", false, 30)) << e.out << e.err;
        EXPECT_TRUE(e.waitFor("##err_sf_no_document##", true)) << e.err;
        e.send("dsm:CloseSource()\ndsm:CloseDSM()\n");
        EXPECT_TRUE(e.waitFor("CloseDSM:OK"));
    }
}

TEST(PictorLight, PagesInTheirExtensionsFormatsUntilTheSheetsRunOut)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    Engine e(std::map<std::string, std::string>{{"PICTOR_SANE_SHEETS", "5"}});
    e.send(kOpen);
    ASSERT_TRUE(e.waitFor("OpenSource:OK"));
    EXPECT_NE(e.out.find("OpenDSM:OK"), std::string::npos);
    struct Page {
        const char* name;
        std::string magic;
    } pages[] = {{"a.jpg", "\xFF\xD8\xFF"}, {"b.png", "\x89PNG"}, {"c.tiff", "II*"}, {"d.bmp", "BM"},
                 {"e.pdf", "%PDF"}};
    for (const Page& p : pages) {
        e.out.clear();
        e.send("dsm:GetImageFile('" + (lab.folder() / p.name).string() + "')\ndsm:QueryNextFile()\n");
        ASSERT_TRUE(e.waitFor("QueryNextFile:OK", false, 30)) << p.name << e.err;
        EXPECT_NE(e.out.find("GetImageFile:OK"), std::string::npos) << p.name;
        EXPECT_EQ(Head(lab.folder() / p.name, p.magic.size()), p.magic) << p.name;
        const bool last = std::string(p.name) == "e.pdf";
        EXPECT_NE(e.out.find(last ? "FALSE\n" : "TRUE\n"), std::string::npos) << p.name << e.out;
    }
    e.send("dsm:CloseSource()\ndsm:CloseDSM()\n");
    EXPECT_TRUE(e.waitFor("CloseDSM:OK"));
}

TEST(PictorLight, TheFeederRunsEmptyAndFailuresCarryTheLightMarkers)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    Engine e;
    e.send(kOpen);
    ASSERT_TRUE(e.waitFor("OpenSource:OK"));
    // A file that cannot be written and a type without a writer fail with the folder marker.
    e.send("dsm:GetImageFile('/nonexistent/folder/a.jpg')\n");
    ASSERT_TRUE(e.waitFor("GetImageFile:FAIL", false, 30));
    EXPECT_TRUE(e.waitFor("##err_open_file##", true));
    e.out.clear();
    e.send("dsm:GetImageFile('" + (lab.folder() / "a.raw").string() + "')\n");
    ASSERT_TRUE(e.waitFor("GetImageFile:FAIL", false, 30));
    // The backend's feeder holds ten sheets: the query starts the next frame to see.
    e.out.clear();
    e.send("for i = 3, 10 do dsm:GetImageFile('" + (lab.folder() / "p.jpg").string() +
           "') end\ndsm:QueryNextFile()\n");
    ASSERT_TRUE(e.waitFor("QueryNextFile:OK", false, 60)) << e.err;
    EXPECT_NE(e.out.find("FALSE\n"), std::string::npos) << e.out;
    e.out.clear();
    e.send("dsm:GetImageFile('" + (lab.folder() / "q.jpg").string() + "')\n");
    ASSERT_TRUE(e.waitFor("GetImageFile:FAIL", false, 30)) << e.out << e.err;
    EXPECT_TRUE(e.waitFor("##err_sf_no_document##", true)) << e.err;
}
