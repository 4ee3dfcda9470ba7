// The engine's scanner object over SANE's test backend and its image files: completion lines,
// fault markers, the sheet count and the per-page backend settings.
#include "EngineProcess.h"

#include "FaxPageFile.h"
#include "qvrtest/required.h"
#include "qvrtest/sanelab.h"
#include "qvrtest/smallfs.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using pictor_test::Engine;

namespace {

const char* kOpen =
    "dsm=OpenDSM() dsm:SetAppKey('Software\\\\TavS2PC2\\\\0001') list=dsm:GetSources() "
    "print(string.format('##S2PC##Scan:%d-%s', list[1][1], list[1][2])) src=dsm:OpenSource(1)\n";

// A TIFF file's tags and its decoded lines.
struct TiffContents {
    bool read = false;
    std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
    std::uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, unit = 0;
    float xres = 0, yres = 0;
    std::string lines;
};

TiffContents readTiff(const fs::path& path)
{
    TiffContents c;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return c;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &c.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &c.height);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &c.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &c.bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &c.samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &c.photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &c.compression);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &c.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &c.yres);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &c.unit);
    std::vector<char> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    c.read = true;
    for (std::uint32_t y = 0; y < c.height && c.read; ++y) {
        c.read = TIFFReadScanline(tif, line.data(), y) == 1;
        c.lines.append(line.data(), line.size());
    }
    TIFFClose(tif);
    return c;
}

// scanimage into a file. The test backend can hang a run as it ends: such a run is ended and
// started again, three times at most.
bool scanimage(std::vector<std::string> arguments, const fs::path& out)
{
    arguments.insert(arguments.end(), {"--format=tiff", "-o", out.string()});
    for (int attempt = 0; attempt < 3; ++attempt) {
        plat::Process p;
        if (!p.start("/usr/bin/scanimage", arguments, {}))
            return false;
        if (p.wait(30000) == plat::Process::WaitResult::Exited)
            return p.exitCode() == 0;
        p.kill();
        p.wait(5000);
    }
    return false;
}

} // namespace

// Uncompressed pages are the backend's lines as they came, with the tags readers look for: the lines
// scanimage writes. The page stays whole once its image is gone, and the image made of it, or read
// back from the file, writes the same lines again. The page waits in the temporary folder, on the
// page file's file system or (in /dev/shm) on another one. A page of 16-bit samples is written with
// their high bytes.
TEST(PictorScan, UncompressedPagesAreTheLinesScanimageWrites)
{
    if (!qvrtest::SaneLab::available() || !fs::exists("/usr/bin/scanimage"))
        GTEST_SKIP() << "SANE's test backend or scanimage is not installed";
    qvrtest::SaneLab lab;
    struct {
        const char* mode;
        std::vector<std::string> scanimageMode;
        std::uint16_t bits, samples, photometric;
    } rows[] = {{"TWPT_RGB", {"--mode", "Color"}, 8, 3, PHOTOMETRIC_RGB},
                {"TWPT_GRAY", {"--mode", "Gray"}, 8, 1, PHOTOMETRIC_MINISBLACK},
                {"TWPT_BW", {"--mode", "Gray", "--depth", "1"}, 1, 1, PHOTOMETRIC_MINISWHITE},
                {"TWPT_GRAY", {"--mode", "Gray", "--depth", "16"}, 8, 1, PHOTOMETRIC_MINISBLACK}};
    std::vector<TiffContents> references;
    for (const auto& r : rows) {
        std::vector<std::string> arguments = {"-d", "test", "--resolution",   "75",           "-x", "50.8",
                                              "-y", "76.2", "--test-picture", "Color pattern"};
        arguments.insert(arguments.end(), r.scanimageMode.begin(), r.scanimageMode.end());
        const fs::path theirs = lab.folder() / ("scanimage" + std::to_string(references.size()) + ".tiff");
        ASSERT_TRUE(scanimage(arguments, theirs)) << r.mode;
        references.push_back(readTiff(theirs));
        TiffContents& reference = references.back();
        ASSERT_TRUE(reference.read) << r.mode;
        if (reference.bits == 16) {
            std::string high;
            for (std::size_t i = 0; i + 1 < reference.lines.size(); i += 2) {
                std::uint16_t v = 0;
                std::memcpy(&v, reference.lines.data() + i, 2);
                high += static_cast<char>(v >> 8);
            }
            reference.lines = high;
        }
    }
    std::vector<std::string> spools = {""};
    if (fs::is_directory("/dev/shm"))
        spools.push_back("/dev/shm");
    for (const std::string& spool : spools) {
        std::map<std::string, std::string> env = {
            {"PICTOR_SANE_TEST",
             "1:test-picture=Color pattern;2:test-picture=Color pattern;3:test-picture=Color pattern;"
             "4:test-picture=Color pattern;4:depth=16"}};
        if (!spool.empty())
            env["TMPDIR"] = spool;
        Engine e(env);
        e.send(kOpen);
        ASSERT_TRUE(e.waitFor("OpenSource:OK"));
        for (std::size_t n = 0; n < std::size(rows); ++n) {
            const auto& r = rows[n];
            const std::string at = spool + r.mode;
            auto file = [&](const char* what) {
                return (lab.folder() / (what + std::to_string(n) + ".tiff")).string();
            };
            e.send(std::string("dsm:SetColorMode('") + r.mode +
                   "') dsm:SetResolution('75') dsm:SetPaperSource('Flat') dsm:SetRectangle({0,0,2,3}) "
                   "img=dsm:GetImage() ToTIFF(img,'" +
                   file("page") + "') ToTIFF(img,'" + file("twice") + "') ToRGB(img) ToTIFF(img,'" +
                   file("image") + "') p=FromTIFF('" + file("page") + "') ToTIFF(p,'" + file("again") +
                   "') img=nil p=nil collectgarbage('collect') print('page " + std::to_string(n) + "')\n");
            ASSERT_TRUE(e.waitFor("page " + std::to_string(n) + "\n", false, 20)) << at << e.out << e.err;
            const TiffContents& reference = references[n];
            for (const char* what : {"page", "twice", "image", "again"}) {
                const TiffContents c = readTiff(file(what));
                ASSERT_TRUE(c.read) << at << what;
                EXPECT_EQ(c.bits, r.bits) << at << what;
                EXPECT_EQ(c.samples, r.samples) << at << what;
                EXPECT_EQ(c.photometric, r.photometric) << at << what;
                EXPECT_EQ(c.photometric, reference.photometric) << at << what;
                EXPECT_EQ(c.compression, COMPRESSION_NONE) << at << what;
                EXPECT_EQ(c.xres, 75.0f) << at << what;
                EXPECT_EQ(c.yres, 75.0f) << at << what;
                EXPECT_EQ(c.unit, RESUNIT_INCH) << at << what;
                EXPECT_GT(c.rowsPerStrip, 0u) << at << what;
                EXPECT_EQ(c.width, reference.width) << at << what;
                EXPECT_EQ(c.height, reference.height) << at << what;
                EXPECT_TRUE(c.lines == reference.lines) << at << what;
            }
        }
    }
}

TEST(PictorScan, AJobOfSheetsThroughTheFeederEndsAtTheJam)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    fs::path out = lab.folder() / "page.tiff";
    Engine e({{"PICTOR_SANE_SHEETS", "3"}, {"PICTOR_SANE_TEST", "2:read-return-value=SANE_STATUS_JAMMED"}});
    e.send(kOpen);
    ASSERT_TRUE(e.waitFor("OpenSource:OK"));
    EXPECT_NE(e.out.find("##S2PC##Scan:1-test:0\n"), std::string::npos);
    e.send("dsm:SetColorMode('TWPT_BW') dsm:SetResolution('100') dsm:SetPaperSource('ADF') "
           "dsm:SetRectangle({0,0,2,3}) print(dsm:IsPaperInADF())\n");
    ASSERT_TRUE(e.waitFor("SetRectangle:OK"));
    ASSERT_TRUE(e.waitFor("true\n"));
    e.send("if dsm:InitTransfer(-1) then img=dsm:GetImage() ToTIFF(img,'" + out.string() +
           "','CCITTFAX4') end\n");
    ASSERT_TRUE(e.waitFor("ToTIFF:OK", false, 20));
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(fs::file_size(out) > 0, true);
    // 1 bit at 100 dpi, 2 by 3 inches.
    e.send("p=FromTIFF('" + out.string() + "') print(p ~= nil)\n");
    ASSERT_TRUE(e.waitFor("FromTIFF:OK"));
    e.send("img=dsm:GetImage() print(img == nil) print(dsm:IsPaperInADF())\n");
    ASSERT_TRUE(e.waitFor("GetImage:FAIL", false, 20));
    ASSERT_TRUE(e.waitFor("##err_vf_document_jam##", true));
    e.send("dsm:CloseSource() dsm:CloseDSM()\n");
    EXPECT_TRUE(e.waitFor("CloseDSM:OK"));
}

// A failed step's completion line waits until the error line has been read off its pipe, so a reader
// whose error thread runs late still has the text when it sees the step end.
TEST(PictorScan, AFailedStepsEndWaitsUntilItsErrorLineIsRead)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    Engine e;
    e.send("dsm=OpenDSM()\n");
    ASSERT_TRUE(e.waitFor("OpenDSM:OK"));
    e.send("dsm:SetColorMode('TWPT_RGB')\n");
    ASSERT_TRUE(e.process.stderrPipe().waitReadable(10000));
    EXPECT_FALSE(e.process.stdoutPipe().waitReadable(300)) << "the step ended with its error unread";
    ASSERT_TRUE(e.waitFor("SetColorMode:FAIL"));
    EXPECT_NE(e.err.find("Error: SetColorMode: no source is open\n"), std::string::npos) << e.err;
}

TEST(PictorScan, ConversionsAndFailuresAnswerNil)
{
    Engine e;
    e.send("a=FromTIFF('/nonexistent.tiff') print(a == nil) b=ToRGB(nil) print(b == nil)\n");
    ASSERT_TRUE(e.waitFor("ToRGB:FAIL"));
    EXPECT_NE(e.out.find("FromTIFF:FAIL\ntrue\n"), std::string::npos);
    EXPECT_TRUE(e.err.empty()) << e.err;
}

TEST(PictorScan, DamagedPicturesAnswerNilAndTheEngineGoesOn)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    const fs::path jpeg = lab.folder() / "page.jpeg", tiff = lab.folder() / "page.tiff";
    Engine e(std::map<std::string, std::string>{{"PICTOR_SANE_SHEETS", "0"}});
    e.send(kOpen);
    ASSERT_TRUE(e.waitFor("OpenSource:OK"));
    e.send("dsm:SetResolution('50') img=dsm:GetImage() ToJPEG(img,'" + jpeg.string() +
           "','Best') ToTIFF(img,'" + tiff.string() + "',100)\n");
    ASSERT_TRUE(e.waitFor("ToTIFF:OK", false, 20));
    ASSERT_NE(e.out.find("ToJPEG:OK"), std::string::npos);
    // Cut each file to half, and a file of noise with both signatures.
    for (const fs::path& f : {jpeg, tiff})
        fs::resize_file(f, fs::file_size(f) / 2);
    std::ofstream(lab.folder() / "noise.bin") << std::string("II*\0garbage\xff\xd8\xff\xe0\0\x10JFIF", 22);
    for (const fs::path& f : {jpeg, tiff, lab.folder() / "noise.bin"}) {
        e.out.clear();
        e.send("a=FromTIFF('" + f.string() + "') b=FromJPEG('" + f.string() +
               "') print('read', a == nil, b == nil)\n");
        ASSERT_TRUE(e.waitFor("read\t")) << f;
        EXPECT_NE(e.out.find("FromTIFF:FAIL"), std::string::npos) << f << e.out;
    }
    e.out.clear();
    e.send("print('still here')\n");
    EXPECT_TRUE(e.waitFor("still here"));
}

namespace {

// The engine's peak of mapped memory so far, in MB.
long peakMb(const Engine& e)
{
    std::ifstream status("/proc/" + std::to_string(e.process.pid()) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stol(line.substr(7)) / 1024;
    return -1;
}

// A one-strip TIFF of grey pixels whose tags declare w by h over the bytes given, at a resolution
// when one is given.
void writeGreyTiff(const fs::path& path, std::uint32_t w, std::uint32_t h, const std::string& data, float dpi = 0)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (dpi > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFWriteRawStrip(t, 0, const_cast<char*>(data.data()), static_cast<tmsize_t>(data.size()));
    TIFFClose(t);
}

} // namespace

// Small files declaring huge images are refused before anything is allocated for them, and a JPEG
// cut short makes no PDF.
TEST(PictorScan, DeclaredSizesAreCheckedBeforeReading)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("pictor_sizes_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    writeGreyTiff(dir / "big.tif", 40000, 40000, "tiny");
    std::ofstream(dir / "big.jpg", std::ios::binary)
        << std::string("\xff\xd8\xff\xc0\x00\x0b\x08\xea\x60\xea\x60\x01\x01\x11\x00\xff\xd9", 17);
    writeGreyTiff(dir / "page.tif", 64, 48, std::string(64 * 48, '\x60'));
    // A group 4 page of 80000 x 80000 fits the general bound at a bit a pixel, not the fax page's.
    ASSERT_TRUE(faxdesk::writeDeclaredPage((dir / "big-g4.tif").string(), 80000, 80000));
    Engine e;
    e.send("print('ready')\n");
    ASSERT_TRUE(e.waitFor("ready"));
    const long before = peakMb(e);
    e.send("a=FromTIFF('" + (dir / "big.tif").string() + "') b=FromJPEG('" + (dir / "big.jpg").string() +
           "') c=FromTIFF('" + (dir / "big-g4.tif").string() + "') print('read', a == nil, b == nil, c == nil)\n");
    ASSERT_TRUE(e.waitFor("read\t"));
    EXPECT_NE(e.out.find("read\ttrue\ttrue\ttrue"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("FromTIFF:FAIL"), std::string::npos);
    EXPECT_NE(e.out.find("FromJPEG:FAIL"), std::string::npos);
    EXPECT_LT(peakMb(e) - before, 256) << "the declared image was allocated";

    // ToPDF of a whole JPEG, and of one cut short.
    const fs::path whole = dir / "whole.jpg", cut = dir / "cut.jpg";
    e.send("p=FromTIFF('" + (dir / "page.tif").string() + "') ToJPEG(p,'" + whole.string() + "','Best')\n");
    ASSERT_TRUE(e.waitFor("ToJPEG:OK"));
    {
        std::ifstream in(whole, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
    }
    e.out.clear();
    e.send("print('pdf', ToPDF('" + (dir / "whole.pdf").string() + "', {'" + whole.string() + "'}), ToPDF('" +
           (dir / "cut.pdf").string() + "', {'" + cut.string() + "'}))\n");
    ASSERT_TRUE(e.waitFor("pdf\t"));
    EXPECT_NE(e.out.find("pdf\ttrue\tfalse"), std::string::npos) << e.out;
    EXPECT_TRUE(fs::exists(dir / "whole.pdf"));
    EXPECT_FALSE(fs::exists(dir / "cut.pdf"));
    EXPECT_NE(e.err.find("the JPEG file is damaged or cut short"), std::string::npos) << e.err;

    // A group 4 page beyond the largest fax page makes no PDF either.
    ASSERT_TRUE(faxdesk::writeDeclaredPage((dir / "huge-g4.tif").string(), 1000000, 1000000));
    e.out.clear();
    e.send("print('g4', ToPDF('" + (dir / "huge.pdf").string() + "', {'" + (dir / "huge-g4.tif").string() + "'}))\n");
    ASSERT_TRUE(e.waitFor("g4\t"));
    EXPECT_NE(e.out.find("g4\tfalse"), std::string::npos) << e.out;
    EXPECT_FALSE(fs::exists(dir / "huge.pdf"));
    EXPECT_NE(e.err.find("page 1 declares 1000000 x 1000000 pixels"), std::string::npos) << e.err;
    fs::remove_all(dir);
}

// A PDF of sheets puts each on a page of its own size by its resolution, whatever the document's;
// a sheet without one takes the document's.
TEST(PictorScan, PdfPagesTakeTheSheetsSizeAndResolution)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("pictor_pdfsize_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    writeGreyTiff(dir / "a4.tif", 827, 1169, std::string(827 * 1169, '\x60'), 100);
    writeGreyTiff(dir / "wide.tif", 600, 300, std::string(600 * 300, '\x60'), 200);
    writeGreyTiff(dir / "none.tif", 64, 48, std::string(64 * 48, '\x60'));
    ASSERT_TRUE(faxdesk::writeG4Page((dir / "fax.tif").string(), 1, {1728, 1100, 204, 98}));
    Engine e;
    e.send("print('pdf', ToPDF('" + (dir / "sheets.pdf").string() + "', {'" + (dir / "a4.tif").string() + "','" +
           (dir / "wide.tif").string() + "','" + (dir / "none.tif").string() + "','" +
           (dir / "fax.tif").string() + "'}))\n");
    ASSERT_TRUE(e.waitFor("pdf\t"));
    EXPECT_NE(e.out.find("pdf\ttrue"), std::string::npos) << e.out << e.err;
    std::ifstream in(dir / "sheets.pdf", std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), {});
    for (const char* box : {"/MediaBox [ 0 0 595.44 841.68 ]", "/MediaBox [ 0 0 216 108 ]",
                            "/MediaBox [ 0 0 612 792 ]", "/MediaBox [ 0 0 609.882 808.163 ]"})
        EXPECT_NE(pdf.find(box), std::string::npos) << box;
    fs::remove_all(dir);
}

// A write that fails is told full only when the disk refused it for want of room: /proc, which
// reports no block at all and takes no new file, is no full disk; a filled tmpfs is.
TEST(PictorScan, AFailedWriteIsToldFullOnlyWhenTheDiskIs)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("pictor_full_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    writeGreyTiff(dir / "page.tif", 200, 200, std::string(200 * 200, '\x60'), 100);
    qvrtest::SmallFolder small(dir / "small", 65536);
    if (!small.mounted())
        QVRTEST_SKIP_UNLESS_CI(small.why());
    ASSERT_TRUE(small.fill());
    const std::string page = (dir / "page.tif").string();
    for (const auto& [folder, full] :
         {std::pair<std::string, bool>{"/proc", false}, {small.path().string(), true}})
        for (const std::string& step : {"ToPDF('" + folder + "/out.pdf', {'" + page + "'})",
                                        "ToTIFF(FromTIFF('" + page + "'), '" + folder + "/out.tif')"}) {
            SCOPED_TRACE(step);
            Engine e;
            e.send("print('done', " + step + ")\n");
            ASSERT_TRUE(e.waitFor("done\t"));
            EXPECT_NE(e.out.find("done\tfalse"), std::string::npos) << e.out;
            e.waitFor("##err_write_file##", true, 2);
            EXPECT_NE(e.err.find("##err_write_file##"), std::string::npos) << e.err;
            EXPECT_EQ(e.err.find("the disk is full") != std::string::npos, full) << e.err;
        }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
