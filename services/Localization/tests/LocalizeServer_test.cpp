// The localization server through its library: the process-wide initialisation, lookups and their
// failures, client types, the install step, registration, and the UI language from the
// multilingual library's user and system languages.
#include "Localization/IQVRLocalize_CALDER.h"
#include "Localization/MUIHelper.h"
#include "StoreFiles.h"

#include "plat/guid.h"
#include "plat/library.h"
#include "plat/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;
using storefiles::Encoding;

namespace {

using DllInstallFn = HRESULT (*)(BOOL, const wchar_t*);
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// The server loaded from the build (beside the multilingual library there), or from a copy in the
// home's "suite" folder beside the multilingual library given (none when null).
struct Server {
    explicit Server(const char* orvelmui = nullptr, bool copy = false)
    {
        fs::path file = QVR_LOCALIZATION_LIBRARY;
        if (copy) {
            const fs::path folder = qvrtest::currentHome().root() / "suite";
            fs::create_directories(folder);
            fs::copy_file(file, folder / MUIHelper::kLocalizationName);
            if (orvelmui != nullptr)
                fs::copy_file(orvelmui, folder / MUIHelper::kLibraryName);
            file = folder / MUIHelper::kLocalizationName;
        }
        EXPECT_TRUE(library.load(file)) << library.error();
        auto getClass = library.function<DllGetClassObjectFn>("DllGetClassObject");
        ComPtr<IClassFactory> factory;
        if (getClass == nullptr ||
            getClass(CLSID_QVRLocalize_CALDER, IID_IClassFactory, factory.putVoid()) != S_OK)
            throw std::runtime_error("the library gives no class object");
        if (factory->CreateInstance(nullptr, IID_IQVRLocalize_CALDER, object.putVoid()) != S_OK)
            throw std::runtime_error("the class object makes no localization object");
    }
    plat::SharedLibrary library;
    ComPtr<IQVRLocalize_CALDER> object;
};

// A lookup's result and what it left in an output preset to "untouched".
struct Lookup {
    HRESULT hr;
    std::wstring out;
};
Lookup getString(IQVRLocalize_CALDER* l, const wchar_t* text, const wchar_t* locale = nullptr)
{
    BSTR out(L"untouched");
    HRESULT hr = locale != nullptr ? l->GetStringForLocale(BSTR(locale), BSTR(text), &out)
                                   : l->GetString(BSTR(text), &out);
    return {hr, out.str()};
}

// Stores in French (FN) and German (GR): "Print" in both, "Cancel" in French only.
void writeStores()
{
    storefiles::write("SM/panel_FN.trs", "Print=Imprimer\nCancel=Annuler\n", Encoding::utf16Bom);
    storefiles::write("SM/panel_GR.trs", "Print=Drucken\n", Encoding::utf16Bom);
}

struct ServerCase {
    const char* name;
    std::function<void(IQVRLocalize_CALDER*)> run;
};

// Each case starts uninitialised with the client type unknown.
const ServerCase kCases[] = {
    {"a second Initialize keeps the first",
     [](IQVRLocalize_CALDER* l) {
         EXPECT_EQ(l->InitializeWithLocale(3, 1, BSTR(L"FN")), S_OK);
         EXPECT_EQ(l->InitializeWithLocale(3, 1, BSTR(L"GR")), E_FAIL);
         EXPECT_EQ(getString(l, L"Print").out, L"Imprimer");
         EXPECT_EQ(l->UnInitialize(), S_OK);
         EXPECT_EQ(l->UnInitialize(), E_FAIL);
         EXPECT_EQ(l->InitializeWithLocale(3, 1, BSTR(L"GR")), S_OK);
         EXPECT_EQ(getString(l, L"Print").out, L"Drucken");
     }},
    {"doCache -1 reads the file at every lookup, 1 once",
     [](IQVRLocalize_CALDER* l) {
         EXPECT_EQ(l->InitializeWithLocale(3, -1, BSTR(L"FN")), S_OK);
         EXPECT_EQ(getString(l, L"Print").out, L"Imprimer");
         storefiles::write("SM/panel_FN.trs", "Print=Tirer\n", Encoding::utf16Bom);
         EXPECT_EQ(getString(l, L"Print").out, L"Tirer");
         l->UnInitialize();
         writeStores();
         EXPECT_EQ(l->InitializeWithLocale(3, 1, BSTR(L"FN")), S_OK);
         EXPECT_EQ(getString(l, L"Print").out, L"Imprimer");
         storefiles::write("SM/panel_FN.trs", "Print=Tirer\n", Encoding::utf16Bom);
         EXPECT_EQ(getString(l, L"Print").out, L"Imprimer");
     }},
    {"an empty locale is the resolved UI language",
     [](IQVRLocalize_CALDER* l) {
         ::unsetenv("LC_ALL");
         ::unsetenv("LC_MESSAGES");
         ::setenv("LANG", "de_DE.UTF-8", 1);
         EXPECT_EQ(l->InitializeWithLocale(3, 1, BSTR(L"")), S_OK);
         EXPECT_EQ(getString(l, L"Print").out, L"Drucken");
     }},
    {"lookups before Initialize fail, the language is known",
     [](IQVRLocalize_CALDER* l) {
         EXPECT_EQ(getString(l, L"Print").hr, E_FAIL);
         EXPECT_EQ(getString(l, L"Print", L"FN").hr, E_FAIL);
         BSTR out(L"untouched");
         EXPECT_EQ(l->GetStringFromModule(2, BSTR(L"Print"), &out), E_FAIL);
         EXPECT_EQ(l->GetStringFromModuelAndLocale(2, BSTR(L"FN"), BSTR(L"Print"), &out), E_FAIL);
         EXPECT_EQ(out, L"untouched");
         EXPECT_EQ(l->SetPriority(SM, 0), E_FAIL);
         BSTR code;
         EXPECT_EQ(l->GetLocaMUIlID(&code), S_OK);
         EXPECT_FALSE(code.str().empty());
     }},
    {"an untranslated text leaves the output",
     [](IQVRLocalize_CALDER* l) {
         EXPECT_EQ(l->InitializeWithLocale(3, 1, BSTR(L"FN")), S_OK);
         const Lookup miss = getString(l, L"Unheard of");
         EXPECT_EQ(miss.hr, E_FAIL);
         EXPECT_EQ(miss.out, L"untouched");
         EXPECT_EQ(getString(l, L"Cancel", L"GR").hr, E_FAIL);
         EXPECT_EQ(getString(l, L"Print", L"GR").out, L"Drucken");
         EXPECT_EQ(l->SetPriority(PSU, 0), E_FAIL);
         EXPECT_EQ(l->SetPriority(APP, 0), S_OK);
     }},
    {"a locale leaving the store folder reads nothing",
     [](IQVRLocalize_CALDER* l) {
         storefiles::write("x.xml", "<strings><string en=\"Print\" local=\"outside\"/></strings>");
         EXPECT_EQ(l->InitializeWithLocale(1, 1, BSTR(L"FN")), S_OK);
         EXPECT_EQ(getString(l, L"Print", L"../x").hr, E_FAIL);
     }},
    {"client types 4, 5 and -1",
     [](IQVRLocalize_CALDER* l) {
         tagLocalizationClientType type = LOCALIZATION_CLIENT_TYPE_SETUP;
         EXPECT_EQ(l->get_clientType(&type), S_OK);
         EXPECT_EQ(type, LOCALIZATION_CLIENT_TYPE_UNKNOWN);
         EXPECT_EQ(l->put_clientType(LOCALIZATION_CLIENT_TYPE_QVRALERT), S_OK);
         EXPECT_EQ(l->put_clientType(static_cast<tagLocalizationClientType>(5)), S_FALSE);
         EXPECT_EQ(l->put_clientType(static_cast<tagLocalizationClientType>(-1)), S_FALSE);
         EXPECT_EQ(l->get_clientType(&type), S_OK);
         EXPECT_EQ(type, LOCALIZATION_CLIENT_TYPE_QVRALERT);
         EXPECT_EQ(l->IsClientTypeValid(LOCALIZATION_CLIENT_TYPE_QVRALERT), S_OK);
         EXPECT_EQ(l->IsClientTypeValid(static_cast<tagLocalizationClientType>(5)), S_FALSE);
         EXPECT_EQ(l->IsClientTypeValid(static_cast<tagLocalizationClientType>(-1)), S_FALSE);
     }},
    {"install 1 as set-up copies nothing, as the application copies, 0 and 2 delete",
     [](IQVRLocalize_CALDER* l) {
         fs::remove_all(storefiles::stringsFolder());
         const fs::path shipped = storefiles::stringsFolder() / "SM" / "panel_FN.trs";
         EXPECT_EQ(l->put_clientType(LOCALIZATION_CLIENT_TYPE_SETUP), S_OK);
         EXPECT_EQ(l->OnInstallUnInstall(1), S_OK);
         EXPECT_FALSE(fs::exists(storefiles::stringsFolder()));
         EXPECT_EQ(l->put_clientType(LOCALIZATION_CLIENT_TYPE_QVRAPP), S_OK);
         EXPECT_EQ(l->OnInstallUnInstall(1), S_OK);
         EXPECT_TRUE(fs::exists(shipped));
         EXPECT_TRUE(fs::exists(storefiles::stringsFolder() / "App" / "FN.xml"));
         EXPECT_EQ(l->OnInstallUnInstall(0), S_OK);
         EXPECT_FALSE(fs::exists(storefiles::stringsFolder()));
         EXPECT_EQ(l->OnInstallUnInstall(1), S_OK);
         EXPECT_EQ(l->OnInstallUnInstall(2), S_OK);
         EXPECT_FALSE(fs::exists(storefiles::stringsFolder()));
     }},
};

// The class key under the user's or the machine's classes.
bool registered(bool perUser)
{
    plat::RegKey key;
    const std::wstring path = std::wstring(perUser ? L"Software\\Classes" : L"SOFTWARE\\Classes") +
                              L"\\CLSID\\" + plat::com::formatGuid(CLSID_QVRLocalize_CALDER) +
                              L"\\InprocServer32";
    if (key.open(perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path) != 0)
        return false;
    return key.getString(L"ThreadingModel") == std::optional<std::wstring>(L"Free");
}

} // namespace

TEST(LocalizeServer, EdgeCases)
{
    Server server;
    for (const ServerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        writeStores();
        c.run(server.object.get());
        server.object->UnInitialize();
        server.object->put_clientType(LOCALIZATION_CLIENT_TYPE_UNKNOWN);
    }
}

TEST(LocalizeServer, AllObjectsShareOneInitialisation)
{
    writeStores();
    Server first;
    Server second;
    EXPECT_EQ(first.object->InitializeWithLocale(3, 1, BSTR(L"FN")), S_OK);
    EXPECT_EQ(getString(second.object.get(), L"Print").out, L"Imprimer");
    first.object = nullptr;
    EXPECT_EQ(getString(second.object.get(), L"Cancel").out, L"Annuler");
}

TEST(LocalizeServer, DllInstallUserAndMachine)
{
    Server server;
    auto install = server.library.function<DllInstallFn>("DllInstall");
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install(TRUE, L"USER"), S_OK);
    EXPECT_TRUE(registered(true));
    EXPECT_FALSE(registered(false));
    EXPECT_EQ(install(TRUE, L"users"), S_OK);
    EXPECT_TRUE(registered(false));
    plat::RegKey typeLib;
    EXPECT_EQ(typeLib.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\TypeLib\\" +
                                                   plat::com::formatGuid(LIBID_QVRLocalizationLib_CALDER) +
                                                   L"\\1.0"),
              0);
    EXPECT_EQ(install(FALSE, L"user"), S_OK);
    EXPECT_FALSE(registered(true));
    EXPECT_TRUE(registered(false));
}

// The UI language: the user's, else the system's, when its status-monitor store exists.
struct LanguageCase {
    const char* name;
    const char* library; // the multilingual library beside the server; null: none
    const char* userLangId;
    const char* systemLang;
    std::vector<std::string> stores; // status-monitor store codes present
    const wchar_t* code;
    int langId;
};

const LanguageCase kLanguages[] = {
    {"no multilingual library", nullptr, "", "", {"FN"}, L"EN", 1033},
    {"French user, German system, German store",
     QVR_ORVELMUI_TESTLANGS,
     "0x040C",
     "de_DE.UTF-8",
     {"GR"},
     L"GR",
     0x0407},
    {"French user and store", QVR_ORVELMUI_TESTLANGS, "0x040C", "de_DE.UTF-8", {"FN", "GR"}, L"FN", 0x040C},
    {"no store of either language", QVR_ORVELMUI_TESTLANGS, "0x040C", "de_DE.UTF-8", {}, L"EN", 1033},
    {"English user of another identifier",
     QVR_ORVELMUI_TESTLANGS,
     "0x0809",
     "de_DE.UTF-8",
     {},
     L"EN",
     0x0809},
};

TEST(LocalizeServer, UILanguageFromTheMultilingualLibrary)
{
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.name);
        qvrtest::TempHome home;
        ::setenv("ORVELMUI_TEST_USER_LANGID", c.userLangId, 1);
        ::setenv("ORVELMUI_TEST_SYSTEM_LANG", c.systemLang, 1);
        for (const std::string& store : c.stores)
            storefiles::write("SM/panel_" + store + ".trs", "Print=x" + store + "\n", Encoding::utf16Bom);
        Server server(c.library, true);
        int langId = 0;
        BSTR code;
        EXPECT_EQ(server.object->GetLocaMUIlIDandLangId(&langId, &code), S_OK);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(langId, c.langId);
        EXPECT_EQ(server.object->Initialize(3, 1), S_OK);
        const Lookup found = getString(server.object.get(), L"Print");
        // In English the status-monitor store answers the text itself.
        EXPECT_EQ(found.out, std::wstring(c.code) == L"EN" ? L"Print" : L"x" + std::wstring(c.code));
        server.object->UnInitialize();
    }
}
