// Status messages and the localization server: the source of the shown text over the installation
// flags, the general-message file and "EN"; the lookup by English text; a test server of each
// build registered by class id that translates, fails, or answers RPC_E_WRONG_THREAD; and the
// suite's own server from a worker thread.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "EngineLab.h"
#include "common/FileUtil.h"
#include "plat/registry.h"

using enginelab::Lab;

namespace {

// What the test servers do, shared by every object they make.
struct Script {
    std::map<std::wstring, std::wstring> translations;
    HRESULT initialize = S_OK;
    int wrongThreadAnswers = 0;
    std::wstring locale;
    int created = 0;
    int calls = 0;
};
Script g_script;

// A localization server of interface I answering from the script.
template <class I> class TestServer : public plat::com::ComObject<I> {
public:
    TestServer() { ++g_script.created; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Initialize(int, LONG) override { return E_NOTIMPL; }
    HRESULT InitializeWithLocale(int module, LONG cache, const BSTR& locale) override
    {
        g_script.locale = locale.str();
        return module == 2 && cache == 1 ? g_script.initialize : E_INVALIDARG;
    }
    HRESULT UnInitialize() override { return S_OK; }
    HRESULT GetString(const BSTR& english, BSTR* out) override
    {
        ++g_script.calls;
        if (g_script.wrongThreadAnswers > 0) {
            --g_script.wrongThreadAnswers;
            return RPC_E_WRONG_THREAD;
        }
        auto it = g_script.translations.find(english.str());
        if (it == g_script.translations.end())
            return E_FAIL;
        *out = BSTR(it->second);
        return S_OK;
    }
    HRESULT GetStringForLocale(const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetStringFromModule(int, const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetStringFromModuelAndLocale(int, const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetLocaMUIlID(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetLocaMUIlIDandLangId(int*, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetPriority(ENUM_QVR_LOC_MODULE, int) override { return E_NOTIMPL; }
    HRESULT OnInstallUnInstall(int) override { return E_NOTIMPL; }
    HRESULT IsClientTypeValid(tagLocalizationClientType) override { return E_NOTIMPL; }
    HRESULT get_clientType(tagLocalizationClientType*) override { return E_NOTIMPL; }
    HRESULT put_clientType(tagLocalizationClientType) override { return E_NOTIMPL; }
};

// The four builds' test servers registered while it lives.
struct Servers {
    Servers()
    {
        g_script = Script{};
        plat::com::registerClass(CLSID_QVRLocalize, &plat::com::createObject<TestServer<IQVRLocalize>>);
        plat::com::registerClass(CLSID_QVRLocalize_TARKIN,
                                 &plat::com::createObject<TestServer<IQVRLocalize_TARKIN>>);
        plat::com::registerClass(CLSID_QVRLocalize_OSSIN,
                                 &plat::com::createObject<TestServer<IQVRLocalize_OSSIN>>);
        plat::com::registerClass(CLSID_QVRLocalize_CALDER,
                                 &plat::com::createObject<TestServer<IQVRLocalize_CALDER>>);
    }
    ~Servers()
    {
        for (const CLSID& c :
             {CLSID_QVRLocalize, CLSID_QVRLocalize_TARKIN, CLSID_QVRLocalize_OSSIN, CLSID_QVRLocalize_CALDER})
            plat::com::unregisterClass(c);
    }
};

// An engine over the fixture document, decoded to the paper jam (general message "Paper Jam",
// standard code J-02), its language file in the general-message mode.
struct JamEngine {
    explicit JamEngine(const std::string& language = "[FN]\nPaper Jam=Bourrage\n")
    {
        lab.write("Brisel.trs", language);
        engine.SetLocalizedStringToControl(L"FN");
        lab.received(engine);
        Lab::decode(engine, {0x04, 0x00, 0x02, 0x00, 0, 0, 0, 0});
    }
    Lab lab;
    SMFactory engine;
};

} // namespace

// The choice over the universal-driver and Wex flags, the driver's file, the server and the
// general-message file; "EN" always shows the document's text.
TEST(StatusMessages, SourceOfTheText)
{
    Servers servers;
    g_script.translations = {{L"Paper Jam. Door #2", L"Serveur: bourrage"}};
    JamEngine j;
    SMFactory& e = j.engine;
    ASSERT_EQ(e.GetStatusCode(), L"PaperJam");
    ASSERT_EQ(e.GetNotGMMode(), 0);
    e.SetIsOEM(1);
    e.SetOEMName(L"CALDER");
    ASSERT_EQ(e.InitializeStatusMsgManager(1, L"CALDER", L"FN"), 1);
    j.lab.write("BriselFN.trs", "Paper Jam. Door #2 = Pilote: bourrage\n");
    struct Case {
        const char* what;
        int universal, wex;
        const wchar_t* nation;
        std::wstring want;
        int translated;
    } cases[] = {
        {"driver's file", 1, 1, L"FN", L"Pilote: bourrage", 1},
        {"server", 0, 1, L"FN", L"Serveur: bourrage", 1},
        {"general message with its standard code", 0, 0, L"FN", L"Bourrage (J-02)", 1},
        {"English", 1, 1, L"EN", L"Paper Jam. Door #2", 1},
    };
    for (const Case& c : cases) {
        e.SetUniversalDriverInstalled(c.universal);
        e.SetIsWexInstalled(c.wex);
        EXPECT_EQ(e.GetLocalizedStatusText(e.GetStatusCode(), c.nation), c.want) << c.what;
        EXPECT_EQ(e.GetTranslated(), c.translated) << c.what;
        EXPECT_EQ(e.GetGeneralTag(), L"GmJam") << c.what;
    }

    // The driver's file without the text falls to the general-message file; without a value there
    // the document's text shows.
    j.lab.write("BriselFN.trs", "Other = x\n");
    e.SetUniversalDriverInstalled(1);
    EXPECT_EQ(e.GetLocalizedStatusText(e.GetStatusCode(), L"FN"), L"Bourrage (J-02)");
    j.lab.write("Brisel.trs", "[FN]\nOther=x\n");
    EXPECT_EQ(e.GetLocalizedStatusText(e.GetStatusCode(), L"FN"), L"Paper Jam. Door #2");
    EXPECT_EQ(e.GetTranslated(), 0);
    ASSERT_EQ(e.SetLocalizedMessage(L"FN"), 1);
    EXPECT_EQ(e.GetLocalizedStatus(), L"Paper Jam. Door #2");
}

// A translation of 300 characters is cut to 255 by the lookup by English text, and refused by the
// chosen source, which leaves the caller's retry with "EN".
TEST(StatusMessages, LongTranslationsAndTheKeyForm)
{
    const std::string longText(300, 't');
    JamEngine j("[GeneralMessageSupport]\nIsNotSupportedGM=1\n[FN]\nPAPERJAMDOOR2=" + longText +
                "\nTONERLOW=Toner bas\n");
    SMFactory& e = j.engine;
    ASSERT_EQ(e.GetNotGMMode(), 1);
    std::wstring out;
    ASSERT_EQ(e.GetLocalizedMessageInNotGMMode(L"PaperJam", L"FN", out, 256), 1);
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(e.GetLocalizedMessageInNotGMMode(L"TonerLow", L"FN", out, 256), 1)
        << "\"Toner Low.\" as TONERLOW";
    EXPECT_EQ(out, L"Toner bas");
    EXPECT_EQ(e.GetLocalizedMessageInNotGMMode(L"Ready", L"FN", out, 256), 0);
    EXPECT_EQ(out, L"Ready");
    ASSERT_EQ(e.SetLocalizedMessage(L"FN"), 1);
    EXPECT_EQ(e.GetLocalizedStatus().size(), 255u);

    JamEngine g("[FN]\nPaper Jam=" + longText + "\n");
    EXPECT_EQ(g.engine.SetLocalizedMessage(L"FN"), 0);
    EXPECT_EQ(g.engine.SetLocalizedMessage(L"EN"), 1);
    EXPECT_EQ(g.engine.GetLocalizedStatus(), L"Paper Jam. Door #2");
}

// The build chooses the class; an unknown OEM creates nothing; a second start changes nothing;
// Release drops it all.
TEST(StatusMessages, BuildSelectionAndRelease)
{
    Servers servers;
    SMFactory ossin;
    EXPECT_EQ(ossin.InitializeStatusMsgManager(1, L"ossin", L"KR"), 1);
    EXPECT_NE(ossin.OssinServer(), nullptr);
    EXPECT_EQ(ossin.DefaultServer(), nullptr);
    EXPECT_EQ(ossin.TarkinServer(), nullptr);
    EXPECT_EQ(ossin.CalderServer(), nullptr);
    EXPECT_EQ(g_script.locale, L"KR");
    EXPECT_TRUE(ossin.HasMarshalledServer());
    EXPECT_EQ(ossin.InitializeStatusMsgManager(1, L"OSSIN", L"KR"), 1);
    EXPECT_EQ(g_script.created, 1);
    ossin.Release();
    EXPECT_EQ(ossin.OssinServer(), nullptr);
    EXPECT_FALSE(ossin.HasMarshalledServer());
    ossin.Release();

    SMFactory other;
    EXPECT_EQ(other.InitializeStatusMsgManager(1, L"OTHER", L"EN"), 0);
    SMFactory maker;
    EXPECT_EQ(maker.InitializeStatusMsgManager(0, L"OSSIN", L"EN"), 1);
    EXPECT_NE(maker.DefaultServer(), nullptr);
    EXPECT_EQ(g_script.created, 2);

    // A failed initialisation keeps the server but marshals nothing.
    g_script.initialize = E_FAIL;
    SMFactory tarkin;
    EXPECT_EQ(tarkin.InitializeStatusMsgManager(1, L"TARKIN", L"EN"), 1);
    EXPECT_NE(tarkin.TarkinServer(), nullptr);
    EXPECT_FALSE(tarkin.HasMarshalledServer());
}

// From a worker: a server answering RPC_E_WRONG_THREAD is asked again through the marshalled copy,
// which is renewed; a second such answer is a failure; a failing server falls back.
TEST(StatusMessages, ServerAcrossThreads)
{
    Servers servers;
    g_script.translations = {{L"Paper Jam. Door #2", L"Bourrage (serveur)"}};
    JamEngine j;
    SMFactory& e = j.engine;
    e.SetIsOEM(1);
    e.SetOEMName(L"Calder");
    ASSERT_EQ(e.InitializeStatusMsgManager(1, L"CALDER", L"FN"), 1);
    auto onWorker = [&](int wrongThreadAnswers) {
        g_script.wrongThreadAnswers = wrongThreadAnswers;
        g_script.calls = 0;
        int result = -1;
        std::thread([&] { result = e.TranslateByLocalizationServer(L"PaperJam"); }).join();
        return result;
    };
    EXPECT_EQ(onWorker(1), 1);
    EXPECT_EQ(g_script.calls, 2);
    EXPECT_EQ(e.GetServerTranslation(), L"Bourrage (serveur)");
    EXPECT_TRUE(e.HasMarshalledServer()) << "a fresh copy is left";
    EXPECT_EQ(onWorker(2), 0);
    EXPECT_EQ(g_script.calls, 2);
    EXPECT_EQ(onWorker(0), 1);

    g_script.translations.clear();
    e.SetIsWexInstalled(1);
    EXPECT_EQ(e.TranslateByLocalizationServer(L"PaperJam"), 0);
    EXPECT_EQ(e.GetLocalizedStatusText(L"PaperJam", L"FN"), L"Bourrage (J-02)");
    EXPECT_EQ(e.TranslateByLocalizationServer(L"Missing"), 0);

    // The stream renewed by the last call is released with the rest.
    e.Release();
    EXPECT_EQ(e.TranslateByLocalizationServer(L"PaperJam"), 0);
}

// The suite's own localization server, registered by its class id, translates the status text of a
// worker thread from its status-monitor store.
TEST(StatusMessages, LocalizationServerFromAWorker)
{
    plat::RegKey server;
    ASSERT_EQ(
        server.create(HKEY_CURRENT_USER,
                      L"Software\\Classes\\CLSID\\{399EDBC9-8690-4258-B003-E276A8D4E623}\\InprocServer32"),
        ERROR_SUCCESS);
    ASSERT_EQ(server.setString(L"", plat::fromUtf8(QVR_LOCALIZATION_LIBRARY)), ERROR_SUCCESS);
    const std::filesystem::path store = std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) /
                                        "Strings" / "SM" / "panel_FN.trs";
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store, std::ios::binary)
        << "\xFF\xFE" << plat::toCodePage(L"Paper Jam. Door #2=Bourrage porte 2\n", "UTF-16LE");

    JamEngine j("[FN]\nOther=x\n");
    SMFactory& e = j.engine;
    e.SetIsOEM(1);
    e.SetOEMName(L"CALDER");
    ASSERT_EQ(e.InitializeStatusMsgManager(1, L"CALDER", L"FN"), 1);
    ASSERT_NE(e.CalderServer(), nullptr);
    e.SetIsWexInstalled(1);
    std::wstring shown;
    std::thread([&] { shown = e.GetLocalizedStatusText(e.GetStatusCode(), L"FN"); }).join();
    EXPECT_EQ(shown, L"Bourrage porte 2");
    EXPECT_EQ(e.GetTranslated(), 1);
    EXPECT_TRUE(e.HasMarshalledServer());
}
