// The printing-alert settings store and dialog: the two choices in the user's registry, the
// printing-progress choice in a test alert-setting server of each build registered by class id, and
// the dialog's two layouts, widths, lines, OK and Cancel under the offscreen platform.
#include "statusmonui/AlertSettingClasses.h"
#include "statusmonui/CSettingsDlg.h"
#include "statusmonui/TextLines.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>

#include <cstdlib>
#include <filesystem>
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

namespace {

// The main dialog's object with the captions of a run, as the dialog's copy is made from it.
void captions(CSettingsDlg& dlg,
              const std::wstring& status = L"Display printing status message when printing is in "
                                           L"progress.")
{
    dlg.SetOEMName(L"VELTOR");
    dlg.SetCodeText(L"EN");
    dlg.SetOptionText(L"Printing Alert Setting");
    dlg.SetOkText(L"OK");
    dlg.SetCancelText(L"Cancel");
    dlg.SetPrintingJobAlertText(L"Printing Job Alert");
    dlg.SetPrintingStatusText(status);
    dlg.SetWebTroubleshootingText(L"Use enhanced feature of troubleshooting via web contents.");
}

// A control of the dialog by its id.
template <class W> W* control(CSettingsDlg& dlg, const char* id)
{
    return dlg.findChild<W*>(QString::fromLatin1(id));
}

// Saves the dialog's picture into the build's screenshot folder.
void screenshot(QWidget& w, const std::string& name)
{
    const std::filesystem::path dir = QVR_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    w.show();
    EXPECT_TRUE(w.grab().save(QString::fromStdString((dir / (name + ".png")).string()), "PNG"));
}

} // namespace

// Without web troubleshooting: the bold heading and its rule, one check box at (60, 56) and the
// status text in two lines; with it: two check boxes and labels, no heading.
TEST(SettingsDialog, BothLayouts)
{
    Suite suite;
    CSettingsDlg main;
    captions(main);
    CSettingsDlg one;
    one.CopyFrom(main);
    one.OnInitDialog();
    one.show();
    EXPECT_EQ(one.size(), QSize(435, 169));
    EXPECT_EQ(one.windowTitle(), QStringLiteral("Printing Alert Setting"));
    EXPECT_TRUE(control<CTransparentLabel>(one, "1024")->isVisible());
    EXPECT_EQ(control<CTransparentLabel>(one, "1024")->geometry(), QRect(33, 46, 8 * 18, 16));
    EXPECT_EQ(control<QCheckBox>(one, "1025")->geometry(), QRect(63, 82, 15, 15));
    EXPECT_FALSE(control<QCheckBox>(one, "1048")->isVisible());
    EXPECT_TRUE(control<QCheckBox>(one, "1025")->isChecked()) << "a first run's 1";
    EXPECT_TRUE(control<CTransparentLabel>(one, "1041")->Text().contains(QLatin1Char('\n')));
    EXPECT_EQ(control<CBmpBtn>(one, "1")->geometry(), QRect(243, 136, 80, 20));
    EXPECT_EQ(control<CBmpBtn>(one, "2")->geometry(), QRect(333, 136, 75, 20));
    const QImage shot = one.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(3 + 8 * 18 + 30 + 5, 26 + 29)), QColor(189, 189, 189)) << "the rule";
    EXPECT_EQ(QColor(shot.pixel(20, 26 + 120)), QColor(245, 245, 245)) << "the button band";
    screenshot(one, "brisel-settings");

    main.SetShowWebTSOption(1);
    CSettingsDlg two;
    two.CopyFrom(main);
    two.OnInitDialog();
    two.show();
    EXPECT_FALSE(control<CTransparentLabel>(two, "1024")->isVisible());
    EXPECT_EQ(control<QCheckBox>(two, "1025")->geometry(), QRect(43, 52, 15, 15));
    EXPECT_EQ(control<QCheckBox>(two, "1048")->geometry(), QRect(43, 82, 15, 15));
    EXPECT_EQ(control<CTransparentLabel>(two, "1041")->geometry(), QRect(61, 53, 350, 26));
    EXPECT_EQ(control<CTransparentLabel>(two, "1049")->geometry(), QRect(61, 83, 350, 26));
    screenshot(two, "brisel-settings-webts");
}

// KR's heading is 15n + 10 wide with its rule at 15n + 35; 60 characters stay on one line, 61 split.
TEST(SettingsDialog, WidthsAndLines)
{
    Suite suite;
    CSettingsDlg dlg;
    captions(dlg, std::wstring(60, L'a'));
    dlg.SetCodeText(L"KR");
    dlg.OnInitDialog();
    EXPECT_EQ(control<CTransparentLabel>(dlg, "1024")->width(), 15 * 18 + 10);
    EXPECT_EQ(dlg.RuleStart(), 15 * 18 + 35);
    EXPECT_EQ(control<CTransparentLabel>(dlg, "1041")->Text(), QString(60, QLatin1Char('a')));
    CSettingsDlg longer;
    captions(longer, std::wstring(61, L'b'));
    longer.OnInitDialog();
    EXPECT_EQ(control<CTransparentLabel>(longer, "1041")->Text(),
              QString(60, QLatin1Char('b')) + QLatin1Char('\n') + QLatin1Char('b'));
    std::wstring out;
    EXPECT_EQ(SplitTextInTwoLines(out, std::wstring(70, L'c'), 70, 1), 1);
    EXPECT_EQ(out.find(L"\r\n"), 35u);
    EXPECT_EQ(SplitTextInTwoLines(out, std::wstring(255, L'd'), 70, 0), 1);
    EXPECT_EQ(out.size(), 257u) << "the parts kept whole";
}

// OK stores the registry alone without the suite, the library too with it; Cancel after both
// toggles stores nothing.
TEST(SettingsDialog, OkAndCancel)
{
    Suite suite;
    CSettingsDlg main;
    captions(main);
    main.SetShowWebTSOption(1);
    {
        CSettingsDlg dlg;
        dlg.CopyFrom(main);
        dlg.OnInitDialog();
        control<QCheckBox>(dlg, "1025")->click();
        control<CBmpBtn>(dlg, "1")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(stored(L"WhenPrinting"), std::optional<DWORD>(0));
        EXPECT_EQ(stored(L"CheckedWebTSOption"), std::optional<DWORD>(0));
        EXPECT_EQ(g_library.sets, 0);
    }
    suite.installMakers();
    {
        CSettingsDlg dlg;
        dlg.CopyFrom(main);
        g_library.stored.onPrinting_ = 0;
        dlg.OnInitDialog();
        control<QCheckBox>(dlg, "1025")->click();
        control<CBmpBtn>(dlg, "1")->click();
        EXPECT_EQ(stored(L"WhenPrinting"), std::optional<DWORD>(1));
        EXPECT_EQ(g_library.sets, 1);
        EXPECT_EQ(g_library.stored.onPrinting_, 1);
    }
    {
        CSettingsDlg dlg;
        dlg.CopyFrom(main);
        dlg.OnInitDialog();
        control<QCheckBox>(dlg, "1025")->click();
        control<QCheckBox>(dlg, "1048")->click();
        control<CBmpBtn>(dlg, "2")->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(stored(L"WhenPrinting"), std::optional<DWORD>(1));
        EXPECT_EQ(stored(L"CheckedWebTSOption"), std::optional<DWORD>(0));
        EXPECT_EQ(g_library.sets, 1);
    }
}
