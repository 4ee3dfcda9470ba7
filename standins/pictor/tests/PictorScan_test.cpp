// The engine's scanner object over SANE's test backend and its image files: completion lines,
// fault markers, the sheet count and the per-page backend settings.
#include "EngineProcess.h"

#include "qvrtest/sanelab.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using pictor_test::Engine;

namespace {

const char* kOpen =
    "dsm=OpenDSM() dsm:SetAppKey('Software\\\\TavS2PC2\\\\0001') list=dsm:GetSources() "
    "print(string.format('##S2PC##Scan:%d-%s', list[1][1], list[1][2])) src=dsm:OpenSource(1)\n";

} // namespace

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
