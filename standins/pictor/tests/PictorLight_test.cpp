// The engine's light commands over SANE's test backend: the manager of OpenDSM2, source 0, page
// files in their extensions' formats, the next-page answer and the light fault markers.
#include "EngineProcess.h"

#include "qvrtest/sanelab.h"

#include <gtest/gtest.h>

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

} // namespace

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
