#include "localization/Localize.h"

#include "ConfigHome.h"
#include "common/FileUtil.h"
#include "localization/TranslatorFactory.h"
#include "plat/path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A translator from a fixed table that counts its calls; it may report a locale of its own.
class TableTranslator : public ITranslator {
public:
    static inline std::map<std::wstring, std::wstring> table;
    static inline std::wstring reportedLocale;
    static inline std::atomic<int> calls{0};

    // The table's entry; false when it has none.
    bool Translate(const std::wstring& text, std::wstring& out, int module) override
    {
        (void)module;
        ++calls;
        auto it = table.find(text);
        if (it == table.end())
            return false;
        out = it->second;
        return true;
    }
    // Keeps nothing of the settings.
    void Initialize(const std::wstring& configXml) override { (void)configXml; }
    // The locale given, or the one the test set.
    void SetLocale(const std::wstring& locale) override
    {
        m_targetLocale = reportedLocale.empty() ? locale : reportedLocale;
    }
};

// A configuration naming the locale and the translator type, with the table translator filed under
// every type the manager knows.
class LocaleHome {
public:
    LocaleHome(const std::string& locale, const std::string& type = "commonlocalize")
        : config_(uiSection("<Localize><locale>" + locale + "</locale><translator type=\"" + type +
                            "\"><genmode>0</genmode></translator></Localize>"))
    {
        for (const wchar_t* t : {L"commonlocalize", L"xmlmap", L"google"})
            TranslatorFactory::Register(t, [] { return std::make_unique<TableTranslator>(); });
        TableTranslator::calls = 0;
    }
    ~LocaleHome()
    {
        for (const wchar_t* t : {L"commonlocalize", L"xmlmap", L"google"})
            TranslatorFactory::Register(t, {});
        TableTranslator::table.clear();
        TableTranslator::reportedLocale.clear();
    }

private:
    ConfigHome config_;
};

// The folder of the cache files.
fs::path cachedFiles()
{
    return plat::toPath(FileUtil::GetCommonAllUsersFolder()) / "CachedFiles";
}

// The whole file as bytes.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names of the files in a folder.
std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

const std::wstring kDevice =
    L"<?xml version=\"1.0\"?><root><XMLVersion>3</XMLVersion><QVRInfo>"
    L"<About MDL=\"QX 10\" OSVERSION=\"2.3\" STRING=\"About\"/>"
    L"<Copy STRING=\"Copy\"><Copies CURRENT=\"1\" STRING=\"Copies\" UNIT=\"sheets\"/></Copy>"
    L"</QVRInfo></root>";
const std::vector<std::wstring> kDeviceAttributes{L"STRING", L"UNIT", L"BUTTONLABEL"};

} // namespace

TEST(Localize, EnglishPassesTextsUnchanged)
{
    LocaleHome home("en");
    TableTranslator::table = {{L"Wexley", L"other"}};
    Localize loc;
    EXPECT_EQ(loc.GetLocale(), L"en");
    std::wstring out;
    EXPECT_TRUE(loc.GetLocalizedString(L"Calder Wexley and Wexley", out));
    EXPECT_EQ(out, L"Calder Wexley and Wexley");
    EXPECT_TRUE(loc.GetLocalizedString(L"Wexley", out, 2));
    EXPECT_EQ(out, L"Wexley");
    EXPECT_EQ(loc.LocalizeDeviceXml(kDevice, kDeviceAttributes), kDevice);
    EXPECT_EQ(TableTranslator::calls, 0);
}

TEST(Localize, LanguageFlagsFromTheCommonTranslatorsLocale)
{
    struct Case {
        const char* type;
        const wchar_t* reported;
        const wchar_t* locale;
        bool rightToLeft, longString;
    } cases[] = {
        {"commonlocalize", L"HB", L"hb", true, true}, {"CommonLocalize", L"ru", L"ru", false, true},
        {"commonlocalize", L"b", L"b", true, true},   {"commonlocalize", L"de", L"de", false, false},
        {"xmlmap", L"", L"ru", false, false},         {"nosuchtype", L"", L"ru", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LocaleHome home("ru", c.type);
        TableTranslator::reportedLocale = c.reported;
        Localize loc;
        EXPECT_EQ(loc.GetLocale(), c.locale);
        EXPECT_EQ(loc.IsRightToLeft(), c.rightToLeft);
        EXPECT_EQ(loc.IsLongStringLanguage(), c.longString);
        EXPECT_FALSE(loc.IsMediumStringLanguage());
    }
}

TEST(Localize, TranslationsAreCachedAndTheTitlesReplaced)
{
    LocaleHome home("fr", "xmlmap");
    TableTranslator::table = {{L"Hello", L"Bonjour Wexley"},
                              {L"Title", L"Veltor Wexley, Ossin Printer Manager"}};
    Localize loc;
    std::wstring out;
    EXPECT_TRUE(loc.GetLocalizedString(L"Hello", out));
    EXPECT_EQ(out, L"Bonjour Calder Wexley");
    EXPECT_TRUE(loc.GetLocalizedString(L"Hello", out));
    EXPECT_EQ(TableTranslator::calls, 1);
    // The titles first, then the name also inside the inserted title.
    loc.GetLocalizedString(L"Title", out);
    EXPECT_EQ(out, L"Calder Calder Wexley, Calder Calder Wexley");
    // Not found: English, asked again next time.
    EXPECT_TRUE(loc.GetLocalizedString(L"Unknown", out));
    EXPECT_EQ(out, L"Unknown");
    loc.GetLocalizedString(L"Unknown", out);
    EXPECT_EQ(TableTranslator::calls, 4);
}

TEST(Localize, CacheFileIsWrittenExactlyAndReadBack)
{
    LocaleHome home("fr", "xmlmap");
    const std::wstring odd = L"a & \"b\" <c>";
    TableTranslator::table = {{L"Hello", L"Bonjour"}, {odd, L"x<y>&\"z\""}};
    {
        Localize loc;
        std::wstring out;
        loc.GetLocalizedString(L"Hello", out);
        loc.GetLocalizedString(odd, out);
    }
    EXPECT_EQ(readFile(cachedFiles() / "LocalizeFile.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?><strings>\r\n<LangCode ID=\"fr\" />\r\n"
              "\t<string EN=\"Hello\" LOCAL=\"Bonjour\" />\r\n"
              "\t<string EN=\"a &amp; &quot;b&quot; &lt;c&gt;\" LOCAL=\"x&lt;y&gt;&amp;&quot;z&quot;\" />\r\n"
              "</strings>");
    TableTranslator::table.clear();
    TableTranslator::calls = 0;
    Localize again;
    std::wstring out;
    again.GetLocalizedString(odd, out);
    EXPECT_EQ(out, L"x<y>&\"z\"");
    again.GetLocalizedString(L"Hello", out);
    EXPECT_EQ(out, L"Bonjour");
    EXPECT_EQ(TableTranslator::calls, 0);
}

TEST(Localize, AnotherLocalesCacheFileIsIgnoredAndRewritten)
{
    LocaleHome home("de", "xmlmap");
    fs::create_directories(cachedFiles());
    std::ofstream(cachedFiles() / "LocalizeFile.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\" ?><strings>\r\n<LangCode ID=\"fr\" />\r\n"
           "\t<string EN=\"Hello\" LOCAL=\"Bonjour\" />\r\n</strings>";
    TableTranslator::table = {{L"Hello", L"Hallo"}};
    {
        Localize loc;
        std::wstring out;
        loc.GetLocalizedString(L"Hello", out);
        EXPECT_EQ(out, L"Hallo");
    }
    EXPECT_EQ(readFile(cachedFiles() / "LocalizeFile.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?><strings>\r\n<LangCode ID=\"de\" />\r\n"
              "\t<string EN=\"Hello\" LOCAL=\"Hallo\" />\r\n</strings>");
}

TEST(Localize, TagsAreReplacedInTheTranslation)
{
    LocaleHome home("fr", "xmlmap");
    TableTranslator::table = {{L"Device at ^[LOCATION]^ (^[N]^)", L"Appareil a ^[LOCATION]^ (^[N]^)"}};
    Localize loc;
    const std::wstring text = L"Device at ^[LOCATION]^ (^[N]^)";
    std::wstring out;
    EXPECT_TRUE(loc.GetLocalizedStringWithTags(text, L"^[LOCATION]^^[N]^  ", L"^[Room 5]^^[2]^", out));
    EXPECT_EQ(out, L"Appareil a Room 5 (2)");
    EXPECT_TRUE(loc.GetLocalizedStringWithTags(text, out, {{L"^[N]^", L"3"}}));
    EXPECT_EQ(out, L"Appareil a ^[LOCATION]^ (3)");
    // No tags: false, the translation is there.
    EXPECT_FALSE(loc.GetLocalizedStringWithTags(text, L"", L"", out));
    EXPECT_EQ(out, L"Appareil a ^[LOCATION]^ (^[N]^)");
    // A tag the English text lacks.
    EXPECT_FALSE(loc.GetLocalizedStringWithTags(text, L"^[OTHER]^", L"^[x]^", out));
    // Malformed runs leave out untouched.
    for (auto [names, values] : {std::pair{L"^[LOCATION", L"^[x]^"}, std::pair{L"^[LOCATION]^", L"x"},
                                 std::pair{L"]^LOCATION^[", L"^[x]^"}}) {
        out = L"kept";
        EXPECT_FALSE(loc.GetLocalizedStringWithTags(text, names, values, out));
        EXPECT_EQ(out, L"kept");
    }
}

TEST(Localize, StructureHash)
{
    EXPECT_EQ(Localize::StructureHash(L"abc"), 86u);
    EXPECT_EQ(Localize::StructureHash(L""), 0u);
}

TEST(Localize, DeviceDocumentsThroughTheirCacheFile)
{
    LocaleHome home("fr", "xmlmap");
    TableTranslator::table = {{L"About", L"A propos"},
                              {L"Copy", L"Copie"},
                              {L"Copies", L"Exemplaires"},
                              {L"sheets", L"feuilles"},
                              {L"Tray", L"Bac"}};
    const std::wstring localized = L"<?xml version=\"1.0\"?><root><XMLVersion>3</XMLVersion><QVRInfo>"
                                   L"<About MDL=\"QX 10\" OSVERSION=\"2.3\" STRING=\"A propos\"/>"
                                   L"<Copy STRING=\"Copie\"><Copies CURRENT=\"1\" STRING=\"Exemplaires\" "
                                   L"UNIT=\"feuilles\"/></Copy></QVRInfo></root>";
    std::string name = "fr_QX 10_2.3_" + std::to_string(Localize::StructureHash(L"AboutCopyCopies")) + ".xml";
    {
        Localize loc;
        EXPECT_EQ(loc.LocalizeDeviceXml(kDevice, kDeviceAttributes), localized);
        EXPECT_TRUE(fs::exists(cachedFiles() / name));
    }
    // The cache file answers, with no translator call, for a document of other values too.
    TableTranslator::table.clear();
    TableTranslator::calls = 0;
    Localize loc;
    std::wstring other = kDevice;
    other.replace(other.find(L"CURRENT=\"1\""), 11, L"CURRENT=\"7\"");
    std::wstring expected = localized;
    expected.replace(expected.find(L"CURRENT=\"1\""), 11, L"CURRENT=\"7\"");
    EXPECT_EQ(loc.LocalizeDeviceXml(other, kDeviceAttributes, L"QVRInfo"), expected);
    EXPECT_EQ(TableTranslator::calls, 0);
    // An added element is another structure: another file.
    std::wstring added = kDevice;
    added.insert(added.find(L"</QVRInfo>"), L"<Tray STRING=\"Tray\"/>");
    EXPECT_NE(loc.LocalizeDeviceXml(added, kDeviceAttributes).find(L"<Tray STRING=\"Tray\"/>"),
              std::wstring::npos);
    EXPECT_EQ(filesIn(cachedFiles()).size(), 3u); // with LocalizeFile.xml
    // Not a document: unchanged.
    EXPECT_EQ(loc.LocalizeDeviceXml(L"<root><QVRInfo>", kDeviceAttributes), L"<root><QVRInfo>");
}

TEST(Localize, CacheFileOfAnotherStructureUnderTheSameNameIsNotCopied)
{
    LocaleHome home("fr", "xmlmap");
    TableTranslator::table = {{L"About", L"A propos"}, {L"Copy", L"Copie"}, {L"Copies", L"Exemplaires"}};
    std::string name = "fr_QX 10_2.3_" + std::to_string(Localize::StructureHash(L"AboutCopyCopies")) + ".xml";
    fs::create_directories(cachedFiles());
    // Same name, another structure (Copy and Copies swapped): its labels belong elsewhere.
    std::ofstream(cachedFiles() / name) << "<root><QVRInfo><About STRING=\"wrong\"/><Copies STRING=\"wrong\">"
                                           "<Copy STRING=\"wrong\"/></Copies></QVRInfo></root>";
    Localize loc;
    std::wstring out = loc.LocalizeDeviceXml(kDevice, kDeviceAttributes);
    EXPECT_EQ(out.find(L"wrong"), std::wstring::npos);
    EXPECT_NE(out.find(L"STRING=\"Exemplaires\""), std::wstring::npos);
    // The file is made again for this structure.
    EXPECT_NE(readFile(cachedFiles() / name).find("<Copy STRING=\"Copie\">"), std::string::npos);
}

TEST(Localize, DeviceModelCannotLeaveTheCacheFolder)
{
    LocaleHome home("fr", "xmlmap");
    Localize loc;
    std::wstring doc =
        L"<root><QVRInfo><About MDL=\"../../x\" OSVERSION=\"/etc\" STRING=\"a\"/></QVRInfo></root>";
    loc.LocalizeDeviceXml(doc, kDeviceAttributes);
    EXPECT_EQ(filesIn(cachedFiles()),
              std::set<std::string>{"fr_.._.._x__etc_" + std::to_string(Localize::StructureHash(L"About")) +
                                    ".xml"});
    // A model the C locale cannot convert makes a UTF-8 file name.
    loc.LocalizeDeviceXml(L"<root><QVRInfo><About MDL=\"Mod\u00e8le\" STRING=\"a\"/></QVRInfo></root>",
                          kDeviceAttributes);
    EXPECT_TRUE(fs::exists(
        cachedFiles() / ("fr_Mod\xc3\xa8le_" + std::to_string(Localize::StructureHash(L"About")) + ".xml")));
}

TEST(Localize, XmlAttributesBelowAPathExceptSkippedElements)
{
    LocaleHome home("fr", "xmlmap");
    TableTranslator::table = {{L"a", L"A"}, {L"b", L"B"}, {L"c", L"C"}};
    Localize loc;
    const std::wstring doc = L"<r t=\"a\"><s t=\"b\"><u t=\"c\"/></s><k t=\"a\"><u t=\"b\"/></k></r>";
    EXPECT_EQ(loc.LocalizeXml(doc, L"t", L"r", {L"K"}),
              L"<r t=\"A\"><s t=\"B\"><u t=\"C\"/></s><k t=\"a\"><u t=\"b\"/></k></r>");
    EXPECT_EQ(loc.LocalizeXml(doc, L"t", L"r/s"),
              L"<r t=\"a\"><s t=\"B\"><u t=\"C\"/></s><k t=\"a\"><u t=\"b\"/></k></r>");
    EXPECT_EQ(loc.LocalizeXml(L"<?xml version=\"1.0\"?><r t=\"a\" v=\"\"/>", L"t"),
              L"<?xml version=\"1.0\"?><r t=\"A\" v=\"\"/>");
    EXPECT_EQ(loc.LocalizeXml(L"<r t=", L"t"), L"<r t=");
    EXPECT_EQ(loc.LocalizeXml(L"<r t=", L"t", L"r"), L"<r t=");
}

TEST(Localize, WorkersAndTheUIThreadShareTheCache)
{
    LocaleHome home("fr", "xmlmap");
    for (int i = 0; i < 50; ++i)
        TableTranslator::table[std::to_wstring(i)] = L"t" + std::to_wstring(i);
    Localize loc;
    std::vector<std::thread> workers;
    std::atomic<int> wrong{0};
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < 50; ++i) {
                    std::wstring out;
                    loc.GetLocalizedString(std::to_wstring(i), out);
                    if (out != L"t" + std::to_wstring(i))
                        ++wrong;
                }
        });
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(TableTranslator::calls, 50);
}
