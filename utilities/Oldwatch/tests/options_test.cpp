// The notification options: the values loaded, the options dialog in English and Hebrew (pictures
// kept), what its OK writes, and where the notification area is.
#include "COptionValue.h"
#include "FrameLab.h"
#include "JobLab.h"
#include "OptionRoutines.h"
#include "SMgrOptDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

using oldwatch::COptionValue;
using oldwatch::SMgrOptDlg;
using owtest::Lab;

namespace {

std::optional<DWORD> dword(const std::wstring& key, const std::wstring& name)
{
    return oldwatch::ReadRegDword(HKEY_LOCAL_MACHINE, key, name);
}

} // namespace

TEST(Options, TheValuesAndTheirDefaults)
{
    Lab lab;
    const std::wstring model = owtest::kModelKey;
    // No NotifyError: loading stops, the other values keep zero.
    Lab::setDword(model, L"PollingInterval", 9);
    COptionValue missing(model, owtest::kProductKey);
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.GetNotifyError(), 0u);
    EXPECT_EQ(missing.GetPollingInterval(), 0u);
    Lab::setDword(model, L"NotifyError", 1);
    Lab::setString(L"SOFTWARE\\Veltor\\VeltorPrinterLiveUpdate", L"Other", L"x");
    Lab::setDword(owtest::kProductKey, L"LaunchJobMonitor", 0);
    COptionValue loaded(model, owtest::kProductKey);
    EXPECT_TRUE(loaded.Loaded());
    EXPECT_EQ(loaded.GetPollingInterval(), 9u);
    EXPECT_EQ(loaded.GetPanelType(), 1u);
    EXPECT_EQ(loaded.GetNovrel(), L"weekly");
    EXPECT_EQ(loaded.GetNotifyBalloonShow(), 1u);
    EXPECT_EQ(loaded.GetProductLaunchJobMonitor(), 0u);
}

// OK writes the options into each model key that has the value, and into the product key.
TEST(Options, OkWritesOnlyTheValuesAModelHas)
{
    Lab lab;
    const std::wstring a = owtest::kProductKey + L"\\AB-100", b = owtest::kProductKey + L"\\CD-300";
    Lab::setDword(a, L"NotifyError", 0);
    Lab::setDword(a, L"PanelType", 1);
    Lab::setDword(a, L"MyNotifyWaitStatus", 0);
    Lab::setDword(b, L"LaunchJobMonitor", 0);
    ASSERT_TRUE(SMgrOptDlg::SaveOptions(owtest::kProductKey, true, true));
    EXPECT_EQ(dword(a, L"NotifyError"), 1u);
    EXPECT_EQ(dword(a, L"PanelType"), 0u);
    EXPECT_EQ(dword(a, L"MyNotifyWaitStatus"), 1u) << "a name holding one of the names";
    EXPECT_FALSE(dword(a, L"LaunchJobMonitor"));
    EXPECT_FALSE(dword(b, L"PanelType")) << "a model without PanelType keeps it absent";
    EXPECT_EQ(dword(b, L"LaunchJobMonitor"), 1u);
    EXPECT_EQ(dword(owtest::kProductKey, L"NotifyBalloonShow"), 1u);
    EXPECT_EQ(dword(owtest::kProductKey, L"LaunchJobMonitor"), 1u);

    // A product key without subkeys: its own two values only; without the key nothing.
    const std::wstring lone = L"SOFTWARE\\Lone";
    Lab::setDword(lone, L"NotifyBalloonShow", 1);
    EXPECT_TRUE(SMgrOptDlg::SaveOptions(lone, false, true));
    EXPECT_EQ(dword(lone, L"NotifyBalloonShow"), 0u);
    EXPECT_EQ(dword(lone, L"LaunchJobMonitor"), 1u);
    EXPECT_FALSE(SMgrOptDlg::SaveOptions(L"SOFTWARE\\Missing", true, true));
}

// The dialog as the options command opens it, in English and in Hebrew.
TEST(Options, TheDialogInEnglishAndHebrew)
{
    owtest::JobLab j("[OPTION]\nIsJobMonitior=1\n[Language]\nLangRegKey=SOFTWARE\\Veltor\nLangKey=AB-"
                     "100\nLangRegValue=Lang\n");
    ASSERT_TRUE(j.ok) << j.cups.log();
    Lab::setString(owtest::kModelKey, L"SMOptionPath",
                   plat::fromUtf8((j.lab.base() / "SMOption.exe").string()));
    Lab::setDword(owtest::kProductKey, L"LaunchJobMonitor", 1);
    j.lab.write("MgrMLang/Mgr_en.trs", "[Option]\nSM_OPT_CAPTION=Options\n");
    auto m = j.start(1);
    ASSERT_TRUE(m->started);
    oldwatch::CMainFrame& frame = *m->app.MainFrame();
    ASSERT_EQ(oldwatch::gDataMgr.Values().IsJobMonitior, 1);

    frame.OnCommand(oldwatch::kCmdOptions);
    SMgrOptDlg* dialog = frame.OptionsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Initialized());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(dialog->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(dialog->ShowCheck()->isChecked()) << "NotifyBalloonShow 1";
    EXPECT_TRUE(dialog->JobMonitorCheck()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->JobMonitorCheck()->isChecked());
    EXPECT_EQ(dialog->size(), QSize(555, 97 + 85));
    EXPECT_EQ(dialog->OkButton()->geometry(), QRect(340, 118, 90, 22));
    owtest::savePicture(*dialog, "oldwatch-options-en");
    frame.OnCommand(oldwatch::kCmdOptions);
    EXPECT_EQ(frame.OptionsDialog(), dialog) << "the one dialog comes forward";
    dialog->ShowCheck()->setChecked(false);
    dialog->OkButton()->click();
    EXPECT_EQ(dword(owtest::kProductKey, L"NotifyBalloonShow"), 0u);
    EXPECT_EQ(dword(owtest::kModelKey, L"NotifyError"), 0u);
    ASSERT_TRUE(owtest::serveUntil([&] { return frame.OptionsDialog() == nullptr; }))
        << "gone, the frame told";

    // Hebrew: right to left, the texts of the manager's table.
    Lab::setString(L"SOFTWARE\\Veltor\\AB-100", L"Lang", L"HB");
    j.lab.write("base/lang/panel_HB.trs", "");
    j.lab.write("MgrMLang/Mgr_HB.trs", "[Option]\nSM_OPT_CAPTION=\xe0\xf4\xf9\xf8\xe5\xe9\xe5\xfa\n");
    oldwatch::gDataMgr.Initialize();
    ASSERT_EQ(oldwatch::gDataMgr.LanguageCode(), L"HB");
    frame.OnCommand(oldwatch::kCmdOptions);
    dialog = frame.OptionsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("אפשרויות"));
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog->ShowCheck()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog->Group()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog->OkButton()->geometry().left(), 555 - 340 - 90) << "mirrored";
    EXPECT_FALSE(dialog->ShowCheck()->isChecked());
    owtest::savePicture(*dialog, "oldwatch-options-he");
    dialog->CancelButton()->click();
    ASSERT_TRUE(owtest::serveUntil([&] { return frame.OptionsDialog() == nullptr; }));
    EXPECT_EQ(dword(owtest::kProductKey, L"NotifyBalloonShow"), 0u) << "Cancel writes nothing";

    // OK while the product key cannot be had: the user is told and the dialog stays.
    frame.OnCommand(oldwatch::kCmdOptions);
    dialog = frame.OptionsDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(plat::regDeleteTree(HKEY_LOCAL_MACHINE, owtest::kProductKey), ERROR_SUCCESS);
    j.messages.clear();
    dialog->OkButton()->click();
    EXPECT_EQ(j.messages, std::vector<std::string>{"The options could not be saved."});
    owtest::serveUntil([] { return false; }, 1);
    EXPECT_EQ(frame.OptionsDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    dialog->CancelButton()->click();
}

// The notification area: near the end of the panel the work area leaves, else the work area's
// corner.
TEST(Options, TheNotificationArea)
{
    using oldwatch::NotifyRect;
    const NotifyRect screen{0, 0, 1280, 1024};
    const struct {
        NotifyRect work, expected;
    } cases[] = {
        {{0, 0, 1280, 994}, {1180, 994, 1264, 1024}},  // bottom panel
        {{0, 30, 1280, 1024}, {1180, 0, 1264, 30}},    // top panel
        {{60, 0, 1280, 1024}, {0, 924, 60, 1008}},     // left panel
        {{0, 0, 1220, 1024}, {1220, 924, 1280, 1008}}, // right panel
        {{0, 0, 1280, 1024}, {1130, 994, 1280, 1024}}, // no panel
    };
    for (const auto& c : cases)
        EXPECT_EQ(oldwatch::NotifyRectOf(screen, c.work), c.expected) << c.work.left << "," << c.work.top;
}
