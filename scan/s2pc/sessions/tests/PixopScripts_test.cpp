// The script session's scripts as the engine gets them (each one compiles in Lua 5.4), the
// profile value tables of both sessions, the page placement and the output readers.
#include "LuaCheck.h"
#include "PixopScripts.h"
#include "ProfileValues.h"
#include "qvrtest/required.h"
#include "qvrtest/userlocale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pixop;
using pixop_test::LoadError;
using pixop_test::QuotedValue;

namespace {

// The rectangle "left, top, right, bottom" the scan-option script sends for a placement.
std::wstring rectangleOf(float w, float h, float l, float t)
{
    std::wstring s = SetScanOptionScript(L"TWPT_RGB", L"300", l, t, w, h).text;
    std::size_t from = s.find(L"SetRectangle({") + 14;
    return s.substr(from, s.find(L"})", from) - from);
}

} // namespace

TEST(PixopScripts, SourceControlScriptsAreTheirTextsAndCompile)
{
    const std::wstring tail = L"%d-%s', list[i][1], list[i][2]) print(fmt) end print('GetScanners:OK')";
    const std::wstring head = L"dsm=OpenDSM() dsm:SetAppKey('";
    const std::wstring mid =
        L"') list=dsm:GetSources() for i=1,1000,1 do if list[i] == nil then print('nil') "
        L"break end fmt=string.format('##S2PC##Scan:";
    // The key as sent, and as SetAppKey gets it when the script runs.
    struct {
        std::wstring key, sent;
        std::string value;
    } keys[] = {{L"Software\\TavS2PC2\\0042", L"Software\\\\TavS2PC2\\\\0042", "Software\\TavS2PC2\\0042"},
                {L"Software\\\\TavS2PC2\\\\0042", L"Software\\\\TavS2PC2\\\\0042", "Software\\TavS2PC2\\0042"},
                {L"NoBackslash", L"NoBackslash", "NoBackslash"},
                {L"Key\\", L"Key\\\\", "Key\\"},
                {L"Software\\O'Brien\\0042", L"Software\\\\O\\'Brien\\\\0042", "Software\\O'Brien\\0042"},
                {L"A\\\\B\\C'", L"A\\\\B\\\\C\\'", "A\\B\\C'"},
                {L"x') os.exit() --", L"x\\') os.exit() --", "x') os.exit() --"}};
    const std::string stub = "print=function() end OpenDSM=function() return {SetAppKey=function(_, k) x=k end, "
                             "GetSources=function() return {} end} end ";
    for (const auto& k : keys) {
        Script s = OpenDSMScript(k.key);
        EXPECT_EQ(s.text, head + k.sent + mid + tail) << plat::toUtf8(k.key);
        EXPECT_EQ(LoadError(s.text), "") << plat::toUtf8(k.key);
        EXPECT_EQ(QuotedValue(stub + plat::toUtf8(s.text)), k.value) << plat::toUtf8(k.key);
        EXPECT_EQ(s.completions,
                  (std::vector<std::wstring>{L"OpenDSM", L"SetAppKey", L"GetSources", L"GetScanners"}));
    }
    EXPECT_EQ(OpenSourceScript(3).text, L"src=dsm:OpenSource(3)\n");
    EXPECT_EQ(OpenSourceScript(3).resId, 4529);
    EXPECT_EQ(CloseSourceScript(true).text, L"dsm:StartFromScanner(false,0) dsm:CloseSource()\n");
    EXPECT_EQ(CloseSourceScript(false).text, L"dsm:CloseSource()\n");
    for (const Script& s :
         {OpenSourceScript(1), GetLastSourceScript(), CloseSourceScript(true), CloseSourceScript(false),
          CloseDSMScript(), MaxAutoSizeScript(), GetMaxRectScript(), IsPaperInADFScript()})
        EXPECT_EQ(LoadError(s.text), "") << plat::toUtf8(s.text);
}

TEST(PixopScripts, PageRequestsByModeWithQuotedRawFolder)
{
    const std::wstring dir = L"/tmp/it's\\x/";
    const std::wstring path = L"/tmp/it\\'s\\\\x/S2PCRaw(page_0007).tiff";
    struct {
        int mode;
        std::wstring text;
        std::vector<std::wstring> names;
    } rows[] = {
        {-4,
         L"img=dsm:GetImage() if img == nil then dsm:CloseTransfer() print('##err_mempfx##:4001 ') else "
         L"ToTIFF(img,'" +
             path + L"')\n end\n",
         {L"GetImage", L"ToTIFF"}},
        {-3,
         L"img=dsm:GetImage() dsm:CloseTransfer() if img == nil then print('##err_mempfx##:4001 ') else "
         L"ToTIFF(img,'" +
             path + L"')\n end\n",
         {L"GetImage", L"CloseTransfer", L"ToTIFF"}},
        {-2, L"img=dsm:Acquire() if img == nil then print('##err_mempfx##:4001 ') end\n", {L"Acquire"}},
        {-1,
         L"if dsm:InitTransfer(-1) then img=dsm:GetImage() if img == nil then dsm:CloseTransfer() "
         L"print('##err_mempfx##:4001 ') else ToTIFF(img,'" +
             path + L"')\n end end\n",
         {L"InitTransfer", L"GetImage", L"ToTIFF"}},
        {0,
         L"if dsm:InitTransfer(0) then img=dsm:GetImage() if img == nil then dsm:CloseTransfer() "
         L"print('##err_mempfx##:4001 ') else ToTIFF(img,'" +
             path + L"')\n end end\n",
         {L"InitTransfer", L"GetImage", L"ToTIFF"}},
    };
    for (const auto& r : rows) {
        Script s = DoScanScript(r.mode, dir, 7);
        EXPECT_EQ(s.text, r.text) << r.mode;
        EXPECT_EQ(s.completions, r.names) << r.mode;
        EXPECT_EQ(s.resId, 4534);
        EXPECT_EQ(LoadError(s.text), "") << r.mode;
    }
    EXPECT_NE(DoScanScript(-4, L"/r/", 10000).text.find(L"S2PCRaw(page_10000).tiff"), std::wstring::npos);
    EXPECT_EQ(ToSlashDir(L"\\\\host\\share\\dir\\"), L"\\\\host/share/dir/");
    EXPECT_EQ(ToSlashDir(L"C:\\Temp\\x\\"), L"C:/Temp/x/");
    EXPECT_EQ(ToSlashDir(L"/plain/path"), L"/plain/path");
}

// Under a user's locale with a decimal comma the engine still reads its numbers with a point: the
// scan area it is given, the one it prints, and the job's size left in the device record.
TEST(PixopScripts, NumbersForTheEngineKeepTheirPointUnderADecimalComma)
{
    for (const char* name : {"de_DE.UTF-8", "tr_TR.UTF-8"}) {
        qvrtest::UserLocale user(name);
        if (!user.set())
            QVRTEST_SKIP_UNLESS_CI(std::string("the locale ") + name +
                                   " is not installed (scripts/install-deps)");
        EXPECT_EQ(rectangleOf(8.27f, 11.69f, 0.115f, 0.0f), L"0.115000,0.000000,8.385000,11.690000") << name;
        float a = 0, b = 0;
        ASSERT_TRUE(ReadMaxArea(L"8.500000-14.000000\nGetMaxRect:OK\n", a, b)) << name;
        EXPECT_FLOAT_EQ(a, 8.5f);
        EXPECT_FLOAT_EQ(b, 14.0f);
        EXPECT_EQ(Format(L"%.4f", 8.2677), L"8.2677") << name;
    }
}

TEST(PixopScripts, ScanOptionScriptAndLoadAndSaveCommands)
{
    Script s = SetScanOptionScript(L"TWPT_GRAY", L"150", 0.115f, 0.0f, 8.27f, 11.69f);
    EXPECT_EQ(s.text,
              L"if psrc == 'Auto' then if dsm:IsPaperInADF() then psrc='ADF' else psrc = 'Flat' end end "
              L"dsm:SetColorMode('TWPT_GRAY') dsm:SetResolution('150') dsm:SetPaperSource(psrc) "
              L"dsm:SetUnit('TWUN_INCHES') dsm:SetRectangle({0.115000,0.000000,8.385000,11.690000}) if "
              L"dsm:CanStartFromScanner() then print('##started_from_scan##') if psrc == 'Flat' then "
              L"dsm:StartFromScanner(true,300) dsm:SetAutoStartingForFirstPage(true) else "
              L"dsm:StartFromScanner(false,0) end else print('StartFromScanner:FAIL') end\n");
    EXPECT_EQ(s.completions.size(), 8u);
    EXPECT_EQ(LoadError(s.text), "");
    EXPECT_EQ(LoadError(PaperSourceLine(std::string("DUPLEX_LONGEDGE"))), "");

    std::vector<std::wstring> steps;
    std::wstring load = LoadingSRCImageCommand(L"/r/S2PCRaw(page_0000).tiff", zeloRGBImage, steps);
    EXPECT_EQ(
        load,
        L"img=FromTIFF('/r/S2PCRaw(page_0000).tiff') if img == nil then print('##err_infile##:4004 ') end");
    EXPECT_TRUE(steps.empty());
    load = LoadingSRCImageCommand(L"/r/a.tiff", zeloGrayImage, steps);
    EXPECT_EQ(steps, std::vector<std::wstring>{L"ToRGB"});
    EXPECT_NE(load.find(L" img=ToRGB(img) if img == nil then print('##err_mempfx##:4002 ') end"),
              std::wstring::npos);
    struct {
        int mode;
        const wchar_t* completion;
        const wchar_t* part;
    } saves[] = {{zeloRGBImage, L"ToTIFF", L"ToTIFF(img,'/p/e.tiff')\n img=nil"},
                 {zeloGrayImage, L"ToGray", L"img=ToGray(img)"},
                 {zelo256Image, L"ToIndexed", L"img=ToIndexed(img)"},
                 {zeloBWImage, L"ToBW", L"ToTIFF(img,'/p/e.tiff','CCITTFAX4')"}};
    for (const auto& r : saves) {
        std::wstring command, completion;
        SaveEnhFileCommand(L"/p/e.tiff", r.mode, command, completion);
        EXPECT_EQ(completion, r.completion);
        EXPECT_NE(command.find(r.part), std::wstring::npos) << plat::toUtf8(command);
        EXPECT_EQ(LoadError(load + L"  " + command), "");
    }
}

TEST(PixopScripts, QuotedTextsStayOneStringAndReadBack)
{
    for (const std::string text : {"plain", "it's", "back\\slash\\", "\\'", "line\nbreak\r\n", "tab\tnul", "",
                                   "'; os.exit() --", "\xc3\xa9t\xc3\xa9"}) {
        std::wstring quoted = QuoteScriptText(plat::fromUtf8(text));
        EXPECT_EQ(quoted.find(L'\n'), std::wstring::npos);
        EXPECT_EQ(QuotedValue("x='" + plat::toUtf8(quoted) + "'"), text) << text;
    }
}

TEST(PixopScripts, ProfileValuesOfBothSessions)
{
    using W = std::optional<std::string>;
    const W none;
    struct {
        W duplex;
        const wchar_t* line;
        const wchar_t* word;
    } duplex[] = {{W("DUPLEX_SHORTEDGE"), L"psrc='Duplex (ShortEdge)'", L"Duplex (ShortEdge)"},
                  {W("DUPLEX_LONGEDGE"), L"psrc='Duplex (LongEdge)'", L"Duplex (LongEdge)"},
                  {W("DUPLEX_OFF"), L"psrc='Auto'", L"Auto"},
                  {W(""), L"psrc='Auto'", L"Auto"},
                  {W("duplex_longedge"), L"psrc='Auto'", L"Auto"},
                  {none, L"psrc='Auto'", L"Auto"}};
    for (const auto& r : duplex) {
        EXPECT_EQ(PaperSourceLine(r.duplex), r.line);
        EXPECT_EQ(PaperSourceWord(r.duplex), r.word);
    }
    struct {
        W type;
        const wchar_t* pixel;
        int mode;
        const wchar_t* engine;
        bool valid;
    } colours[] = {{W("COLOR_TRUE"), L"TWPT_RGB", zeloRGBImage, L"TWPT_RGB", true},
                   {W("COLOR_256"), L"TWPT_PALETTE", zelo256Image, L"TWPT_RGB", true},
                   {W("COLOR_GRAY"), L"TWPT_GRAY", zeloGrayImage, L"TWPT_GRAY", true},
                   {W("COLOR_MONO"), L"TWPT_BW", zeloBWImage, L"TWPT_BW", true},
                   {W("color_gray"), L"TWPT_RGB", zeloRGBImage, L"TWPT_RGB", false},
                   {none, L"TWPT_RGB", zeloRGBImage, L"TWPT_RGB", true}};
    for (const auto& r : colours) {
        int mode = -1;
        bool valid = !r.valid;
        EXPECT_EQ(PixelTypeOf(r.type, mode), r.pixel);
        EXPECT_EQ(mode, r.mode);
        EXPECT_EQ(EngineColorType(r.type, valid), r.engine);
        EXPECT_EQ(valid, r.valid);
    }
    for (auto [word, dpi] : {std::pair<W, const wchar_t*>{W("DPI_75"), L"75"},
                             {W("DPI_150"), L"150"},
                             {W("DPI_200"), L"200"},
                             {W("DPI_600"), L"600"},
                             {W("DPI_1200"), L"300"},
                             {W(""), L"300"},
                             {none, L"300"}})
        EXPECT_EQ(ResolutionOf(word), dpi);
    struct {
        W size;
        float width, height;
    } sizes[] = {{W("SIZE_A4"), 8.27f, 11.69f},
                 {W("SIZE_A4_R"), 11.69f, 8.27f},
                 {W("SIZE_STATEMENT"), 5.5f, 8.5f},
                 {W("SIZE_STATEMENT_R"), 8.5f, 5.5f},
                 {W("SIZE_A4_PLUS_R"), 12.99f, 8.27f},
                 {W("SIZE_A3"), 11.7f, 16.5f},
                 {W("SIZE_LEGAL"), 8.5f, 14.0f},
                 {W("size_a3"), 8.27f, 11.69f},
                 {W(""), 8.27f, 11.69f},
                 {none, 8.27f, 11.69f}};
    for (const auto& r : sizes) {
        PaperSize p = PaperSizeOf(r.size);
        EXPECT_EQ(p.width, r.width) << r.size.value_or("(none)");
        EXPECT_EQ(p.height, r.height) << r.size.value_or("(none)");
    }
}

// A profile's own size in its unit, read in C conventions; a size that does not read is none, and
// the scan size word's table answers.
TEST(PixopScripts, ACustomSizeInItsUnit)
{
    using W = std::optional<std::string>;
    const W none;
    struct {
        W width, height, unit;
        float inchesWide, inchesHigh; // 0: no size
    } rows[] = {{W("100"), W("150"), W("mm"), 3.937f, 5.906f},
                {W("105.5"), W("148"), none, 4.154f, 5.827f},
                {W("21"), W("29.7"), W("cm"), 8.268f, 11.693f},
                {W("4"), W("6"), W("inch"), 4.0f, 6.0f},
                {W("105,5"), W("148"), W("mm"), 0, 0},
                {none, W("148"), W("mm"), 0, 0},
                {W("2100"), W("2970"), none, 0, 0},
                {W("100"), W("150"), W("furlong"), 0, 0},
                {W("-100"), W("150"), W("mm"), 0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.width.value_or("(none)") + " x " + r.height.value_or("(none)") + " " +
                     r.unit.value_or(""));
        const std::optional<PaperSize> size = CustomPaperSize(r.width, r.height, r.unit);
        ASSERT_EQ(size.has_value(), r.inchesWide > 0);
        if (size) {
            EXPECT_NEAR(size->width, r.inchesWide, 0.001);
            EXPECT_NEAR(size->height, r.inchesHigh, 0.001);
        }
        const PaperSize scanned = ScanSizeOf(W("SIZE_CUSTOM"), size);
        EXPECT_NEAR(scanned.width, size ? r.inchesWide : 8.27f, 0.001);
    }
    EXPECT_EQ(ScanSizeOf(W("SIZE_A5"), PaperSize{6, 4}).width, 5.83f)
        << "only SIZE_CUSTOM takes the profile's own";
}

TEST(PixopScripts, PagePlacementInTheLargestArea)
{
    struct {
        const wchar_t* answer;
        float width, height;
        bool feeder;
        const wchar_t* rectangle;
    } rows[] = {
        {L"8.500000-14.000000\nGetMaxRect:OK\n", 8.27f, 11.69f, true,
         L"0.115000,0.000000,8.385000,11.690000"},
        {L"8.500000-14.000000\nGetMaxRect:OK\n", 8.27f, 11.69f, false,
         L"0.000000,0.000000,8.270000,11.690000"},
        {L"11.690000-8.500000\n", 8.27f, 11.69f, true, L"3.420000,-1.595000,11.690000,10.095000"},
        {L"8.500000-14.000000\n", 0.0f, 0.0f, true, L"0.000000,0.000000,8.500000,14.000000"},
        {L"0.000000-14.000000\n", 8.27f, 11.69f, true, L"0.000000,0.000000,8.270000,11.690000"},
        {L"-1.0-14.0\n", 8.27f, 11.69f, true, L"0.000000,0.000000,8.270000,11.690000"},
        {L"8.5 14.0\n", 8.27f, 11.69f, true, L"0.000000,0.000000,8.270000,11.690000"},
        {L"", 8.27f, 11.69f, true, L"0.000000,0.000000,8.270000,11.690000"},
        {L"222222222222222222222222222222.0-14.0\n", 8.27f, 11.69f, true,
         L"0.000000,0.000000,8.270000,11.690000"},
    };
    for (const auto& r : rows) {
        float a = 0, b = 0, w = r.width, h = r.height, left = 9, top = 9;
        bool valid = ReadMaxArea(r.answer, a, b) && a > 0 && b > 0;
        PlacePage(valid, a, b, w, h, left, top, r.feeder);
        EXPECT_EQ(rectangleOf(w, h, left, top), r.rectangle) << plat::toUtf8(r.answer);
    }
}

TEST(PixopScripts, OutputReaders)
{
    bool found = false;
    EXPECT_EQ(LastScannerId(L"##S2PC##Scan:3-A\n##S2PC##Scan:7-B\nnil\nGetScanners:OK\n", found), 7u);
    EXPECT_TRUE(found);
    EXPECT_EQ(LastScannerId(L"nil\nGetScanners:OK\n", found), 0u);
    EXPECT_FALSE(found);
    EXPECT_EQ(LastScannerId(L"##S2PC##Scan:4-no line end", found), 0u);
    EXPECT_FALSE(found);
    EXPECT_TRUE(MarkerValueHolds(L"IsPaperInADF:OK\n##S2PC##Scan:yes\n", L"yes", found));
    EXPECT_FALSE(MarkerValueHolds(L"##S2PC##Scan:no\n", L"yes", found));
    EXPECT_FALSE(MarkerValueHolds(L"yes\n", L"yes", found));
    EXPECT_FALSE(found);
    struct {
        const wchar_t* error;
        const wchar_t* key;
    } errors[] = {{L"", L""},
                  {L"Error: ##err_vf_document_jam## GetImage", L""},
                  {L"##err_vf_timeout## ##err_vf_busy##", L""},
                  {L"##err_vf_no_permission##", L"PERMISSIONERR"},
                  {L"##err_vf_timeout##", L"TIMEOUTERR"},
                  {L"##err_vf_exceeded_account_quota##", L"QUOTAERR"},
                  {L"##err_vf_security_error##", L"SECURITYERR"},
                  {L"Error: ##err_write_file## GetImageFile: the disk is full", L"WORKDISKFULLERR"},
                  {L"Error: ##err_open_file## GetImageFile: cannot write /t/p.tiff", L"WORKWRITEERR"},
                  {L"Error: GetImage: Error during device I/O", L"UNKNOWNERR"}};
    for (const auto& r : errors)
        EXPECT_EQ(ErrorMessageKey(r.error), r.key) << plat::toUtf8(r.error);
    // /proc reports no block at all: that says nothing of room.
    EXPECT_FALSE(FolderIsFull(L"/proc/", 1));
}
