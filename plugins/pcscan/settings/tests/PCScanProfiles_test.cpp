// The profile handlers over a fake main application that answers the dialogs and records the
// message boxes: add, rename, delete, save, order, defaults, the format-option document and the
// input language.
#include "PCScanInputLanguage.h"
#include "PCScanSettingsLogic.h"
#include "pcscan_fixture.h"

#include "common/XmlText.h"
#include "pcscan/SaveButtonFlag.h"

#include <plat/textinput.h>

#include "common/FileUtil.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace pcscantest;
using namespace std::chrono_literals;

namespace {

// The main application: a selected device, the input dialog's answer, the boxes shown.
class ProfileUIManager : public TestUIManager {
public:
    std::wstring inputAnswer;
    std::vector<std::wstring> dialogs; // "id/data"
    std::vector<std::wstring> boxes;   // "style/text"
    int boxAnswer = 6;

    int showModalDlg(const wchar_t* id, const wchar_t* data, wchar_t* result) override
    {
        dialogs.push_back(std::wstring(id) + L"/" + data);
        std::wcscpy(result, inputAnswer.substr(0, 1023).c_str());
        return 1;
    }
    int ShowMessageBox(const std::wstring& text, unsigned style, void*) override
    {
        boxes.push_back(std::to_wstring(style) + L"/" + text);
        return boxAnswer;
    }
    int ShowMessageBoxLocalised(const wchar_t* text, unsigned style, void*) override
    {
        boxes.push_back(std::to_wstring(style) + L"/" + text);
        return 1;
    }
    int ShowMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tags, const wchar_t* values,
                                        unsigned style, void*) override
    {
        boxes.push_back(std::to_wstring(style) + L"/" + text + L"|" + tags + L"|" + values);
        return 1;
    }
};

// The logic over the fake with the full device's page built.
struct Profiles : ::testing::Test {
    ProfileUIManager ui;
    PCScanSettingsLogic logic{5s};

    void SetUp() override
    {
        ui.capsPath = capFixture("CAP.XML");
        ui.selected.ipaddress = L"192.168.0.5";
        ui.selected.printername = L"QVR M5521cdn";
        logic.initLogicClass(&ui);
        std::vector<wchar_t> page(PluginFrame::kPagePathChars, 0);
        ASSERT_EQ(logic.initialize(L"pcscansettings", page.data()), 1);
    }
    void TearDown() override
    {
        logic.unInitLogicClass();
        plat::setInputLanguageProbe({});
    }
    std::wstring event(const wchar_t* control, const wchar_t* name, const std::wstring& data = L"")
    {
        std::vector<wchar_t> answer(PluginFrame::kAnswerChars, 0);
        logic.OnEvent(control, name, data.c_str(), answer.data());
        return answer.data();
    }
    ScanProfileMgr* mgr() { return ScanProfileMgr::Instance(); }
    std::wstring rename(const std::wstring& to)
    {
        return event(L"pcscansettings.rename", L"onclick",
                     L"<profile currentname=\"My Documents\" newname=\"" + XmlText::EscapeAttribute(to) +
                         L"\"/>");
    }
    std::wstring lastBox() { return ui.boxes.empty() ? L"" : ui.boxes.back(); }
};

} // namespace

TEST_F(Profiles, AddUpToTheLimit)
{
    const std::size_t before = mgr()->profiles_.size();
    mgr()->caps_.maxProfileNo_ = static_cast<int>(before);
    ui.inputAnswer = L"<result><value1>Receipts</value1></result>";
    EXPECT_EQ(event(L"pcscansettings.add", L"onclick"), L"TRUE") << "N profiles in all: offered";
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0], L"CMN_INPUT_DLG/<dlgdata><mode>1</mode><title>Add Profile</title><static1>Name "
                             L":</static1><dlgId>ScanProfile</dlgId><maxlength1>" +
                                 std::to_wstring(mgr()->caps_.maxProfileNameLength_) +
                                 L"</maxlength1></dlgdata>");
    EXPECT_EQ(mgr()->profiles_.size(), before + 1);
    EXPECT_FALSE(SaveButtonFlag::IsSet());
    // N + 1: the limit's message instead of the dialog.
    EXPECT_EQ(event(L"pcscansettings.add", L"onclick"), L"FALSE");
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(lastBox(), L"48/Number of user profiles that can be added cannot exceed " +
                             std::to_wstring(before) + L" !         ");
    // A name that is there already; no name at all.
    mgr()->caps_.maxProfileNo_ = 50;
    EXPECT_EQ(event(L"pcscansettings.add", L"onclick"), L"FALSE");
    EXPECT_EQ(lastBox(), L"48/The profile name already exist !         ");
    ui.inputAnswer = L"";
    const std::size_t boxes = ui.boxes.size();
    EXPECT_EQ(event(L"pcscansettings.add", L"onclick"), L"FALSE");
    EXPECT_EQ(ui.boxes.size(), boxes);
}

TEST_F(Profiles, RenameChecksTheName)
{
    struct Case {
        std::wstring name;
        const wchar_t* answer;
        std::wstring box;
    } cases[] = {
        {std::wstring(11, L'\u3042'), L"FALSE",
         L"48/Profile name can't be more than ^[NUMBER]^ characters.|^[NUMBER]^|^[10]^"},
        {std::wstring(31, L'a'), L"FALSE",
         L"48/Profile name can't be more than ^[NUMBER]^ characters.|^[NUMBER]^|^[30]^"},
        {L"a/b", L"FALSE",
         L"48/A profile name can not contain following characters & * : \\ \" | ' , / < > ?"},
        {L"End\u3002", L"FALSE", L"48/Please enter a valid name!"},
        {L"", L"FALSE", L""},
        {std::wstring(10, L'\u3042'), L"TRUE", L""},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        EXPECT_EQ(rename(c.name), c.answer) << plat::toUtf8(c.name);
        EXPECT_EQ(lastBox(), c.box) << plat::toUtf8(c.name);
    }
    std::wstring display;
    ASSERT_NE(mgr()->FindProfile(mgr()->selectedProfileName_, display), nullptr);
    EXPECT_EQ(display, std::wstring(10, L'\u3042'));
    // "!" passes the checks.
    ui.boxes.clear();
    EXPECT_EQ(
        event(L"pcscansettings.rename", L"onclick",
              L"<profile currentname=\"" + std::wstring(10, L'\u3042') + L"\" newname=\"Scan (A4)!\"/>"),
        L"TRUE");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Profiles, NonAsciiNameUnderAnUnsupportedInputLanguage)
{
    // The full device lists its languages; Thai is none of them (it reads "EN"), Japanese ...
    plat::setInputLanguageProbe([] { return std::string("ko_KR"); });
    std::wstring code;
    const bool korean = logic.IsCurrentInputLanguageSupported(code);
    EXPECT_EQ(code, L"KR");
    if (!korean) {
        EXPECT_EQ(rename(L"\u30b9\u30ad\u30e3\u30f3"), L"FALSE");
        EXPECT_EQ(lastBox(),
                  L"48/Current input language cannot be accepted for device. Please change input language");
        EXPECT_EQ(rename(L"Plain"), L"TRUE") << "ASCII passes any language";
    }
    EXPECT_EQ(event(L"pcscansettings.inputlang", L"supportedlanguage"),
              std::wstring(L"<language>KR</language><result>") + (korean ? L"1" : L"0") + L"</result>");
    // A device that lists no languages takes every code.
    mgr()->caps_.uiLanguages_.clear();
    EXPECT_EQ(event(L"pcscansettings.inputlang", L"supportedlanguage"),
              L"<language>KR</language><result>1</result>");
}

TEST(PCScanInputLanguage, CodesOfTheLocales)
{
    struct Case {
        const char* locale;
        const wchar_t* code;
    } cases[] = {{"fr_CA", L"EN"}, {"fr_FR", L"FN"}, {"zh_TW", L"CT"}, {"zh_CN", L"CP"},
                 {"pt_BR", L"BP"}, {"pt_PT", L"PT"}, {"th_TH", L"EN"}, {"th", L"EN"},
                 {"en_US", L"EN"}, {"de_DE", L"GR"}, {"ja_JP", L"JP"}, {"", L"EN"}};
    for (const Case& c : cases)
        EXPECT_EQ(PCScanInputLanguage::CodeOf(c.locale), c.code) << c.locale;
    EXPECT_EQ(PCScanInputLanguage::Code(), L"EN") << "no probe, no application";
    EXPECT_FALSE(PCScanSettingsLogic::HasInvalidNameCharacter(L"Scan (A4)"));
    EXPECT_FALSE(PCScanSettingsLogic::HasInvalidNameCharacter(L"Profile 1"));
    EXPECT_FALSE(PCScanSettingsLogic::HasInvalidNameCharacter(L"\u30b9\u30ad\u30e3\u30f3"));
    EXPECT_TRUE(PCScanSettingsLogic::HasInvalidNameCharacter(L"\u3002"));
    EXPECT_FALSE(PCScanSettingsLogic::HasInvalidNameCharacter(L""));
}

TEST_F(Profiles, DeleteSaveAndTheCachedPage)
{
    ui.inputAnswer = L"<result><value1>Receipts</value1></result>";
    ASSERT_EQ(event(L"pcscansettings.add", L"onclick"), L"TRUE");
    const std::wstring added = mgr()->selectedProfileName_;
    // No: the profile and the cached page stay.
    ui.boxAnswer = 7;
    EXPECT_EQ(event(L"pcscansettings.delete", L"onclick", added), L"FALSE");
    EXPECT_EQ(lastBox(), L"36/Are you sure to delete Receipts  profile ?");
    EXPECT_EQ(logic.PageCache().Current(), PCScanPageCache::Ready);
    // Yes: gone, the page built again at the next request.
    ui.boxAnswer = 6;
    EXPECT_EQ(event(L"pcscansettings.delete", L"onclick", added), L"TRUE");
    std::wstring display;
    EXPECT_EQ(mgr()->FindProfile(added, display), nullptr);
    EXPECT_EQ(logic.PageCache().Current(), PCScanPageCache::NotBuilt);
    EXPECT_EQ(event(L"pcscansettings.delete", L"onclick", L"Default"), L"FALSE");
    EXPECT_EQ(lastBox(), L"48/\"Default can not be deleted");
    // A temporary save makes the next request build the page again with the edit.
    std::vector<wchar_t> page(PluginFrame::kPagePathChars, 0);
    ASSERT_EQ(logic.initialize(L"pcscansettings", page.data()), 1);
    const std::size_t requests = ui.documentRequests.size();
    std::wstring stored;
    ScanProfile* first = mgr()->FindProfile(mgr()->selectedProfileName_, stored);
    ASSERT_NE(first, nullptr);
    first->filePrefix = L"Edited";
    const std::wstring edited = first->GetStoredXml();
    first->filePrefix = L"Scan";
    event(L"pcscansettings.save", L"temponclick", edited);
    EXPECT_EQ(logic.PageCache().Current(), PCScanPageCache::NotBuilt);
    ASSERT_EQ(logic.initialize(L"pcscansettings", page.data()), 1);
    EXPECT_GT(ui.documentRequests.size(), requests) << "built again";
    // Saved: the file and the message; the page is the current one.
    EXPECT_EQ(event(L"pcscansettings.save", L"onclick", edited), L"TRUE");
    EXPECT_EQ(lastBox(), L"64/Scan to PC Settings have been saved successfully.");
    EXPECT_EQ(logic.PageCache().Current(), PCScanPageCache::Ready);
    EXPECT_NE(readFile(plat::toUtf8(mgr()->configFilePath_)).find("<prefix>Edited</prefix>"),
              std::string::npos);
    event(L"pcscansettings.profile", L"modified");
    EXPECT_TRUE(SaveButtonFlag::IsSet());
    EXPECT_EQ(logic.PageCache().Current(), PCScanPageCache::NotBuilt);
    SaveButtonFlag::Set(false);
}

TEST_F(Profiles, OrderDefaultsAndFormatOptions)
{
    for (const wchar_t* name : {L"Second", L"Third"}) {
        ui.inputAnswer = std::wstring(L"<result><value1>") + name + L"</value1></result>";
        ASSERT_EQ(event(L"pcscansettings.add", L"onclick"), L"TRUE");
    }
    ui.inputAnswer.clear();
    ASSERT_GE(mgr()->profiles_.size(), 3u);
    const std::wstring second = mgr()->profiles_[1]->name;
    const std::wstring third = mgr()->profiles_[2]->name;
    const std::wstring last = mgr()->profiles_.back()->name;
    EXPECT_EQ(event(L"pcscansettings.profile", L"moveup", second), L"FALSE") << "Default stays first";
    EXPECT_EQ(event(L"pcscansettings.profile", L"movedown", last), L"FALSE");
    EXPECT_EQ(event(L"pcscansettings.profile", L"moveup", plat::toUpperAscii(third)), L"TRUE");
    EXPECT_EQ(mgr()->profiles_[1]->name, third);
    EXPECT_FALSE(SaveButtonFlag::IsSet());

    EXPECT_EQ(event(L"pcscansettings.default", L"onclick", third), L"TRUE");
    EXPECT_EQ(lastBox(), L"64/Default Setting values are applied to device successfully");
    EXPECT_EQ(event(L"pcscansettings.default", L"onclick", L"nothing"), L"FALSE");
    EXPECT_EQ(lastBox(), L"16/Failed to apply default setting to device");

    // The format-option document, before and after a type was picked.
    mgr()->selectedProfileName_ = third;
    ui.localize.prefix = L"de:";
    std::string body;
    const std::wstring doc = logic.FormatOptionXml();
    EXPECT_NE(doc.find(L"<formatqualityinfo><selectedformat></selectedformat><format><prefix>"),
              std::wstring::npos)
        << plat::toUtf8(doc);
    EXPECT_NE(
        doc.find(L"<displaystrings><title>de:Image Format Property</title><jpegTablabel>de:JPEG"
                 L"</jpegTablabel><pdfTablabel>de:PDF</pdfTablabel><formatlabel>de:Format:</formatlabel>"
                 L"<qualitylabel>de:Quality:</qualitylabel><lowbuttonlabel>de:Normal</lowbuttonlabel>"
                 L"<middlebuttonlabel>de:Average</middlebuttonlabel><highbuttonlabel>de:Best"
                 L"</highbuttonlabel></displaystrings><largestring>0</largestring></formatqualityinfo>"),
        std::wstring::npos)
        << plat::toUtf8(doc);
    event(L"pcscansettings.basic.formatoption", L"selectedformat", L"FORMAT_JPEG");
    EXPECT_NE(
        logic.FormatOptionXml().find(L"<selectedformat><selectedtype>FORMAT_JPEG</selectedtype><fileformat>"
                                     L".jpg</fileformat></selectedformat>"),
        std::wstring::npos);
    event(L"pcscansettings.basic.formatoption.body", L"onload");
    ASSERT_FALSE(ui.scripts.empty());
    EXPECT_EQ(
        ui.scripts.back().rfind(L"pcscansettings.basic.formatoption/LoadFromXml/<formatqualityinfo>", 0), 0u);
    // A save without "pdf" stores an empty PDF quality.
    event(L"pcscansettings.basic.formatoption", L"save",
          L"<formatqualityinfo><format><quality><jpeg>80</jpeg></quality></format></formatqualityinfo>");
    std::wstring display;
    ScanProfile* p = mgr()->FindProfile(third, display);
    ASSERT_NE(p, nullptr);
    std::wstring jpeg, pdf = L"x";
    p->GetFormatQuality(L"FORMAT_JPEG", jpeg);
    p->GetFormatQuality(L"FORMAT_PDF", pdf);
    EXPECT_EQ(jpeg, L"80");
    EXPECT_EQ(pdf, L"");
    // The dialog closed with OK: the main page reloads from the profiles document.
    ui.inputAnswer = L"ok";
    EXPECT_EQ(event(L"pcscansettings.basic.formatoption", L"onclick", third), L"ok");
    EXPECT_EQ(ui.dialogs.back(),
              L"DHTML_DLG/<dlgdata><screenid>pcscansettings.basic.formatoption</screenid></dlgdata>");
    EXPECT_EQ(ui.scripts.back().rfind(L"main/LoadFromXml/", 0), 0u);
}

TEST_F(Profiles, DialogsOfTheMainPage)
{
    // The application list: confirmed, cancelled.
    ui.inputAnswer =
        L"<applicationlist><application id=\"viewer\"><name>Viewer</name><location>/usr/bin/viewer"
        L"</location></application></applicationlist>";
    EXPECT_EQ(event(L"pcscansettings.appdetail", L"onclick"), L"true");
    EXPECT_EQ(ui.dialogs.back().rfind(L"APPLIST_DLG/<applicationlist", 0), 0u);
    EXPECT_NE(mgr()->GetApplicationListXml(false).find(L"Viewer"), std::wstring::npos);
    // The watermark popup closing with "TRUE" reloads the main page; anything else does not.
    ui.scripts.clear();
    ui.inputAnswer = L"TRUE";
    EXPECT_EQ(event(L"pcscansettings.watermarkoption", L"onclick", L"My Documents~1"), L"true");
    EXPECT_EQ(ui.dialogs.back(), L"DHTML_DLG/<dlgdata><screenid>pcscanwatermark</screenid></dlgdata>");
    ASSERT_EQ(ui.scripts.size(), 1u);
    EXPECT_EQ(ui.scripts[0].rfind(L"main/LoadFromXml/", 0), 0u);
    ui.inputAnswer = L"";
    EXPECT_EQ(event(L"pcscansettings.watermarkoption", L"onclick", L"My Documents~1"), L"false");
    EXPECT_EQ(ui.scripts.size(), 1u);
    ui.inputAnswer = L"/home/me/scans";
    EXPECT_EQ(event(L"pcscansettings.folderdlg", L"onclick", L"Pick"), L"/home/me/scans");
    EXPECT_EQ(ui.dialogs.back(), L"FOLDER_OPEN/<dlgdata><title>Pick</title></dlgdata>");
    EXPECT_EQ(event(L"pcscansettings.ocr", L"isocrformat", L"FORMAT_JPEG"), L"false");
}

TEST_F(Profiles, SaveLocationPage)
{
    std::wstring display;
    ScanProfile* p = mgr()->FindProfile(mgr()->selectedProfileName_, display);
    ASSERT_NE(p, nullptr);
    p->selectedFormat = L"FORMAT_JPEG";
    p->filePrefix = L"Scan";
    EXPECT_NE(logic.SaveLocationXml().find(L"<prefix>Scan</prefix><decoration>"), std::wstring::npos);
    EXPECT_NE(logic.SaveLocationXml().find(L"<fileformat>.jpg</fileformat></savelocation>"),
              std::wstring::npos);
    event(L"pcscansavelocation.body", L"onload");
    ASSERT_FALSE(ui.scripts.empty());
    EXPECT_EQ(ui.scripts.back().rfind(L"pcscansavelocation/LoadFromXml/<savelocation><saveto>", 0), 0u);
    // A document without a prefix keeps the old one.
    event(L"pcscansavelocation.save", L"onclick",
          L"<savelocation><saveto>/tmp/scans</saveto><decoration>2</decoration></savelocation>");
    EXPECT_EQ(p->saveTo, L"/tmp/scans");
    EXPECT_EQ(p->filePrefix, L"Scan");
    EXPECT_EQ(p->fileDecoration, L"2");

    // Paths: too long, an existing folder, a folder to be made.
    const std::string home = plat::toUtf8(FileUtil::GetAllUsersFolder());
    const std::wstring longPath = L"/tmp/" + std::wstring(300, L'a');
    EXPECT_EQ(event(L"pcscansavelocation.path", L"set", longPath), L"false");
    EXPECT_EQ(lastBox(), L"16/" + longPath + L", The Path length exceeds 260 characters");
    std::filesystem::create_directories(home + "/existing");
    ui.boxes.clear();
    EXPECT_EQ(event(L"pcscansavelocation.path", L"set", plat::fromUtf8(home + "/existing")), L"true");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(std::filesystem::is_empty(home + "/existing")) << "the probe is gone";
    EXPECT_EQ(event(L"pcscansavelocation.path", L"set", plat::fromUtf8(home + "/new/scans")), L"true");

    // A folder this user cannot write: the system's text.
    const std::string locked = home + "/locked";
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const std::wstring expected =
        L"16/" + plat::fromUtf8(locked) + L", " + plat::fromUtf8(std::strerror(EACCES));
    if (::getuid() != 0) {
        EXPECT_EQ(event(L"pcscansavelocation.path", L"set", plat::fromUtf8(locked)), L"false");
        EXPECT_EQ(lastBox(), expected);
        return;
    }
    // As root, the check runs in a child under an unprivileged uid.
    std::filesystem::permissions(home, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const std::wstring answer = event(L"pcscansavelocation.path", L"set", plat::fromUtf8(locked));
        ::_exit(answer == L"false" && lastBox() == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
