// The localisation classes in the tray configurator's build: the default translator, the server
// initialised without caching, the table of translators, and threads translating at once.
#include "alertbase/Localize.h"

#include "Localization/IQVRLocalize_CALDER.h"
#include "TrayTestHome.h"
#include "plat/text.h"
#include "qvrtest/confighome.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Alert::Localize;

namespace {

std::vector<std::pair<int, LONG>> g_inits;

// A localization server that records its initialisation, gives "hb" as the system's language and
// answers "[text]".
class StubLocalize : public plat::com::ComObject<IQVRLocalize_CALDER> {
public:
    HRESULT Initialize(int flags, LONG doCache) override
    {
        g_inits.emplace_back(flags, doCache);
        return S_OK;
    }
    HRESULT InitializeWithLocale(int flags, LONG doCache, const BSTR&) override
    {
        g_inits.emplace_back(-flags, doCache);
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
        *locale = BSTR(L"HB");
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

class TrayLocalize : public ::testing::Test {
protected:
    void SetUp() override
    {
        Localize::UseTrayBuild();
        plat::com::registerClass(CLSID_QVRLocalize_CALDER, &plat::com::createObject<StubLocalize>);
        g_inits.clear();
    }
    void TearDown() override { plat::com::unregisterClass(CLSID_QVRLocalize_CALDER); }
    // A string map "de.xml" in a folder of this test.
    static std::string mapFolder()
    {
        std::filesystem::path folder = qvrtest::currentHome().root() / "maps";
        traytest::writeFile(folder / "de.xml", "<strings><string en=\"Jam\" local=\"Stau\"/>"
                                               "<string en=\"Empty\" local=\"\"/></strings>");
        return folder.string();
    }
};

} // namespace

TEST_F(TrayLocalize, TranslatorsAndTheDefaultPath)
{
    const std::string folder = mapFolder();
    struct Case {
        std::string entry; // the "UI"/"Localize" entry; none when empty
        const wchar_t* locale;
        bool rightToLeft;
        const wchar_t* jam;   // what "Jam" becomes
        const wchar_t* empty; // what "Empty" becomes
        std::vector<std::pair<int, LONG>> inits;
    };
    const Case cases[] = {
        {"", L"hb", true, L"[Jam]", L"[Empty]", {{3, 0}}},
        {"<Localize><locale>de</locale><translator type=\"CommonLocalize\"><genmode>1</genmode>"
         "</translator></Localize>",
         L"hb",
         true,
         L"[Jam]",
         L"[Empty]",
         {{0x83, 0}}},
        {"<Localize><locale>ab</locale><translator type=\"commonlocalize\"><ignoremui>1</ignoremui>"
         "</translator></Localize>",
         L"ab",
         true,
         L"[Jam]",
         L"[Empty]",
         {{-3, 1}}},
        {"<Localize><locale>de</locale><translator type=\"XMLMAP\"><path>" + folder +
             "</path></translator></Localize>",
         L"de",
         false,
         L"Stau",
         L"",
         {}},
        {"<Localize><locale>de</locale><translator type=\"GOOGLE\"><docache>1</docache><cachepath>" + folder +
             "</cachepath></translator></Localize>",
         L"de",
         false,
         L"Stau",
         L"Empty",
         {}},
        {"<Localize><locale>de</locale><translator type=\"google\"><cachepath>" + folder +
             "</cachepath></translator></Localize>",
         L"de",
         false,
         L"Jam",
         L"Empty",
         {}},
        {"<Localize><locale>EN</locale><translator type=\"xmlmap\"><path>" + folder +
             "</path></translator></Localize>",
         L"EN",
         false,
         L"Jam",
         L"Empty",
         {}},
        {"<Localize><locale>de</locale></Localize>", L"de", false, L"Jam", L"Empty", {}},
        {"<Localize><locale>hb</locale><translator type=\"other\"/></Localize>",
         L"hb",
         false,
         L"Jam",
         L"Empty",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        g_inits.clear();
        qvrtest::ConfigHome home(c.entry.empty() ? "" : qvrtest::uiSection(c.entry + "<appdata/>"));
        Localize loc;
        EXPECT_EQ(loc.GetLocale(), c.locale);
        EXPECT_EQ(loc.IsRightToLeft(), c.rightToLeft);
        std::wstring out;
        EXPECT_TRUE(loc.GetLocalizedString(L"Jam", out));
        EXPECT_EQ(out, c.jam);
        EXPECT_TRUE(loc.GetLocalizedString(L"Empty", out));
        EXPECT_EQ(out, c.empty);
        EXPECT_EQ(g_inits, c.inits);
    }
}

TEST_F(TrayLocalize, TitlesAreReplacedOnceEvenWhereTitleAndNameAgree)
{
    qvrtest::ConfigHome home(
        qvrtest::uiSection("<Localize><translator type=\"other\"/></Localize><appdata/>"));
    Localize loc;
    std::wstring out;
    loc.GetLocalizedString(L"Calder Wexley has found a problem", out);
    EXPECT_EQ(out.find(L"Calder Calder"), std::wstring::npos) << plat::toUtf8(out);
    loc.GetLocalizedString(L"WEXLEY", out);
    EXPECT_EQ(out, L"WEXLEY");
}

TEST_F(TrayLocalize, EightThreadsTranslateAtOnce)
{
    const std::string folder = mapFolder();
    for (const char* type : {"google", "xmlmap", "commonlocalize"}) {
        SCOPED_TRACE(type);
        qvrtest::ConfigHome home(
            qvrtest::uiSection(std::string("<Localize><locale>de</locale><translator type=\"") + type +
                               "\"><docache>1</docache><cachepath>" + folder + "</cachepath><path>" + folder +
                               "</path><ignoremui>1</ignoremui></translator></Localize><appdata/>"));
        Localize loc;
        std::vector<std::thread> threads;
        std::vector<std::wstring> results(8);
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                for (int n = 0; n < 50; ++n)
                    loc.GetLocalizedString(L"Jam", results[i]);
            });
        for (std::thread& t : threads)
            t.join();
        for (const std::wstring& r : results)
            EXPECT_EQ(r, std::string(type) == "commonlocalize" ? L"[Jam]" : L"Stau");
    }
}
