// The fax programs' language files: the user's languages in order, the files they name, the
// lookups of strings, dialogs and menus, the built-in string tables and the formatting of texts that
// may come from a language file.
#include "faxcommon/Localizer.h"

#include <plat/folders.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace faxloc;

// The locale variables of a test; the others unset.
void setLocale(const char* language, const char* all, const char* lang = nullptr)
{
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        ::unsetenv(v);
    if (language)
        ::setenv("LANGUAGE", language, 1);
    if (all)
        ::setenv("LC_ALL", all, 1);
    if (lang)
        ::setenv("LANG", lang, 1);
}

fs::path moduleFolder()
{
    const fs::path folder = plat::tempDir() / "fax";
    fs::create_directories(folder);
    return folder;
}

void writeFile(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

std::wstring w(const fs::path& p)
{
    return plat::fromUtf8(p.string());
}

TEST(FaxLocalizer, LanguagesAndTheFilesTheyName)
{
    const fs::path module = moduleFolder() / "FaxDialogs64.so";
    const fs::path folder = module.parent_path();
    struct Case {
        const char* language;
        const char* all;
        const char* lang;
        std::vector<LANGID> ids;
        std::vector<std::string> files;
    } cases[] = {
        // German (Austria) tries the German file twice before the English one.
        {nullptr,
         "de_AT.UTF-8",
         nullptr,
         {0x0C07, 0x0407, 0x0409},
         {"FaxDialogs.de.xml", "FaxDialogs.de.xml", "FaxDialogs.xml"}},
        // Japanese has no code of its own.
        {nullptr, nullptr, "ja_JP.UTF-8", {0x0411, 0x0409}, {"FaxDialogs.neutral.xml", "FaxDialogs.xml"}},
        // LANGUAGE first; English ends the search; "C" names nothing.
        {"pt_BR:en_GB:fr",
         "C",
         nullptr,
         {0x0416, 0x0809, 0x040C, 0x0409},
         {"FaxDialogs.pt-br.xml", "FaxDialogs.xml"}},
        {nullptr,
         nullptr,
         "zh_CN",
         {0x0804, 0x0404, 0x0409},
         {"FaxDialogs.zh-cn.xml", "FaxDialogs.zh-tw.xml", "FaxDialogs.xml"}},
        {nullptr, nullptr, nullptr, {0x0409}, {"FaxDialogs.xml"}},
    };
    for (const Case& c : cases) {
        setLocale(c.language, c.all, c.lang);
        PreferredLanguages list;
        CollectPreferredUILanguages(list, folder);
        EXPECT_EQ(list.Ids(), c.ids) << (c.all ? c.all : c.lang ? c.lang : "none");
        std::vector<std::wstring> files;
        for (const std::string& f : c.files)
            files.push_back(w(folder / f));
        EXPECT_EQ(ModuleLocalizerType(module).CandidateFiles(), files);
    }
    EXPECT_EQ(ModuleBaseName("/x/Portwarden.so"), L"Portwarden");
    EXPECT_EQ(LanguageCodeFromLangId(0x0816), L"pt-pt");
    EXPECT_EQ(LanguageCodeFromLangId(0x0016), L"pt");
    EXPECT_EQ(LanguageCodeFromLangId(0), L"neutral");
    EXPECT_EQ(LangIdFromLocaleName("de-CH"), 0x0807);
    EXPECT_EQ(LangIdFromLocaleName("xx_YY"), 0);
    // Paths are cut at 260 characters.
    EXPECT_EQ(BuildLanguageFilePath(0x0407, std::wstring(300, L'a'), L"F", L".xml").size(), 260u);
}

TEST(FaxLocalizer, LanguagesOfTheUILanguageModuleBesideTheModule)
{
    const fs::path folder = moduleFolder();
    fs::copy_file(ORVELMUI_TESTLANGS, folder / "ORVELMUIDLL.so");
    setLocale(nullptr, "fr_FR.UTF-8");
    ::setenv("ORVELMUI_TEST_PREFERRED_LANGS", "de-DE:es-ES", 1);
    PreferredLanguages list;
    CollectPreferredUILanguages(list, folder);
    // The module's languages replace the locale's.
    EXPECT_EQ(list.Ids(), (std::vector<LANGID>{0x0407, 0x0C0A, 0x040A, 0x0409}));
    // A module that answers nothing: the locale's.
    ::setenv("ORVELMUI_TEST_PREFERRED_LANGS", "", 1);
    PreferredLanguages fallback;
    CollectPreferredUILanguages(fallback, folder);
    EXPECT_EQ(fallback.Ids(), (std::vector<LANGID>{0x040C, 0x0409}));
    ::unsetenv("ORVELMUI_TEST_PREFERRED_LANGS");

    // The hexadecimal list: texts cut to "0x" and 7 digits, zeros skipped, duplicates once.
    const wchar_t hex[] = L"0C07\0"
                          L"0000\0"
                          L"123450407\0"
                          L"0c07\0"
                          L"\0"
                          L"0409\0";
    PreferredLanguages parsed;
    parsed.AddLangIdsFromHexList(hex, std::size(hex));
    EXPECT_EQ(parsed.Ids(), (std::vector<LANGID>{0x0C07, 0x4504}));
}

TEST(FaxLocalizer, LookupsOfTheLoadedFile)
{
    const fs::path folder = moduleFolder();
    const fs::path module = folder / "FaxDialogs.so";
    writeFile(
        folder / "FaxDialogs.de.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n"
        "<strings><string id=\"600\">Senden fehlgeschlagen\nzweite</string><string id=\"601\"/></strings>\n"
        "<dlg id=\"130\"><caption></caption><string id=\"1001\">Nummer</string></dlg>\n"
        "<dlg id=\"131\"><caption>Optionen</caption></dlg>\n"
        "<menu id=\"108\"><menu id=\"Filter\">Filtern<string id=\"40003\">Alle</string></menu>"
        "<menu id=\"File\"><menu id=\"Open\">Öffnen<string id=\"5\">Jetzt</string></menu></menu>"
        "<string id=\"40010\">Schließen</string></menu>\n"
        "</resources>\n");
    setLocale(nullptr, "de_DE.UTF-8");
    ModuleLocalizerType loc(module);
    std::wstring out = L"untouched";
    EXPECT_FALSE(loc.GetString(600, out, L"default"));
    EXPECT_FALSE(loc.GetMenuString(L"108", 40010, out));
    EXPECT_EQ(out, L"untouched"); // nothing loaded
    ASSERT_TRUE(loc.LoadForPreferredLanguages());
    EXPECT_EQ(loc.LoadedPath(), w(folder / "FaxDialogs.de.xml"));

    struct Case {
        const char* what;
        bool found;
        std::wstring text;
    };
    auto check = [](const Case& c, bool found, const std::wstring& text) {
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    };
    std::wstring t;
    check({"cut at the line break", true, L"Senden fehlgeschlagen"}, loc.GetString(600, t, L"d"), t);
    check({"an empty element counts", true, L""}, loc.GetString(601, t, L"d"), t);
    check({"a missing id gives the default", false, L"d"}, loc.GetString(602, t, L"d"), t);
    check({"an empty caption", true, L""}, loc.GetDialogString(130, 0, t, L"d"), t);
    check({"a control", true, L"Nummer"}, loc.GetDialogString(130, 1001, t, L"d"), t);
    check({"no such control", false, L"d"}, loc.GetDialogString(131, 1001, t, L"d"), t);
    check({"a popup", true, L"Filtern"}, loc.GetMenuString(L"108.Filter", 0, t), t);
    check({"a popup's command", true, L"Alle"}, loc.GetMenuString(L"108.Filter", 40003, t), t);
    check({"a menu's own command", true, L"Schließen"}, loc.GetMenuString(L"108", 40010, t), t);
    check({"a popup's text with a dot", true, L"Öffnen"}, loc.GetMenuString(L"108.File.Open", 0, t), t);
    check({"its command", true, L"Jetzt"}, loc.GetMenuString(L"108.File.Open", 5, t), t);
    check({"a missing command empties", false, L""}, loc.GetMenuString(L"108.Filter", 40005, t), t);
    check({"a quote in a path finds nothing", false, L""}, loc.GetMenuString(L"108.It's", 0, t), t);

    // A file that is not well formed loads nothing and the search goes on to English.
    writeFile(folder / "FaxDialogs.de.xml", "<resources><strings>");
    EXPECT_FALSE(loc.LoadForPreferredLanguages());
    EXPECT_FALSE(loc.IsLoaded());
    writeFile(folder / "FaxDialogs.xml",
              "<resources><strings><string id=\"600\">Sending failed</string></strings></resources>");
    EXPECT_TRUE(loc.LoadForPreferredLanguages());
    EXPECT_TRUE(loc.GetString(600, t, L""));
    EXPECT_EQ(t, L"Sending failed");
}

TEST(FaxLocalizer, FilesOfTheFaxFolderByLanguage)
{
    const fs::path folder = moduleFolder();
    const fs::path module = folder / "FaxDialogs.so";
    setLocale(nullptr, "de_AT.UTF-8");
    // Only the English help: the German user gets it.
    EXPECT_EQ(FindDriverFolderFile(module, L"FaxHelp"), L"");
    fs::create_directories(folder / "FaxHelp");
    EXPECT_EQ(FindDriverFolderFile(module, L"FaxHelp"), w(folder / "FaxHelp"));
    fs::create_directories(folder / "FaxHelp.de");
    EXPECT_EQ(FindDriverFolderFile(module, L"FaxHelp"), w(folder / "FaxHelp.de"));
    EXPECT_EQ(BuildLocalizedFilePath(0x0407, module, L"/styles", L"Cover.xml"), L"/styles/Cover.de.xml");

    // The style file: the language, its default form, its primary language, 1033, then the base.
    const std::wstring styles = w(folder);
    EXPECT_EQ(FindLocalizedXmlFile(0x0C07, styles, L"Styles"), styles + L"/Styles.xml"); // none: the last
    writeFile(folder / "Styles.xml", "<r/>");
    EXPECT_EQ(FindLocalizedXmlFile(0x0C07, styles, L"Styles"), styles + L"/Styles.xml");
    writeFile(folder / "Styles.de.xml", "<r/>");
    EXPECT_EQ(FindLocalizedXmlFile(0x0C07, styles, L"Styles"), styles + L"/Styles.de.xml");
    writeFile(folder / "Styles.neutral.xml", "<r/>");
    EXPECT_EQ(FindLocalizedXmlFile(0x0411, styles, L"Styles"), styles + L"/Styles.neutral.xml");
}

TEST(FaxLocalizer, StringTablesAndFormatting)
{
    static const StringEntry table[] = {{600, L"Sending failed (%s)."}, {602, L"Job %d of %d"}};
    RegisterStringTable(table);
    const fs::path folder = moduleFolder();
    writeFile(folder / "FaxDialogs.de.xml",
              "<resources><strings><string id=\"602\">Auftrag %d von %s</string></strings></resources>");
    setLocale(nullptr, "de_DE");
    CLocalizedString own(CLocalizedString::OwnLocalizer{}, folder / "FaxDialogs.so");
    EXPECT_TRUE(own.Load(600)); // from the table alone
    EXPECT_EQ(own.Text(), L"Sending failed (%s).");
    EXPECT_TRUE(own.Load(602));
    EXPECT_EQ(own.Text(), L"Auftrag %d von %s");
    EXPECT_FALSE(own.Load(603));
    EXPECT_EQ(own.Text(), L"");
    CLocalizedString plain; // the module's localiser, not loaded: the table's text
    EXPECT_TRUE(plain.Load(602));
    EXPECT_EQ(plain.Text(), L"Job %d of %d");

    // A translated format that asks for what was not passed writes that conversion as it stands.
    struct Case {
        std::wstring pattern;
        std::wstring expected;
    } cases[] = {
        {L"Auftrag %d von %s", L"Auftrag 3 von %s"},
        {L"%s: %08X", L"Fax: 80004005"},
        {L"%5.2s|%-4d|%%|%c", L"   Fa|3   |%|%c"},
        {L"%ls %lu %x", L"Fax 3 80004005"},
        {L"%n %p %999999999d", L"%n %p " + std::wstring(1024 - 1, L' ') + L"3"},
        {L"trailing %", L"trailing %"},
    };
    std::vector<std::wstring> got;
    got.push_back(FormatText(cases[0].pattern, 3, 5));
    got.push_back(FormatText(cases[1].pattern, L"Fax", 0x80004005u));
    got.push_back(FormatText(cases[2].pattern, std::wstring(L"Fax"), 3));
    got.push_back(FormatText(cases[3].pattern, L"Fax", 3u, 0x80004005u));
    got.push_back(FormatText(cases[4].pattern, 3));
    got.push_back(FormatText(cases[5].pattern));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(got[i], cases[i].expected) << plat::toUtf8(cases[i].pattern);
    own.Format(L"%s/%d", L"a", 1);
    EXPECT_EQ(own.Text(), L"a/1");
}

} // namespace
