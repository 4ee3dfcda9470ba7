#include "PreferencesFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "plat/secret.h"
#include "plat/text.h"

namespace fs = std::filesystem;

namespace {

// Writes the file's bytes.
void writeFile(const std::string& text)
{
    const fs::path file = PreferencesFile::Path();
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The file's bytes; empty when missing.
std::string readFile()
{
    std::ifstream in(PreferencesFile::Path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A preferences document with the given inner elements.
std::string prefs(const std::string& inner)
{
    return "<?xml version=\"1.0\"?><preferences>" + inner + "</preferences>";
}

// The tray fields as one text "Wex toner alertSettings alertList screenPrint default".
std::string tray(const PreferenceRecord& r)
{
    std::string t;
    for (bool b : {r.trayWex, r.trayTonerOrder, r.trayAlertSettings, r.trayAlertList, r.trayScreenPrint,
                   r.trayDefault})
        t += b ? '1' : '0';
    return t;
}

const std::wstring kDefaultText =
    L"<preferences><advanced><use>0</use><userid></userid><password></password></advanced>"
    L"<accounting><use>0</use><userid></userid><password></password></accounting><usermode>0</usermode>"
    L"<showusermodepopup>1</showusermodepopup><trayicon><default>0</default><Wex>1</Wex><toner_order>1</"
    L"toner_order>"
    L"<alert_settings>0</alert_settings><alert_list>0</alert_list><smartprnt_screen>1</smartprnt_screen></"
    L"trayicon>"
    L"</preferences>";

} // namespace

TEST(PreferencesFile, DefaultsSerializeInTheFixedOrderWithDefaultWrittenZero)
{
    PreferenceRecord record;
    EXPECT_TRUE(record.trayDefault);
    EXPECT_EQ(PreferencesFile::Serialize(record), kDefaultText);
    EXPECT_FALSE(record.trayDefault);
}

TEST(PreferencesFile, LoadCases)
{
    struct Case {
        const char* name;
        std::string file;            // empty: no file
        std::string popupModeAdvUse; // "<popup><usermode><advanced in use>"
        std::string trayFields;      // as tray()
    };
    // The record before each load has every tray entry flipped from its default and the popup off.
    const Case cases[] = {
        {"no file: defaults", "", "100", "110011"},
        {"not well-formed: defaults", "<preferences><usermode>2", "100", "110011"},
        {"another root: unchanged", "<other><usermode>2</usermode></other>", "050", "001100"},
        {"tray default 1 alone: tray defaults", prefs("<trayicon><default>1</default></trayicon>"), "150",
         "110011"},
        {"tray default missing: tray defaults", prefs("<usermode>2</usermode>"), "120", "110011"},
        {"tray default 0: entries kept, flag off", prefs("<trayicon><default>0</default></trayicon>"), "150",
         "001100"},
        {"tray entry yes: kept",
         prefs("<trayicon><default>0</default><Wex>yes</Wex><toner_order>1</toner_order>"
               "<alert_list>0</alert_list></trayicon>"),
         "150", "011000"},
        {"popup no: on", prefs("<showusermodepopup>no</showusermodepopup>"), "150", "110011"},
        {"popup 0: off", prefs("<showusermodepopup>0</showusermodepopup><usermode>1</usermode>"), "010",
         "110011"},
        {"use TRUE: not in use", prefs("<advanced><use>TRUE</use></advanced>"), "150", "110011"},
        {"use 1: in use", prefs("<advanced><use>1</use></advanced><usermode></usermode>"),
         "1"
         ""
         "1",
         "110011"},
    };
    for (const Case& c : cases) {
        fs::remove(PreferencesFile::Path());
        if (!c.file.empty())
            writeFile(c.file);
        PreferenceRecord r;
        r.userMode = L"5";
        r.showUserModePopup = false;
        r.trayWex = r.trayTonerOrder = r.trayScreenPrint = r.trayDefault = false;
        r.trayAlertSettings = r.trayAlertList = true;
        PreferencesFile::Load(r);
        const std::string got = std::string(r.showUserModePopup ? "1" : "0") + plat::toUtf8(r.userMode) +
                                (r.advanced.inUse ? "1" : "0");
        EXPECT_EQ(got, c.popupModeAdvUse) << c.name;
        EXPECT_EQ(tray(r), c.trayFields) << c.name;
    }
}

TEST(PreferencesFile, ATrayOfDefaultsIsSavedWithItsFiveEntriesExplicit)
{
    writeFile(prefs("<trayicon><default>1</default></trayicon>"));
    PreferenceRecord r;
    PreferencesFile::Load(r);
    ASSERT_TRUE(PreferencesFile::Save(r));
    EXPECT_NE(readFile().find("<trayicon><default>0</default><Wex>1</Wex><toner_order>1</toner_order>"
                              "<alert_settings>0</alert_settings><alert_list>0</alert_list>"
                              "<smartprnt_screen>1</smartprnt_screen></trayicon>"),
              std::string::npos)
        << readFile();
}

// The file is shared: the main program's last user mode and any element of another program stay as
// they were written, after the preferences, while the preferences' own elements are written anew.
TEST(PreferencesFile, ASaveKeepsWhatAnotherProgramStoresInTheFile)
{
    writeFile(prefs("<last_saved value=\"1\"/><usermode>1</usermode><viewer a=\"b\"><pane>2</pane></viewer>"
                    "<trayicon><default>0</default><Wex>0</Wex></trayicon>"));
    PreferenceRecord r;
    PreferencesFile::Load(r);
    r.userMode = L"2";
    ASSERT_TRUE(PreferencesFile::Save(r));
    const std::string disk = readFile();
    const std::string kept = "<last_saved value=\"1\"/><viewer a=\"b\"><pane>2</pane></viewer>";
    EXPECT_NE(disk.find("</trayicon>" + kept + "</preferences>"), std::string::npos) << disk;
    EXPECT_EQ(disk.find("<usermode>1"), std::string::npos) << disk;
    EXPECT_NE(disk.find("<Wex>0</Wex>"), std::string::npos) << disk;
}

TEST(PreferencesFile, PasswordsAreStoredProtectedAndReadBackWithMarkup)
{
    PreferenceRecord r;
    r.advanced = {true, L"admin <&\"'>", L"p<a&ss\"w'rd"};
    r.accounting = {true, L"acc", L"4711-secret"};
    r.userMode = L"2 & <more>";
    ASSERT_TRUE(PreferencesFile::Save(r));
    const std::string disk = readFile();
    for (const char* clear : {"p<a&ss", "ss&quot;w", "4711-secret", "w'rd"})
        EXPECT_EQ(disk.find(clear), std::string::npos) << clear << " in " << disk;
    EXPECT_NE(disk.find("qvrenc1:"), std::string::npos);

    PreferenceRecord back;
    PreferencesFile::Load(back);
    EXPECT_EQ(back.advanced.userId, L"admin <&\"'>");
    EXPECT_EQ(back.advanced.password, L"p<a&ss\"w'rd");
    EXPECT_EQ(back.accounting.password, L"4711-secret");
    EXPECT_TRUE(back.accounting.inUse);
    EXPECT_EQ(back.userMode, L"2 & <more>");
}

TEST(PreferencesFile, APlainPasswordOfAnOlderFileIsReadAndProtectedAtTheNextSave)
{
    writeFile(
        prefs("<advanced><use>1</use><userid>old</userid><password>legacy&amp;pw</password></advanced>"));
    PreferenceRecord r;
    PreferencesFile::Load(r);
    EXPECT_EQ(r.advanced.password, L"legacy&pw");
    ASSERT_TRUE(PreferencesFile::Save(r));
    EXPECT_EQ(readFile().find("legacy"), std::string::npos) << readFile();
    PreferenceRecord back;
    PreferencesFile::Load(back);
    EXPECT_EQ(back.advanced.password, L"legacy&pw");
}

TEST(PreferencesFile, PageTextThatIsNotXmlChangesNothing)
{
    PreferenceRecord r;
    r.userMode = L"2";
    EXPECT_FALSE(PreferencesFile::Parse(r, L"<preferences><usermode>1</usermode>"));
    EXPECT_EQ(r.userMode, L"2");
    EXPECT_TRUE(PreferencesFile::Parse(r, L"<preferences><usermode>1</usermode></preferences>"));
    EXPECT_EQ(r.userMode, L"1");
    // Missing elements leave the texts, but not the flags read as defaults.
    r.advanced.userId = L"kept";
    EXPECT_TRUE(PreferencesFile::Parse(r, L"<preferences/>"));
    EXPECT_EQ(r.advanced.userId, L"kept");
    EXPECT_EQ(r.userMode, L"1");
}
