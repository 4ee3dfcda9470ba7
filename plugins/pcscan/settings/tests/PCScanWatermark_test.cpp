// The watermark dialog's logic over the profile manager of the full device, with a font set of
// the test's own: the option lists, text additions and deletions, the temporary state, save and
// cancel.
#include "PCScanWatermarkLogic.h"
#include "pcscan_fixture.h"

#include "common/FileUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace pcscantest;
namespace fs = std::filesystem;

namespace {

// Fontconfig on a folder of the given DejaVu and OpenSymbol files only.
void useFonts(const std::vector<std::string>& files)
{
    const fs::path home = plat::toUtf8(FileUtil::GetAllUsersFolder());
    const fs::path fonts = home / "fonts";
    fs::create_directories(fonts);
    for (const std::string& f : files)
        fs::copy_file(f, fonts / fs::path(f).filename(), fs::copy_options::overwrite_existing);
    const fs::path conf = home / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig><dir>" << fonts.string() << "</dir><cachedir>"
                        << (home / "fontcache").string() << "</cachedir></fontconfig>";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The dialog's logic on the selected profile of a fresh manager.
struct Watermark : ::testing::Test {
    TestUIManager ui;
    PCScanWatermarkLogic logic;
    ScanProfileMgr* mgr = nullptr;
    ScanProfile* profile = nullptr;

    void SetUp() override
    {
        useFonts({kDejaVu + "DejaVuSans.ttf", kDejaVu + "DejaVuSansMono.ttf",
                  kDejaVu + "DejaVuSerif-Bold.ttf", "/usr/share/fonts/truetype/libreoffice/opens___.ttf"});
        logic.initLogicClass(&ui);
        mgr = freshManager(ui, "CAP.XML");
        mgr->SetConfigFile(L"192.168.0.5", L"");
        mgr->Load();
        std::wstring name = L"My Documents";
        mgr->GetFirstUserProfileName(name);
        mgr->selectedProfileName_ = name;
        std::wstring display;
        profile = mgr->FindProfile(name, display);
        ASSERT_NE(profile, nullptr);
        profile->watermark.texts = {L"CONFIDENTIAL", L"R&#160;D"};
        ASSERT_EQ(open(), 1);
    }
    void TearDown() override
    {
        logic.unInitLogicClass();
        ::unsetenv("FONTCONFIG_FILE");
    }
    int open()
    {
        std::vector<wchar_t> page(PluginFrame::kPagePathChars, 0);
        return logic.initialize(L"pcscanwatermark", page.data());
    }
    std::wstring event(const wchar_t* control, const wchar_t* name, const std::wstring& data = L"")
    {
        std::vector<wchar_t> answer(PluginFrame::kAnswerChars, 0);
        logic.OnEvent(control, name, data.c_str(), answer.data());
        return answer.data();
    }
    std::list<std::wstring> texts() const { return profile->watermark.texts; }
};

} // namespace

TEST_F(Watermark, OptionListsAndThePage)
{
    EXPECT_EQ(mgr->GetFontListXml(), L"<fonts><font>DejaVu Sans</font></fonts>")
        << "no fixed-pitch, symbol or bold-only family";
    EXPECT_EQ(
        ScanProfileMgr::GetFontSizeListXml(),
        L"<sizes><size>8</size><size>9</size><size>10</size><size>11</size><size>12</size><size>14</size>"
        L"<size>16</size><size>18</size><size>20</size><size>22</size><size>24</size><size>26</size>"
        L"<size>28</size><size>36</size><size>48</size><size>72</size></sizes>");
    const std::wstring shades = ScanProfileMgr::GetShadeListXml();
    EXPECT_EQ(shades.rfind(L"<shades><shade>0</shade><shade>10</shade>", 0), 0u);
    EXPECT_NE(shades.find(L"<shade>100</shade></shades>"), std::wstring::npos);
    ui.localize.prefix = L"de:";
    EXPECT_EQ(mgr->GetFontStyleListXml().rfind(L"<styles><style id=\"0\">de:Normal</style>", 0), 0u);
    EXPECT_NE(mgr->GetAngleListXml().find(L"<angle id=\"1\">de:Vertical</angle>"), std::wstring::npos);
    ui.config.overrides[L"pcscandata/styles"] = L"<styles><style>unclosed";
    EXPECT_EQ(mgr->GetFontStyleListXml(), L"<styles><style>unclosed") << "kept as it is";
    ui.config.overrides[L"pcscandata/angles"] = L"";
    EXPECT_EQ(mgr->GetAngleListXml(), L"");

    const std::string page = readFile(plat::toUtf8(logic.PagePath()));
    EXPECT_EQ(
        page.rfind(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet href=\"pcscanwatermark.xslt\" "
            "type=\"text/xsl\"?>\n<watermarkinfo><fonts>",
            0),
        0u)
        << page.substr(0, 300);
    EXPECT_NE(page.find("<savebuttondisabled STATUS=\"true\">true</savebuttondisabled><watermark "),
              std::string::npos)
        << page.substr(page.find("<savebutton"), 200);
    EXPECT_EQ(event(L"PCScanWatermark.Unknown", L"x"), L"");
}

TEST_F(Watermark, EditsSaveAndCancel)
{
    struct Step {
        const wchar_t* event;
        std::wstring data;
        const wchar_t* answer;
        std::list<std::wstring> texts;
    } steps[] = {
        {L"textadd", L"CONFIDENTIAL", L"false", {L"CONFIDENTIAL", L"R&#160;D"}},
        {L"textadd", L"DRAFT", L"true", {L"CONFIDENTIAL", L"R&#160;D", L"DRAFT"}},
        {L"textadd", L"R&#160;D", L"false", {L"CONFIDENTIAL", L"R&#160;D", L"DRAFT"}},
        {L"textdelete", L"R\u00A0D", L"true", {L"CONFIDENTIAL", L"DRAFT"}},
        {L"textdelete", L"NOT THERE", L"false", {L"CONFIDENTIAL", L"DRAFT"}},
        {L"textdelete", L"CONFIDENTIAL", L"true", {L"DRAFT"}},
        {L"textdelete", L"DRAFT", L"true", {L""}},
        {L"textadd", L"FIRST", L"true", {L"FIRST"}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(event((std::wstring(L"pcscanwatermark.") + s.event).c_str(), L"onclick", s.data), s.answer)
            << plat::toUtf8(s.event) << " " << plat::toUtf8(s.data);
        EXPECT_EQ(texts(), s.texts) << plat::toUtf8(s.event) << " " << plat::toUtf8(s.data);
    }
    EXPECT_NE(logic.PageData().find(L"<savebuttondisabled STATUS = \"false\">false</savebuttondisabled>"),
              std::wstring::npos);
    ASSERT_TRUE(logic.GetUIXml());
    EXPECT_NE(logic.PageData().find(L"<savebuttondisabled STATUS = \"true\">true</savebuttondisabled>"),
              std::wstring::npos);
    // Cancel puts back the texts of the first build.
    EXPECT_EQ(event(L"pcscanwatermark.cancel", L"onclick"), L"true");
    EXPECT_EQ(texts(), (std::list<std::wstring>{L"CONFIDENTIAL", L"R&#160;D"}));

    // The temporary state shows in the next build instead of the profile's.
    const std::wstring temp =
        L"<watermarkinfo><watermark><type>image</type><info><texts><selected>T</selected>"
        L"<text>T</text></texts><imagefile>/tmp/logo.png</imagefile></info></watermark>"
        L"</watermarkinfo>";
    EXPECT_EQ(event(L"pcscanwatermark.save", L"temp", temp), L"true");
    EXPECT_EQ(event(L"pcscanwatermark.textadd", L"onclick", L"LATER"), L"true");
    EXPECT_NE(logic.PageData().find(L"<watermark><type>image</type>"), std::wstring::npos);
    EXPECT_NE(logic.PageData().find(L"/tmp/logo.png"), std::wstring::npos);

    // Saved: the profile takes the page's watermark; a later cancel restores nothing.
    EXPECT_EQ(event(L"pcscanwatermark.save", L"onclick", L"<watermarkinfo/>"), L"false");
    EXPECT_EQ(event(L"pcscanwatermark.save", L"onclick", temp), L"true");
    EXPECT_EQ(profile->watermark.type, L"image");
    EXPECT_EQ(event(L"pcscanwatermark.cancel", L"onclick"), L"true");
    EXPECT_EQ(profile->watermark.type, L"image");
    EXPECT_EQ(texts(), (std::list<std::wstring>{L"T"}));
}

TEST_F(Watermark, CancelNeverCarriesOneProfilesWatermarkToAnother)
{
    ASSERT_EQ(event(L"pcscanwatermark.textadd", L"onclick", L"EXTRA"), L"true");
    // Opened again for another profile and cancelled there.
    std::wstring message;
    const std::wstring first = mgr->selectedProfileName_;
    ASSERT_TRUE(mgr->AddProfile(L"Second", message));
    mgr->selectedProfileName_ = first;
    ScanProfile* other = nullptr;
    for (auto& p : mgr->profiles_)
        if (p.get() != profile && p->name != L"Default")
            other = p.get();
    ASSERT_NE(other, nullptr);
    other->watermark.texts = {L"OTHER"};
    mgr->selectedProfileName_ = other->name;
    ASSERT_EQ(open(), 1);
    EXPECT_EQ(event(L"pcscanwatermark.textadd", L"onclick", L"MORE"), L"true");
    EXPECT_EQ(event(L"pcscanwatermark.cancel", L"onclick"), L"true");
    EXPECT_EQ(other->watermark.texts, (std::list<std::wstring>{L"OTHER"}));
    EXPECT_EQ(texts(), (std::list<std::wstring>{L"CONFIDENTIAL", L"R&#160;D", L"EXTRA"}));
}
