// The three string modules over their stores, with the cache on and off: keys, duplicates, other
// locales, files made later, English, the status monitor's fallbacks, its line rule and the
// stores' encodings.
#include "AppLocModule.h"
#include "PSULocModule.h"
#include "SMLocModule.h"
#include "StoreFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using storefiles::Encoding;

namespace {

// What a lookup left in an output the module did not write.
constexpr const wchar_t* kUntouched = L"untouched";

struct Store {
    std::string path; // below Strings/
    std::string text;
    Encoding encoding = Encoding::utf8;
};

struct Case {
    const char* name;
    int module; // 1 App, 2 SM, 4 PSU
    bool cache;
    std::vector<Store> stores;
    const wchar_t* locale;    // the module's locale
    const wchar_t* askLocale; // null: the module's own
    const wchar_t* text;
    bool found;
    const wchar_t* out;
};

// A module of the id.
std::unique_ptr<ILocModule> makeModule(int id)
{
    if (id == 1)
        return std::make_unique<AppLocModule>();
    if (id == 2)
        return std::make_unique<SMLocModule>();
    return std::make_unique<PSULocModule>();
}

const std::string kSave = "<strings><string en=\" Save \" local=\"Enregistrer\"/></strings>";
const std::string kTwice =
    "<strings><string en=\"Print\" local=\"first\"/><string en=\" P rint \" local=\"later\"/></strings>";
const std::string kPanel = "[STRING]\nCancel=Annuler\nEmpty=\nQuoted=\" Oui \"\n";
// What a line cut after 599 characters would leave as a key of its own.
const std::wstring kTailKey(106, L'x');
const std::string kStatus = "Ready.=Prête\nToner low:=Toner bas\nTwo=ab\nOne=a\nEnd=\nDup=first\nDup=later\n";

const Case kCases[] = {
    // Key normalisation: the cache ignores blanks and case, a direct read only case.
    {"cached key without blanks",
     1,
     true,
     {{"App/FN.xml", kSave}},
     L"FN",
     nullptr,
     L"save",
     true,
     L"Enregistrer"},
    {"cached key spaced", 1, true, {{"App/FN.xml", kSave}}, L"FN", nullptr, L"S a v e", true, L"Enregistrer"},
    {"cached key upper", 1, true, {{"App/FN.xml", kSave}}, L"FN", nullptr, L"SAVE", true, L"Enregistrer"},
    {"direct key with its blanks",
     1,
     false,
     {{"App/FN.xml", kSave}},
     L"FN",
     nullptr,
     L" SAVE ",
     true,
     L"Enregistrer"},
    {"direct key without its blanks",
     1,
     false,
     {{"App/FN.xml", kSave}},
     L"FN",
     nullptr,
     L"Save",
     false,
     kUntouched},
    // Duplicates: the cache keeps the later, a direct read the earlier.
    {"cached duplicate", 1, true, {{"App/FN.xml", kTwice}}, L"FN", nullptr, L"print", true, L"later"},
    {"direct duplicate", 1, false, {{"App/FN.xml", kTwice}}, L"FN", nullptr, L"PRINT", true, L"first"},
    // Only A to Z fold.
    {"accented capital differs",
     1,
     true,
     {{"App/FN.xml", "<strings><string en=\"\xC3\x89t\xC3\xA9\" local=\"summer\"/></strings>"}},
     L"FN",
     nullptr,
     L"\u00e9t\u00e9",
     false,
     kUntouched},
    // Another locale reads its own file.
    {"other locale while cached",
     1,
     true,
     {{"App/FN.xml", kSave}, {"App/GR.xml", "<strings><string en=\"Save\" local=\"Speichern\"/></strings>"}},
     L"FN",
     L"GR",
     L"Save",
     true,
     L"Speichern"},
    {"own locale in other case",
     1,
     true,
     {{"App/FN.xml", kSave}},
     L"FN",
     L"fn",
     L"save",
     true,
     L"Enregistrer"},
    // English: the application store has no exception, the other two answer the text itself.
    {"application EN without a file", 1, true, {}, L"EN", nullptr, L"Save", false, kUntouched},
    {"application EN with its file",
     1,
     true,
     {{"App/EN.xml", kSave}},
     L"EN",
     nullptr,
     L"Save",
     true,
     L"Enregistrer"},
    {"panel EN", 4, true, {}, L"en", nullptr, L"Save", true, L"Save"},
    {"status monitor EN", 2, true, {}, L"EN", nullptr, L"Save", true, L"Save"},
    {"status monitor EN uncached reads a file", 2, false, {}, L"EN", nullptr, L"Save", false, kUntouched},
    // Panel store: INI rules, empty values, the section's case, both encodings.
    {"panel cached", 4, true, {{"PSU/str_FN.dat", kPanel}}, L"FN", nullptr, L"cancel", true, L"Annuler"},
    {"panel quotes dropped",
     4,
     true,
     {{"PSU/str_FN.dat", kPanel}},
     L"FN",
     nullptr,
     L"Quoted",
     true,
     L" Oui "},
    {"panel cached empty value",
     4,
     true,
     {{"PSU/str_FN.dat", kPanel}},
     L"FN",
     nullptr,
     L"Empty",
     false,
     kUntouched},
    {"panel direct empty value",
     4,
     false,
     {{"PSU/str_FN.dat", kPanel}},
     L"FN",
     nullptr,
     L"Empty",
     false,
     L"Empty"},
    {"panel direct missing", 4, false, {}, L"FN", nullptr, L"Cancel", false, L"Cancel"},
    {"panel mixed-case section cached",
     4,
     true,
     {{"PSU/str_FN.dat", "[String]\nCancel=Annuler\n"}},
     L"FN",
     nullptr,
     L"Cancel",
     false,
     kUntouched},
    {"panel mixed-case section direct",
     4,
     false,
     {{"PSU/str_FN.dat", "[String]\nCancel=Annuler\n"}},
     L"FN",
     nullptr,
     L"CANCEL",
     true,
     L"Annuler"},
    {"panel UTF-16LE",
     4,
     true,
     {{"PSU/str_FN.dat", "[STRING]\r\nClose=Fermer \xC3\xA0\r\n", Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"Close",
     true,
     L"Fermer \u00e0"},
    {"panel UTF-8",
     4,
     false,
     {{"PSU/str_FN.dat", "[STRING]\nClose=Fermer \xC3\xA0\n"}},
     L"FN",
     nullptr,
     L"Close",
     true,
     L"Fermer \u00e0"},
    // Status-monitor store: "." and ":" fallbacks, the two-character rule, duplicates, encodings.
    {"status full stop cached",
     2,
     true,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"Ready",
     true,
     L"Prête"},
    {"status full stop direct",
     2,
     false,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"ready",
     true,
     L"Prête"},
    {"status colon cached",
     2,
     true,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"Toner Low",
     true,
     L"Toner bas"},
    {"status colon direct",
     2,
     false,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"Tonerlow",
     true,
     L"Toner bas"},
    {"status two characters count",
     2,
     true,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"Two",
     true,
     L"ab"},
    {"status one character skipped",
     2,
     true,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"One",
     false,
     kUntouched},
    {"status nothing after = skipped",
     2,
     false,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"End",
     false,
     kUntouched},
    {"status cached duplicate",
     2,
     true,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16}},
     L"FN",
     nullptr,
     L"Dup",
     true,
     L"later"},
    {"status direct duplicate",
     2,
     false,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf16}},
     L"FN",
     nullptr,
     L"Dup",
     true,
     L"first"},
    {"status UTF-8 with its mark",
     2,
     true,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf8Bom}},
     L"FN",
     nullptr,
     L"Ready",
     true,
     L"Prête"},
    {"status UTF-8 without a mark is UTF-16",
     2,
     true,
     {{"SM/panel_FN.trs", kStatus, Encoding::utf8}},
     L"FN",
     nullptr,
     L"Two",
     false,
     kUntouched},
    {"status long line read whole",
     2,
     true,
     {{"SM/panel_FN.trs", "Long=" + std::string(700, 'x') + "=tail\n", Encoding::utf16Bom}},
     L"FN",
     nullptr,
     L"Long",
     true,
     nullptr},
    {"status long line has no tail key",
     2,
     true,
     {{"SM/panel_FN.trs", "Long=" + std::string(700, 'x') + "=tail\n", Encoding::utf16Bom}},
     L"FN",
     nullptr,
     kTailKey.c_str(),
     false,
     kUntouched},
    // A locale that would leave the store's folder names no file.
    {"locale leaving the folder",
     1,
     false,
     {{"x.xml", "<strings><string en=\"Save\" local=\"outside\"/></strings>"}},
     L"FN",
     L"../x",
     L"Save",
     false,
     kUntouched},
};

} // namespace

TEST(LocModules, LookupsOverTheStores)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(storefiles::stringsFolder());
        for (const Store& s : c.stores)
            storefiles::write(s.path, s.text, s.encoding);
        auto module = makeModule(c.module);
        module->Initialize(c.locale, c.cache);
        std::wstring out = kUntouched;
        const bool found = c.askLocale != nullptr ? module->GetLocalizedString(c.askLocale, c.text, out)
                                                  : module->GetLocalizedString(c.text, out);
        EXPECT_EQ(found, c.found);
        if (c.out != nullptr)
            EXPECT_EQ(out, c.out);
        else
            EXPECT_EQ(out, std::wstring(700, L'x') + L"=tail");
    }
}

TEST(LocModules, ACachedStoreIsReadOnceAndAnotherLocaleLeavesItAlone)
{
    storefiles::write("App/GR.xml", "<strings><string en=\"Save\" local=\"Speichern\"/></strings>");
    AppLocModule cached;
    cached.Initialize(L"FN", true);
    AppLocModule direct;
    direct.Initialize(L"FN", false);
    std::wstring out;
    // A DE lookup does not fill the FR cache: the FR file made afterwards is still read.
    EXPECT_TRUE(cached.GetLocalizedString(L"GR", L"Save", out));
    storefiles::write("App/FN.xml", kSave);
    EXPECT_TRUE(cached.GetLocalizedString(L"Save", out));
    EXPECT_EQ(out, L"Enregistrer");
    // Once filled, later changes wait for the next Initialize; a direct read sees them at once.
    storefiles::write("App/FN.xml", "<strings><string en=\"Save\" local=\"Sauver\"/></strings>");
    EXPECT_TRUE(cached.GetLocalizedString(L"Save", out));
    EXPECT_EQ(out, L"Enregistrer");
    EXPECT_TRUE(direct.GetLocalizedString(L"Save", out));
    EXPECT_EQ(out, L"Sauver");
    cached.Initialize(L"FN", true);
    EXPECT_TRUE(cached.GetLocalizedString(L"Save", out));
    EXPECT_EQ(out, L"Sauver");

    // A file missing at the first cached lookup stays missing until the next Initialize.
    SMLocModule sm;
    sm.Initialize(L"FN", true);
    EXPECT_FALSE(sm.GetLocalizedString(L"Ready", out));
    storefiles::write("SM/panel_FN.trs", kStatus, Encoding::utf16Bom);
    EXPECT_FALSE(sm.GetLocalizedString(L"Ready", out));
    sm.Initialize(L"FN", true);
    EXPECT_TRUE(sm.GetLocalizedString(L"Ready", out));
}

TEST(LocModules, PickLanguageByTheStoreFiles)
{
    AppLocModule app;
    EXPECT_EQ(app.PickLanguage(L"FN", L"GR"), L"EN");
    storefiles::write("App/GR.xml", kSave);
    EXPECT_EQ(app.PickLanguage(L"FN", L"GR"), L"GR");
    storefiles::write("App/FN.xml", kSave);
    EXPECT_EQ(app.PickLanguage(L"FN", L"GR"), L"FN");
    SMLocModule sm;
    EXPECT_EQ(sm.PickLanguage(L"FN", L"GR"), L"EN");
    storefiles::write("SM/panel_GR.trs", kStatus, Encoding::utf16Bom);
    EXPECT_EQ(sm.PickLanguage(L"FN", L"GR"), L"GR");
    EXPECT_EQ(sm.PickLanguage(L"../SM/panel_GR", L"FN"), L"EN");
}
