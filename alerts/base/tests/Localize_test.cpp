#include "alertbase/CommonLocalize.h"
#include "alertbase/GoogleTranslator.h"
#include "alertbase/Localize.h"
#include "alertbase/XmlMapTranslator.h"

#include "qvrtest/confighome.h"

using AlertConfigHome = qvrtest::ConfigHome;
using qvrtest::section;
#include "plat/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using Alert::Localize;

namespace {

namespace fs = std::filesystem;

struct ServerLog {
    std::vector<std::pair<int, LONG>> initialize;
    std::vector<std::pair<int, LONG>> initializeWithLocale;
    std::wstring muiLocale = L"hb";
};
ServerLog g_server;

// A localization server that records its initialisation and answers "[text]" for every text.
class RecordingLocalize : public plat::com::ComObject<IQVRLocalize_CALDER> {
public:
    HRESULT Initialize(int flags, LONG doCache) override
    {
        g_server.initialize.emplace_back(flags, doCache);
        return S_OK;
    }
    HRESULT InitializeWithLocale(int flags, LONG doCache, const BSTR&) override
    {
        g_server.initializeWithLocale.emplace_back(flags, doCache);
        return S_OK;
    }
    HRESULT UnInitialize() override { return S_OK; }
    HRESULT GetString(const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetStringForLocale(const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetStringFromModule(int, const BSTR& en, BSTR* local) override
    {
        *local = BSTR(L"[" + en.str() + L"]");
        return S_OK;
    }
    HRESULT GetStringFromModuelAndLocale(int, const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetLocaMUIlID(BSTR* locale) override
    {
        *locale = BSTR(g_server.muiLocale);
        return S_OK;
    }
    HRESULT GetLocaMUIlIDandLangId(int*, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetPriority(ENUM_QVR_LOC_MODULE, int) override { return S_OK; }
    HRESULT OnInstallUnInstall(int) override { return S_OK; }
    HRESULT IsClientTypeValid(tagLocalizationClientType) override { return S_OK; }
    HRESULT get_clientType(tagLocalizationClientType*) override { return S_OK; }
    HRESULT put_clientType(tagLocalizationClientType) override { return S_OK; }
    HRESULT GetTypeInfoCount(UINT* c) override
    {
        *c = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

class AlertLocalize : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::com::registerClass(CLSID_QVRLocalize_CALDER, &plat::com::createObject<RecordingLocalize>);
        g_server = ServerLog{};
    }
    void TearDown() override { plat::com::unregisterClass(CLSID_QVRLocalize_CALDER); }
    // The configuration with a "UI"/"Localize" entry (none when empty).
    static std::unique_ptr<AlertConfigHome> configure(const std::string& localize)
    {
        return std::make_unique<AlertConfigHome>(section("UI", localize + "<appdata/>"));
    }
    // A string map file of the locale in a folder of this test.
    static fs::path mapFolder(const std::string& locale, const std::string& entries)
    {
        fs::path folder = qvrtest::currentHome().root() / "maps";
        fs::create_directories(folder);
        std::ofstream(folder / (locale + ".xml")) << "<strings>" << entries << "</strings>";
        return folder;
    }
};

} // namespace

TEST_F(AlertLocalize, NoEntryMeansEnglishLeftToRightAndNoServer)
{
    auto home = configure("");
    Localize loc;
    EXPECT_FALSE(loc.HasTranslator());
    EXPECT_EQ(loc.GetLocale(), L"en");
    EXPECT_FALSE(loc.IsRightToLeft());
    std::wstring out;
    EXPECT_TRUE(loc.GetLocalizedString(L"Paper jam", out));
    EXPECT_EQ(out, L"Paper jam");
    EXPECT_TRUE(g_server.initialize.empty());
    // Product titles are replaced all the same, each once (the OEM name holds the product word);
    // capitals are not the product word.
    loc.GetLocalizedString(L"Veltor Wexley, Calder Wexley and Wexley, WEXLEY", out);
    EXPECT_EQ(out, L"Calder Wexley, Calder Wexley and Calder Wexley, WEXLEY");
}

TEST_F(AlertLocalize, CommonLocalizeAsksTheServerWithCachingOn)
{
    struct Case {
        const char* translator;
        std::pair<int, LONG> init;
        bool withLocale;
        const wchar_t* locale;
        bool rightToLeft;
    } cases[] = {
        {"<translator type=\"CommonLocalize\"/>", {3, 1}, false, L"hb", true},
        {"<translator type=\"commonlocalize\"><genmode>1</genmode></translator>",
         {0x83, 1},
         false,
         L"hb",
         true},
        {"<translator type=\"commonlocalize\"><ignoremui>1</ignoremui></translator>",
         {3, 1},
         true,
         L"ar",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translator);
        g_server = ServerLog{};
        auto home = configure(std::string("<Localize><locale>AR</locale>") + c.translator + "</Localize>");
        Localize loc;
        const auto& calls = c.withLocale ? g_server.initializeWithLocale : g_server.initialize;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.init);
        EXPECT_EQ(loc.GetLocale(), c.locale);
        EXPECT_EQ(loc.IsRightToLeft(), c.rightToLeft);
        std::wstring out;
        loc.GetLocalizedString(L"Toner low", out);
        EXPECT_EQ(out, L"[Toner low]");
    }
}

TEST_F(AlertLocalize, TagsAreFilledIntoTheTranslation)
{
    struct Case {
        const wchar_t* english;
        const wchar_t* names;
        const wchar_t* values;
        bool result;
        const wchar_t* out;
    } cases[] = {
        {L"^[N]^ of ^[M]^ pages", L"^[N]^^[M]^", L"^[3]^^[9]^", true, L"3 of 9 pages"},
        {L"^[N]^ of ^[M]^ pages", L"^[N]^^[M]^", L"^[3]^", false, L"unchanged"},
        {L"^[N]^ pages", L"", L"", false, L"^[N]^ pages"},
        {L"^[N]^ pages", L"^[N]^^[N]^", L"^[1]^^[2]^", true, L"1 pages"},
        {L"^[N]^ pages", L"^[N]^^[X]^", L"^[1]^^[2]^", false, L"1 pages"},
        {L"^[N]^ pages", L"^[N]^ ", L"^[1]^^[2]^", false, L"unchanged"},
        {L"^[N]^", L"^[N]^", L"^[]^", false, L""},
    };
    auto home = configure("");
    Localize loc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        std::wstring out = L"unchanged";
        EXPECT_EQ(loc.GetLocalizedStringWithTags(c.english, c.names, c.values, out), c.result);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(AlertLocalize, TranslationThatLostATagFillsTheEarlierOnes)
{
    fs::path folder = mapFolder("fr", "<string en=\"^[A]^ and ^[B]^\" local=\"^[A]^ et\"/>");
    auto home = configure("<Localize><locale>fr</locale><translator type=\"xmlmap\"><path>" +
                          folder.string() + "</path></translator></Localize>");
    Localize loc;
    std::wstring out;
    EXPECT_FALSE(loc.GetLocalizedStringWithTags(L"^[A]^ and ^[B]^", L"^[B]^^[A]^", L"^[2]^^[1]^", out));
    EXPECT_EQ(out, L"1 et");
    EXPECT_EQ(loc.GetLocale(), L"fr");
    EXPECT_FALSE(loc.IsRightToLeft());
}

TEST_F(AlertLocalize, FileTranslatorsReadTheirMaps)
{
    fs::path folder =
        mapFolder("de", "<string en=\"Jam\" local=\"Stau\"/><string en=\"Empty\" local=\"\"/>"
                        "<string en=\"jam\" local=\"klein\"/><other en=\"Open\" local=\"Offen\"/>");
    std::wstring settings = L"<translator><path>" + plat::fromUtf8(folder.string()) +
                            L"</path><docache>1</docache>"
                            L"<cachepath>" +
                            plat::fromUtf8(folder.string()) + L"</cachepath></translator>";
    Alert::XmlMapTranslator map;
    map.Initialize(settings);
    map.SetLocale(L"de");
    Alert::GoogleTranslator cache;
    cache.Initialize(settings);
    cache.SetLocale(L"de");
    struct Case {
        const wchar_t* text;
        bool mapResult;
        const wchar_t* mapOut;
        const wchar_t* cacheOut;
    } cases[] = {
        {L"Jam", true, L"Stau", L"Stau"},    {L"jam", true, L"klein", L"klein"},
        {L"Jam ", false, L"Jam ", L"Jam "},  {L"Empty", true, L"", L"Empty"},
        {L"Open", true, L"Offen", L"Offen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::wstring out;
        EXPECT_EQ(map.Translate(c.text, out, 1), c.mapResult);
        EXPECT_EQ(out, c.mapOut);
        EXPECT_TRUE(cache.Translate(c.text, out, 1));
        EXPECT_EQ(out, c.cacheOut);
    }
    // English in capitals reads no file; a cache that is off answers English.
    map.SetLocale(L"EN");
    std::wstring out;
    EXPECT_TRUE(map.Translate(L"Jam", out, 1));
    EXPECT_EQ(out, L"Jam");
    Alert::GoogleTranslator off;
    off.Initialize(L"<translator><cachepath>" + plat::fromUtf8(folder.string()) +
                   L"</cachepath></translator>");
    off.SetLocale(L"de");
    EXPECT_TRUE(off.Translate(L"Jam", out, 1));
    EXPECT_EQ(out, L"Jam");
    // A locale never names a file outside the folder.
    Alert::XmlMapTranslator outside;
    outside.Initialize(settings);
    outside.SetLocale(L"../maps/de");
    EXPECT_FALSE(outside.Translate(L"Jam", out, 1));
}

TEST_F(AlertLocalize, UnknownOrBrokenTranslatorKeepsEnglish)
{
    for (const char* entry : {"<Localize><translator type=\"other\"/></Localize>",
                              "<Localize><locale>hb</locale></Localize>", "<Other/>"}) {
        SCOPED_TRACE(entry);
        auto home = configure(entry);
        Localize loc;
        EXPECT_FALSE(loc.HasTranslator());
        EXPECT_FALSE(loc.IsRightToLeft());
        std::wstring out;
        loc.GetLocalizedString(L"Jam", out);
        EXPECT_EQ(out, L"Jam");
    }
    auto home = configure("<Localize><translator type=\"GOOGLE\"/></Localize>");
    EXPECT_TRUE(Localize().HasTranslator());
}

TEST_F(AlertLocalize, LocalizeXmlSkipsNamedSubtrees)
{
    auto home = configure("<Localize><translator type=\"commonlocalize\"/></Localize>");
    Localize loc;
    std::wstring xml = L"<page text=\"P\"><item text=\"I\"/><SCRIPT text=\"S\"><item text=\"T\"/></SCRIPT>"
                       L"<item other=\"O\"/></page>";
    EXPECT_EQ(loc.LocalizeXml(xml, L"text", L"page", {L"script"}),
              L"<page text=\"[P]\"><item text=\"[I]\"/><SCRIPT text=\"S\"><item text=\"T\"/></SCRIPT>"
              L"<item other=\"O\"/></page>");
    EXPECT_EQ(loc.LocalizeXml(xml, L"text", L"missing"), xml);
    EXPECT_EQ(loc.LocalizeXml(L"not xml", L"text", L"page"), L"not xml");
}

TEST_F(AlertLocalize, SuppliesBuildAlsoAsksForTheSuppliesStrings)
{
    Localize::UseSuppliesBuild();
    struct Case {
        const char* translator;
        int flags;
    } cases[] = {
        {"<translator type=\"commonlocalize\"/>", 7},
        {"<translator type=\"commonlocalize\"><genmode>1</genmode></translator>", 135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translator);
        g_server = ServerLog{};
        auto home = configure(std::string("<Localize>") + c.translator + "</Localize>");
        Localize loc;
        ASSERT_EQ(g_server.initialize.size(), 1u);
        EXPECT_EQ(g_server.initialize[0], std::make_pair(c.flags, LONG{1}));
        // The explicit language is not used: the three forms agree.
        std::wstring two, three;
        loc.GetLocalizedString(L"Order", two);
        loc.GetLocalizedString(L"xx", L"Order", three);
        EXPECT_EQ(two, L"[Order]");
        EXPECT_EQ(three, two);
    }
    Localize::UseSuppliesBuild(false);
}

TEST_F(AlertLocalize, LanguageNameByTheStoredCode)
{
    struct Case {
        const char* locale;
        const wchar_t* name;
    } cases[] = {
        {"gr", L"german"},     {"kr", L"english"},    {"ab", L"english"},
        {"bp", L"portuguese"}, {"pt", L"portuguese"}, {"FN", L"english"},
        {"fn", L"french"},     {"tk", L"turkish"},    {"zz", L"english"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The file translator keeps the code as configured; without a translator the code counts too.
        fs::path folder = mapFolder(c.locale, "<string en=\"Jam\" local=\"J\"/>");
        auto home = configure(std::string("<Localize><locale>") + c.locale +
                              "</locale><translator type=\"xmlmap\"><path>" + folder.string() +
                              "</path></translator></Localize>");
        EXPECT_EQ(Localize().GetLanguageName(), c.name);
        auto bare = configure(std::string("<Localize><locale>") + c.locale + "</locale></Localize>");
        Localize none;
        EXPECT_EQ(none.GetLanguageName(), c.name);
        std::wstring out;
        EXPECT_TRUE(none.GetLocalizedString(c.locale == std::string("gr") ? L"de" : L"en", L"Jam", out));
        EXPECT_EQ(out, L"Jam");
    }
    auto home = configure("");
    EXPECT_EQ(Localize().GetLanguageName(), L"english");
}
