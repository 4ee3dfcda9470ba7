// The page scripts from the profile's enhancement, watermark and blank-page settings, exactly as
// the processing engine gets them, each compiling in Lua 5.4.
#include "LuaCheck.h"
#include "Pixop.h"

#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

using pixop_test::LoadError;

namespace {

// A session with one profile of the given basic and image-setup elements.
ComPtr<CPixop> sessionWith(const std::string& basic, const std::string& setup)
{
    auto session = plat::com::makeObject<CPixop>();
    std::string text = "<root><pcscansettings><profiles><profile><basic>" + basic + "</basic><imagesetup>" +
                       setup + "</imagesetup></profile></profiles></pcscansettings></root>";
    s2pcseam::tagS2PC_ConnectionInfo record;
    EXPECT_TRUE(session->SetScanProfile(text, 0, &record));
    session->SetWorkingPath(L"/r/", L"/p/", L"/d/");
    return session;
}

std::string adjust(const std::string& inner)
{
    return "<imageadjustment>" + inner + "</imageadjustment>";
}

std::string watermark(const std::string& enabled, const std::string& type, const std::string& info)
{
    return adjust("<watermark><enabled>" + enabled + "</enabled><type>" + type + "</type><info>" + info +
                  "</info></watermark>");
}

// The raw pages of these tests do not exist: the wait for each (40 tries of 100 ms) runs on a fake
// clock.
class PixopEnhanceTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = plat::setClock(std::make_shared<qvrtest::FakeClock>()); }
    void TearDown() override { plat::setClock(previous_); }

private:
    std::shared_ptr<plat::Clock> previous_;
};

} // namespace

TEST_F(PixopEnhanceTest, CommandsAndStepsFromTheProfile)
{
    const std::string angle45 = "<angle><type>2</type><amount>45</amount></angle>";
    const std::string text =
        "<texts><selected>It's a \\ test</selected></texts><font>Sans</font><color>255</color>"
        "<style>1</style><size>12</size><shade>0.5</shade>";
    struct {
        const char* name;
        std::string setup;
        std::wstring command;
        std::vector<std::wstring> steps;
    } rows[] = {
        {"nothing on", "", L"", {}},
        {"auto-crop",
         adjust("<autocrop>1</autocrop>"),
         L"croprect=GetAutoCrop(img) img=Crop(img, croprect) if img == nil then print('##err_mempfx##:4002 "
         L"') end "
         L"croprect=GetAutoCrop(img) fmt=string.format('##l_crop##:%d ##t_crop##:%d ##r_crop##:%d "
         L"##b_crop##:%d', "
         L"croprect[1], croprect[2], croprect[3], croprect[4]) print(fmt) print('PreAutoCrop:OK') ",
         {L"GetAutoCrop", L"Crop", L"GetAutoCrop", L"PreAutoCrop"}},
        {"level 0",
         "<enhancements><backgroundremoval><enabled>1</enabled><amount>0</amount></backgroundremoval></"
         "enhancements>",
         L"level=GetBkgLevel(img) img=BackgroundRemoval(img, level) if img == nil then "
         L"print('##err_mempfx##:4002 ') "
         L"end ",
         {L"GetBkgLevel", L"BackgroundRemoval"}},
        {"level 7",
         "<enhancements><backgroundremoval><enabled>1</enabled><amount>7</amount></backgroundremoval></"
         "enhancements>",
         L"img=BackgroundRemoval(img, 7) if img == nil then print('##err_mempfx##:4002 ') end ",
         {L"BackgroundRemoval"}},
        {"landscape, straightened",
         adjust("<autorotation><enabled>1</enabled><type>landscape</type><ltor>1</ltor></autorotation>"
                "<autostraighten>1</autostraighten>"),
         L"arresult=AutoRotate({'IM',img},{'LR',1},{'OR',2}) img=arresult[1] if img == nil then "
         L"print('##err_mempfx##:4002 ') end arresult=Deskew({'IM',img},{'LR',1},{'OR',0}) img=arresult[1] "
         L"if img == "
         L"nil then print('##err_mempfx##:4002 ') end ",
         {L"AutoRotate", L"Deskew"}},
        {"watermark off", watermark("0", "0", text), L"", {}},
        {"empty text", watermark("1", "0", "<texts><selected></selected></texts>"), L"", {}},
        {"empty path", watermark("1", "1", "<imagefile></imagefile>"), L"", {}},
        {"type 2", watermark("1", "2", text), L"", {}},
        {"angle type 2, quote and backslash",
         watermark("1", "0", text + angle45),
         L"img=Watermark({'IM',img},{'SW','It\\'s a \\\\ "
         L"test'},{'SF','Sans'},{'NC',255},{'FS',1},{'AS',2},{'AV',45},"
         L"{'SZ',12},{'AL',0.500000}) if img == nil then print('##err_mempfx##:4002 ') end ",
         {L"Watermark"}},
        {"angle type 1",
         watermark("1", "0",
                   "<texts><selected>x</selected></texts><angle><type>1</type><amount>45</amount></angle>"),
         L"img=Watermark({'IM',img},{'SW','x'},{'SF','system'},{'NC',0},{'FS',0},{'AS',1},{'AV',0},{'SZ',0},"
         L"{'AL',0.000000}) if img == nil then print('##err_mempfx##:4002 ') end ",
         {L"Watermark"}},
        {"picture",
         watermark("1", "1", "<imagefile>C:\\marks\\it's.jpg</imagefile>"),
         L"waterimg=FromJPEG('C:/marks/it\\'s.jpg') img=Watermark({'IM',img},{'WI',waterimg},{'AL',0.3}) if "
         L"img == "
         L"nil then print('##err_mempfx##:4002 ') end ",
         {L"FromJPEG", L"Watermark"}},
        {"line break in the text",
         watermark("1", "0", "<texts><selected>two\nlines</selected></texts>"),
         L"img=Watermark({'IM',img},{'SW','two\\nlines'},{'SF','system'},{'NC',0},{'FS',0},{'AS',0},{'AV',0},"
         L"{'SZ',0},{'AL',0.000000}) if img == nil then print('##err_mempfx##:4002 ') end ",
         {L"Watermark"}},
    };
    for (const auto& r : rows) {
        auto session = sessionWith("", r.setup);
        CZeloEnhance enhance;
        session->SetEnhCommand(enhance);
        EXPECT_EQ(enhance.GetCommand(), r.command) << r.name;
        EXPECT_EQ(enhance.GetSteps(), r.steps) << r.name;
        EXPECT_EQ(enhance.GetProgress(), std::vector<int>(r.steps.size(), 4535)) << r.name;
        EXPECT_EQ(LoadError(enhance.GetCommand()), "") << r.name;
    }
}

TEST_F(PixopEnhanceTest, TheWatermarkOfTheFirstPageOnly)
{
    auto session = sessionWith("", watermark("1", "0",
                                             "<texts><selected>x</selected></texts>"
                                             "<firstpageonly>1</firstpageonly>"));
    session->RecordRawPageForTest();
    session->RecordRawPageForTest();
    std::wstring script;
    std::vector<std::wstring> steps;
    session->BuildPageScript(script, steps);
    EXPECT_NE(script.find(L"Watermark("), std::wstring::npos);
    session->BuildPageScript(script, steps);
    EXPECT_EQ(script.find(L"Watermark("), std::wstring::npos);
}

TEST_F(PixopEnhanceTest, PageScriptsByColourModeAndBlankTest)
{
    const std::wstring load0 = L"img=FromTIFF('/r/S2PCRaw(page_0000).tiff') if img == nil then "
                               L"print('##err_infile##:4004 ') end";
    const std::wstring drop = L"\n img=nil img1=nil arresult=nil collectgarbage('collect')";
    struct {
        const char* name;
        std::string basic, setup;
        std::wstring script;
        std::vector<std::wstring> steps;
    } rows[] = {
        {"colour alone",
         "<imagetype>COLOR_TRUE</imagetype>",
         "",
         load0 + L"  ToTIFF(img,'/p/S2PCEnh(page_0000).tiff')" + drop,
         {L"FromTIFF", L"ToTIFF"}},
        {"grey, straightened",
         "<imagetype>COLOR_GRAY</imagetype>",
         adjust("<autostraighten>1</autostraighten>"),
         load0 +
             L" img=ToRGB(img) if img == nil then print('##err_mempfx##:4002 ') end "
             L"arresult=Deskew({'IM',img},{'LR',0},{'OR',0}) img=arresult[1] if img == nil then "
             L"print('##err_mempfx##:4002 ') end  img=ToGray(img) if img == nil then "
             L"print('##err_mempfx##:4002 ') "
             L"end ToTIFF(img,'/p/S2PCEnh(page_0000).tiff')" +
             drop,
         {L"FromTIFF", L"ToRGB", L"Deskew", L"ToGray", L"ToTIFF"}},
        {"black and white",
         "<imagetype>COLOR_MONO</imagetype>",
         "",
         load0 +
             L" img=ToRGB(img) if img == nil then print('##err_mempfx##:4002 ') end  img=ToBW(img) if img == "
             L"nil "
             L"then print('##err_mempfx##:4002 ') end ToTIFF(img,'/p/S2PCEnh(page_0000).tiff','CCITTFAX4')" +
             drop,
         {L"FromTIFF", L"ToRGB", L"ToBW", L"ToTIFF"}},
        {"blank test alone",
         "<imagetype>COLOR_TRUE</imagetype><scansize><type>SIZE_A4</type></scansize>",
         adjust("<blankpagedetection><enabled>1</enabled></blankpagedetection>"),
         load0 +
             L" img1=ToGray(Resize(img, 1200, 1650, 'bad')) if img1 == nil then print('##err_mempfx##:4002 "
             L"') end "
             L"if IsBlankPage(img1) then print('##blank##')  print('FromTIFF:OK') print('ToGray:OK') "
             L"print('IsBlankPage:OK') else img1=nil collectgarbage('collect')  end "
             L"ToTIFF(img,'/p/S2PCEnh(page_0000).tiff')" +
             drop,
         {L"FromTIFF", L"ToGray", L"IsBlankPage", L"ToTIFF"}},
    };
    for (const auto& r : rows) {
        auto session = sessionWith(r.basic, r.setup);
        wchar_t colour[260];
        session->GetColorMode(colour);
        session->GetScanSize();
        session->RecordRawPageForTest();
        std::wstring script;
        std::vector<std::wstring> steps;
        session->BuildPageScript(script, steps);
        EXPECT_EQ(script, r.script) << r.name;
        EXPECT_EQ(steps, r.steps) << r.name;
        EXPECT_EQ(LoadError(script), "") << r.name;
    }
    // The third page's files.
    auto session = sessionWith("", "");
    for (int i = 0; i < 3; ++i)
        session->RecordRawPageForTest();
    std::wstring script;
    std::vector<std::wstring> steps;
    for (int i = 0; i < 3; ++i)
        session->BuildPageScript(script, steps);
    EXPECT_NE(script.find(L"FromTIFF('/r/S2PCRaw(page_0002).tiff')"), std::wstring::npos);
    EXPECT_NE(script.find(L"ToTIFF(img,'/p/S2PCEnh(page_0002).tiff')"), std::wstring::npos);
    // The watermark off with a picture set needs no enhancement.
    EXPECT_EQ(sessionWith("", watermark("0", "1", "<imagefile>/m.jpg</imagefile>"))->IsNeedEnhancement(), 0);
    EXPECT_EQ(sessionWith("", watermark("1", "1", "<imagefile>/m.jpg</imagefile>"))->IsNeedEnhancement(), 1);
}

TEST_F(PixopEnhanceTest, TheBlankTestScalesToThePageAt150PixelsPerInch)
{
    for (auto [size, test] :
         {std::pair<const char*, const wchar_t*>{"SIZE_A4", L"Resize(img, 1200, 1650, 'bad')"},
          {"SIZE_LETTER", L"Resize(img, 1200, 1650, 'bad')"},
          {"SIZE_LEGAL", L"Resize(img, 1200, 2100, 'bad')"},
          {"SIZE_A3", L"Resize(img, 1650, 2400, 'bad')"}}) {
        auto session = sessionWith(std::string("<scansize><type>") + size + "</type></scansize>", "");
        session->GetScanSize();
        CZeloEnhance enhance;
        std::wstring wrapper = session->GetCommand_BlankPage(enhance);
        EXPECT_NE(wrapper.find(test), std::wstring::npos) << size;
        EXPECT_EQ(enhance.GetSteps(), (std::vector<std::wstring>{L"ToGray", L"IsBlankPage"}));
    }
}
