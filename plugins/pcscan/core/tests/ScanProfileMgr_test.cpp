// The profile manager: first configuration, profile list operations, the configuration file and
// the application list, and the activation record's text.
#include "pcscan_fixture.h"

#include "common/FileUtil.h"
#include "pcscan/ScanActivationRecord.h"

#include <gtest/gtest.h>
#include <plat/folders.h>
#include <qvrtest/home.h>

#include <filesystem>
#include <functional>

using namespace pcscantest;
namespace fs = std::filesystem;

namespace {

// The internal names in list order, "name/display" for the others than the first.
std::wstring names(const ScanProfileMgr* mgr)
{
    std::wstring out;
    for (const auto& p : mgr->profiles_)
        out +=
            (out.empty() ? L"" : L",") + p->name + (p->name == p->displayName ? L"" : L"/" + p->displayName);
    return out;
}

// A manager on the full device with a first configuration for the key.
ScanProfileMgr* firstConfiguration(TestUIManager& ui, const std::wstring& key = L"192.168.0.5")
{
    ScanProfileMgr* mgr = freshManager(ui, "CAP.XML");
    mgr->SetConfigFile(key, L"");
    mgr->Load();
    return mgr;
}

fs::path configFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "ScanConfig" / "PCScanConfig";
}

} // namespace

TEST(ScanProfileMgr, DeviceWithoutAFileGetsTheFirstConfiguration)
{
    TestUIManager ui;
    ScanProfileMgr* mgr = firstConfiguration(ui);
    EXPECT_EQ(mgr->configFilePath_, plat::fromUtf8((configFolder() / "192.168.0.5.xml").string()));
    EXPECT_EQ(names(mgr), L"Default,My Documents~1/My Documents");
    EXPECT_EQ(mgr->selectedProfileName_, L"My Documents~1");
    const ScanProfile& def = *mgr->profiles_[0];
    EXPECT_EQ(def.displayName, L"Default");
    // The device's defaults, and the documents folder for the scans.
    EXPECT_EQ(def.scanSize, L"SIZE_A4");
    EXPECT_EQ(def.selectedFormat, L"FORMAT_PDF");
    EXPECT_EQ(def.resolution, L"DPI_300");
    EXPECT_EQ(def.orientation, L"PORTRAIT");
    const fs::path documents = plat::homeDir() / "Documents";
    EXPECT_EQ(def.saveTo, plat::fromUtf8((documents / "Scan").string()));
    EXPECT_TRUE(fs::is_directory(documents));
    EXPECT_EQ(mgr->profiles_[1]->saveTo, def.saveTo);
    // Saved at once.
    MsXmlWrapper saved(mgr->configFilePath_, true);
    ASSERT_TRUE(saved.IsLoaded());
    std::wstring name;
    saved.SelectAttribute(L"/pcscansettings/profiles/profile[2]", L"name", name);
    EXPECT_EQ(name, L"My Documents~1");
    std::wstring first;
    EXPECT_TRUE(mgr->GetFirstUserProfileName(first));
    EXPECT_EQ(first, L"My Documents~1");
    ScanProfileMgr::DestroyInstance();
}

TEST(ScanProfileMgr, ProfileListOperationTable)
{
    struct Step {
        const char* what;
        std::function<std::wstring(ScanProfileMgr*)> run; // the operation's result and message
        std::wstring result;
        std::wstring after; // the list afterwards
    };
    auto add = [](const wchar_t* name) {
        return [name](ScanProfileMgr* m) {
            std::wstring message;
            bool ok = m->AddProfile(name, message);
            return std::wstring(ok ? L"true" : L"false") + message;
        };
    };
    auto op = [](std::function<bool(ScanProfileMgr*)> f) {
        return [f](ScanProfileMgr* m) { return std::wstring(f(m) ? L"true" : L"false"); };
    };
    const std::wstring start = L"Default,My Documents~1/My Documents";
    const std::vector<Step> steps = {
        {"default in any case is refused", add(L"dEfAuLt"), L"falseduplicate", start},
        {"a new name gets its suffix", add(L"Scan"), L"true", start + L",Scan~1/Scan"},
        {"the same name twice is refused", add(L"Scan"), L"falseduplicate", start + L",Scan~1/Scan"},
        {"a name differing in case counts on", add(L"scan"), L"true", start + L",Scan~1/Scan,scan~2/scan"},
        {"rename to a name another profile has",
         op([](auto m) { return m->RenameProfile(L"scan", L"Scan"); }), L"false",
         start + L",Scan~1/Scan,scan~2/scan"},
        {"rename the default", op([](auto m) { return m->RenameProfile(L"Default", L"Mine"); }), L"false",
         start + L",Scan~1/Scan,scan~2/scan"},
        {"rename a profile no one has", op([](auto m) { return m->RenameProfile(L"None", L"Mine"); }),
         L"false", start + L",Scan~1/Scan,scan~2/scan"},
        {"rename", op([](auto m) { return m->RenameProfile(L"scan", L"Photos"); }), L"true",
         start + L",Scan~1/Scan,Photos~1/Photos"},
        {"up from the second place", op([](auto m) { return m->MoveProfileUp(L"my documents~1"); }), L"false",
         start + L",Scan~1/Scan,Photos~1/Photos"},
        {"down from the first place", op([](auto m) { return m->MoveProfileDown(L"Default"); }), L"false",
         start + L",Scan~1/Scan,Photos~1/Photos"},
        {"down from the last place", op([](auto m) { return m->MoveProfileDown(L"Photos~1"); }), L"false",
         start + L",Scan~1/Scan,Photos~1/Photos"},
        {"up", op([](auto m) { return m->MoveProfileUp(L"PHOTOS~1"); }), L"true",
         start + L",Photos~1/Photos,Scan~1/Scan"},
        {"down", op([](auto m) { return m->MoveProfileDown(L"My Documents~1"); }), L"true",
         L"Default,Photos~1/Photos,My Documents~1/My Documents,Scan~1/Scan"},
        {"delete the default", op([](auto m) { return m->DeleteProfile(L"DEFAULT"); }), L"false",
         L"Default,Photos~1/Photos,My Documents~1/My Documents,Scan~1/Scan"},
        {"delete no one", op([](auto m) { return m->DeleteProfile(L"None"); }), L"true",
         L"Default,Photos~1/Photos,My Documents~1/My Documents,Scan~1/Scan"},
        {"delete ignoring case", op([](auto m) { return m->DeleteProfile(L"photos~1"); }), L"true",
         start + L",Scan~1/Scan"},
        {"reset keeps the names and takes every other value",
         [](ScanProfileMgr* m) {
             std::wstring d;
             ScanProfile* p = m->FindProfile(L"Scan~1", d);
             p->saveTo = L"/elsewhere";
             p->descreen = true;
             bool ok = m->ResetProfile(L"Scan~1");
             return std::wstring(ok ? L"true" : L"false") +
                    (p->saveTo == m->profiles_[0]->saveTo ? L"" : L"!") + (p->descreen ? L"!" : L"") + d;
         },
         L"trueScan", start + L",Scan~1/Scan"},
        {"reset of no profile", op([](auto m) { return m->ResetProfile(L"None"); }), L"false",
         start + L",Scan~1/Scan"},
    };
    TestUIManager ui;
    ScanProfileMgr* mgr = firstConfiguration(ui);
    for (const Step& s : steps) {
        EXPECT_EQ(s.run(mgr), s.result) << s.what;
        EXPECT_EQ(names(mgr), s.after) << s.what;
    }
    EXPECT_EQ(mgr->selectedProfileName_, L"scan~2") << "the last profile added";

    // The limit: 30 profiles take one more, 31 do not.
    mgr->DeleteProfile(L"Scan~1");
    for (int i = 0; mgr->profiles_.size() < 30; ++i) {
        std::wstring message;
        ASSERT_TRUE(mgr->AddProfile(L"P" + std::to_wstring(i), message));
    }
    std::wstring message;
    EXPECT_TRUE(mgr->AddProfile(L"Thirty-first", message));
    EXPECT_EQ(mgr->profiles_.size(), 31u);
    EXPECT_FALSE(mgr->AddProfile(L"One more", message));
    EXPECT_EQ(message, L"exceed");
    // Without a default profile nothing is added.
    mgr->profiles_.erase(mgr->profiles_.begin());
    message.clear();
    EXPECT_FALSE(mgr->AddProfile(L"Other", message));
    EXPECT_EQ(message, L"duplicate");
    ScanProfileMgr::DestroyInstance();
}

TEST(ScanProfileMgr, ConfigurationFileNamesAndRoundTrip)
{
    TestUIManager ui;
    ScanProfileMgr* mgr = freshManager(ui, "CAP.XML");
    mgr->SetConfigFile(L"fe80::1%4", L"");
    EXPECT_EQ(fs::path(plat::toUtf8(mgr->configFilePath_)).filename(), "fe80__1.xml");
    mgr->SetConfigFile(L"USB001", plat::fromUtf8((qvrtest::currentHome().root() / "other").string()));
    EXPECT_EQ(mgr->configFilePath_,
              plat::fromUtf8(
                  (qvrtest::currentHome().root() / "other/ScanConfig/PCScanConfig/USB001.xml").string()));
    EXPECT_TRUE(fs::is_directory(qvrtest::currentHome().root() / "other/ScanConfig/PCScanConfig"));

    mgr->SetConfigFile(L"192.168.0.5", L"");
    mgr->Load();
    std::wstring message;
    mgr->AddProfile(L"Ünïcode & <more>", message);
    mgr->LoadApplicationList(
        L"<applicationlist><application id='gimp' isdefault='1'><NAME>A &amp; B &lt;C&gt;</NAME>"
        L"<Location>/usr/bin/gimp \"x\"</Location><cmdline>%f</cmdline><name>R&amp;D</name>"
        L"<other>x</other></application><application/></applicationlist>");
    ASSERT_EQ(mgr->applications_.size(), 2u);
    EXPECT_EQ(mgr->applications_[0]->name, L"R&D") << "a later child of the same name wins";
    EXPECT_EQ(mgr->applications_[0]->location, L"/usr/bin/gimp \"x\"");
    mgr->Save();
    const std::wstring saved = mgr->GetSettingsXml();
    EXPECT_EQ(saved.find(L"<application id=\"defaultapp\""), std::wstring::npos)
        << "the stored document has no default entry";
    EXPECT_NE(
        saved.find(L"<application id=\"gimp\" isdefault=\"1\" nameonly=\"\"><name>R&amp;D</name>"
                   L"<location>/usr/bin/gimp \"x\"</location><cmdline>%f</cmdline></application>"
                   L"<application id=\"\" isdefault=\"\" nameonly=\"\"><name></name><location></location>"
                   L"<cmdline></cmdline></application></applicationlist><profiles>"),
        std::wstring::npos);
    mgr->Load();
    EXPECT_EQ(mgr->GetSettingsXml(), saved) << "save then load gives the same document";
    EXPECT_EQ(names(mgr), L"Default,My Documents~1/My Documents,Ünïcode & <more>~1/Ünïcode & <more>");
    EXPECT_EQ(mgr->applications_[0]->name, L"R&D");
    const std::wstring page = mgr->GetApplicationListXml(true);
    const std::wstring last = L"</application><application id=\"defaultapp\"><name>Default Program</name>"
                              L"</application></applicationlist>";
    EXPECT_EQ(page.substr(page.size() - last.size()), last);
    // A text that does not parse leaves the list; an empty list stands before the profiles.
    mgr->LoadApplicationList(L"<applicationlist>");
    EXPECT_EQ(mgr->applications_.size(), 2u);
    mgr->LoadApplicationList(L"<applicationlist/>");
    EXPECT_NE(mgr->GetSettingsXml().find(L"<pcscansettings><applicationlist></applicationlist><profiles>"),
              std::wstring::npos);
    std::wstring apps;
    EXPECT_EQ(mgr->GetSupportedAppList(L"FORMAT_PDF", apps), 1);
    EXPECT_EQ(
        apps,
        L"<applicationlist><application id=\"defaultapp\">Default Program</application></applicationlist>");
    ScanProfileMgr::DestroyInstance();
}

TEST(ScanProfileMgr, UnparsableFileIsKeptAside)
{
    TestUIManager ui;
    ScanProfileMgr* mgr = freshManager(ui, "CAP.XML");
    mgr->SetConfigFile(L"10.0.0.7", L"");
    const fs::path file(plat::toUtf8(mgr->configFilePath_));
    const std::string damaged = "<pcscansettings><profiles><profile name=\"Mine~1\" displayname=\"Mine\">";
    std::ofstream(file, std::ios::binary) << damaged;
    mgr->Load();
    EXPECT_EQ(names(mgr), L"Default,My Documents~1/My Documents");
    EXPECT_EQ(readFile((file.string() + ".damaged")), damaged) << "the user's profiles are not lost";
    EXPECT_TRUE(MsXmlWrapper(mgr->configFilePath_, true).IsLoaded()) << "a first configuration in its place";
    ScanProfileMgr::DestroyInstance();
}

TEST(ScanProfileMgr, ReloadFindAndActivationRecord)
{
    TestUIManager ui;
    ScanProfileMgr* mgr = firstConfiguration(ui);
    const std::wstring before = mgr->GetSettingsXml();
    mgr->ReloadProfile(L"<profile name='None'><basic><saveto>/x</saveto></basic></profile>");
    EXPECT_EQ(mgr->GetSettingsXml(), before) << "a name that matches no profile changes nothing";
    mgr->ReloadProfile(L"<profile name='My Documents~1'><basic><saveto>/x</saveto></basic></profile>");
    std::wstring display;
    ScanProfile* p = mgr->FindProfile(L"My Documents~1", display);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->saveTo, L"/x");
    EXPECT_EQ(display, L"My Documents");
    EXPECT_EQ(mgr->FindProfile(L"my documents~1", display), nullptr) << "letter case counts";
    std::wstring first = L"My Documents";
    mgr->DeleteProfile(L"My Documents~1");
    EXPECT_FALSE(mgr->GetFirstUserProfileName(first));
    EXPECT_EQ(first, L"My Documents");

    ScanActivationRecord r;
    r.usb = true;
    r.portorip = L"USB001";
    r.deviceid = L"MFG:QVR;MDL:<x&y>;";
    r.model = L"QVR M5521cdn";
    r.vid = L"1a2b";
    r.pid = L"3c4d";
    r.isDeviceLCD = false;
    EXPECT_EQ(r.ToParamText(),
              L"<usb>1</usb><portorip>USB001</portorip><deviceid>MFG:QVR;MDL:&lt;x&amp;y&gt;;"
              L"</deviceid><isDeviceLCD>0</isDeviceLCD><vid>1a2b</vid><pid>3c4d</pid><model>QVR "
              L"M5521cdn</model>");
    ScanActivationRecord back;
    EXPECT_TRUE(back.FromParamText(r.ToParamText()));
    EXPECT_TRUE(back.usb);
    EXPECT_EQ(back.deviceid, r.deviceid);
    EXPECT_TRUE(back.isDeviceLCD) << "the panel type of the device loaded, not the text's";
    ScanActivationRecord none;
    none.FromParamText(L"<portorip>h</portorip>");
    EXPECT_FALSE(none.usb);
    EXPECT_EQ(none.portorip, L"h");
    ScanProfileMgr::DestroyInstance();
}
