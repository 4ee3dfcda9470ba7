// The printing-alert settings store: the two choices in the user's registry, and the
// printing-progress choice in a test alert-setting server of each build registered by class id.
#include "statusmonui/AlertSettingClasses.h"
#include "statusmonui/CSettingsDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

namespace {

// What the test servers hold and answer, shared by every object they make.
struct Library {
    _QVR_ALERT_SETTING stored{0, 1, 1, 0, 0, 0, 0, 3, 100, 5000};
    HRESULT get = S_OK;
    int sets = 0;
    int lastFlag = -1;
    int created = 0;
};
Library g_library;

// An alert-setting server of interface I over the shared record.
template <class I> class TestSetting : public plat::com::ComObject<I> {
public:
    TestSetting() { ++g_library.created; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetSetting(_QVR_ALERT_SETTING* s, _QVR_ALERT_SETTING_STATUS*) override
    {
        if (FAILED(g_library.get))
            return g_library.get;
        *s = g_library.stored;
        return S_OK;
    }
    HRESULT SetSetting(_QVR_ALERT_SETTING* s, INT flag) override
    {
        ++g_library.sets;
        g_library.lastFlag = flag;
        g_library.stored.onPrinting_ = s->onPrinting_;
        return S_OK;
    }
    HRESULT DoSync() override { return S_OK; }
    HRESULT OnUninstall(const BSTR&) override { return S_OK; }
    HRESULT OnInstallUpgrade(const BSTR&, LONG) override { return S_OK; }
};

// The four builds' test servers registered while it lives, and the suite's folders in the home.
struct Suite {
    Suite()
    {
        g_library = Library{};
        qvrtest::qtApp("briselui_tests");
        plat::com::registerClass(CLSID_QVRAlertSetting,
                                 &plat::com::createObject<TestSetting<IQVRAlertSetting>>);
        plat::com::registerClass(CLSID_QVRAlertSetting_TARKIN,
                                 &plat::com::createObject<TestSetting<IQVRAlertSetting_TARKIN>>);
        plat::com::registerClass(CLSID_QVRAlertSetting_OSSIN,
                                 &plat::com::createObject<TestSetting<IQVRAlertSetting_OSSIN>>);
        plat::com::registerClass(CLSID_QVRAlertSetting_CALDER,
                                 &plat::com::createObject<TestSetting<IQVRAlertSetting_CALDER>>);
        setenv("QVR_PROGRAM_FILES_DIR", (qvrtest::currentHome().root() / "programs").c_str(), 1);
    }
    ~Suite()
    {
        for (const CLSID& c : {CLSID_QVRAlertSetting, CLSID_QVRAlertSetting_TARKIN,
                               CLSID_QVRAlertSetting_OSSIN, CLSID_QVRAlertSetting_CALDER})
            plat::com::unregisterClass(c);
        unsetenv("QVR_PROGRAM_FILES_DIR");
    }
    // Installs the maker's suite: its supplies program in its folder.
    void installMakers() const
    {
        const std::filesystem::path folder = qvrtest::currentHome().root() / "programs" / "Veltor" / "Wexley";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "OrderSupplies.exe") << "x";
    }
};

// A run's start as the main dialog makes it: the first load, then the start-up step.
int startRun(Suite&, int webTroubleshooting = 0)
{
    CSettingsDlg dlg;
    dlg.SetOEMName(L"VELTOR");
    if (webTroubleshooting)
        dlg.InitWebTroubleshootingOption();
    if (!(dlg.CheckQVRInstallation(dlg.IsOtherOem(), L"VELTOR") && dlg.LoadAlertSettingsInfoFromXML()))
        dlg.ReadWhenPrinting();
    dlg.InitWhenPrinting();
    return dlg.GetIsProgress();
}

// The stored DWORD of the maker's key.
std::optional<DWORD> stored(const wchar_t* name)
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, L"SOFTWARE\\VELTOR\\PrintingAlert") != ERROR_SUCCESS)
        return std::nullopt;
    return key.getDword(name);
}

} // namespace

// A first run writes 1 for both choices; a user's 0 survives restarts.
TEST(SettingsStore, FirstRunAndAUsersChoice)
{
    Suite suite;
    EXPECT_EQ(startRun(suite, 1), 1);
    EXPECT_EQ(stored(L"WhenPrinting"), std::optional<DWORD>(1));
    EXPECT_EQ(stored(L"CheckedWebTSOption"), std::optional<DWORD>(1));

    CSettingsDlg dlg;
    dlg.SetOEMName(L"VELTOR");
    dlg.SetIsProgress(0);
    dlg.SaveWhenPrinting();
    EXPECT_EQ(startRun(suite), 0);
    EXPECT_EQ(startRun(suite), 0);
    EXPECT_EQ(stored(L"WhenPrinting"), std::optional<DWORD>(0));
    EXPECT_EQ(g_library.created, 0) << "no suite installed";

    // A stored option of 5 reads as 1 and is saved back as 1.
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"SOFTWARE\\VELTOR\\PrintingAlert"), ERROR_SUCCESS);
    key.setDword(L"CheckedWebTSOption", 5);
    EXPECT_EQ(dlg.ReadWebTroubleshootingOption(), 1);
    EXPECT_EQ(dlg.GetIsCheckWebTS(), 1);
    dlg.SaveWebTroubleshootingOption();
    EXPECT_EQ(stored(L"CheckedWebTSOption"), std::optional<DWORD>(1));
}

// With the suite installed the library's choice wins and is copied into the registry; a library
// that fails leaves the registry's choice (not the zeroed record's 0).
TEST(SettingsStore, TheLibraryWinsWhenTheSuiteIsInstalled)
{
    Suite suite;
    suite.installMakers();
    CSettingsDlg dlg;
    dlg.SetOEMName(L"VELTOR");
    dlg.SetIsProgress(1);
    dlg.SaveWhenPrinting();
    g_library.stored.onPrinting_ = 0;
    EXPECT_EQ(startRun(suite), 0);
    EXPECT_EQ(stored(L"WhenPrinting"), std::optional<DWORD>(0));

    g_library.get = E_FAIL;
    dlg.SetIsProgress(1);
    dlg.SaveWhenPrinting();
    EXPECT_EQ(dlg.LoadAlertSettingsInfoFromXML(), 0);
    EXPECT_EQ(dlg.GetIsProgress(), 1);
    EXPECT_EQ(startRun(suite), 1);
    EXPECT_EQ(dlg.SaveAlertSettingsByOem(), 0);

    // Saving puts the choice in with flag 1, the other groups as the library has them.
    g_library.get = S_OK;
    dlg.SetIsProgress(1);
    EXPECT_EQ(dlg.SaveAlertSettingsByOem(), 1);
    EXPECT_EQ(g_library.lastFlag, 1);
    EXPECT_EQ(g_library.stored.onPrinting_, 1);
}

// Each build its own class; an unknown OEM calls no library and finds no suite.
TEST(SettingsStore, BuildsAndAnUnknownOem)
{
    Suite suite;
    struct Case {
        const wchar_t* oem;
        int other;
        int result;
    } cases[] = {{L"", 0, 1},      {L"veltor", 0, 1}, {L"Tarkin", 1, 1},
                 {L"OSSIN", 1, 1}, {L"calder", 1, 1}, {L"OTHER", 1, 0}};
    for (const Case& c : cases) {
        g_library = Library{};
        CSettingsDlg dlg;
        dlg.SetOEMName(c.oem);
        EXPECT_EQ(dlg.IsOtherOem(), c.other) << plat::toUtf8(c.oem);
        EXPECT_EQ(dlg.LoadAlertSettingsInfoFromXML(), c.result) << plat::toUtf8(c.oem);
        EXPECT_EQ(g_library.created, c.result) << plat::toUtf8(c.oem);
    }
    CSettingsDlg other;
    other.SetOEMName(L"OTHER");
    std::filesystem::create_directories(qvrtest::currentHome().root() / "programs");
    EXPECT_EQ(other.CheckQVRInstallation(1, L"OTHER"), 0);
    EXPECT_EQ(other.GetProgramFileDataPath(), L"");
    EXPECT_EQ(CSettingsDlg::SetRegPathFromOSVersion(), KEY_READ);
}
