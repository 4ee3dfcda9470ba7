// What every dialog shares: the skin, mirrored controls, the input-language test, dialog texts.
#include "FakeDialogHost.h"
#include "TestApp.h"

#include "controls/DialogSkin.h"
#include "controls/InputLanguage.h"
#include "controls/MirrorControl.h"

#include "plat/folders.h"
#include "plat/path.h"
#include "plat/textinput.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The application object the widgets need.
QApplication& app()
{
    return TestApp();
}

TEST(MirrorControl, DistanceFromTheRightBecomesDistanceFromTheLeft)
{
    const struct {
        QRect dialog, control, mirrored;
    } cases[] = {
        {{100, 50, 400, 300}, {110, 80, 50, 20}, {440, 80, 50, 20}},
        {{0, 0, 200, 100}, {0, 10, 200, 20}, {0, 10, 200, 20}}, // full width stays
        {{0, 0, 200, 100}, {75, 0, 50, 5}, {75, 0, 50, 5}},     // centred stays
        {{-50, 0, 100, 10}, {-40, 0, 10, 10}, {30, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MirrorControl(c.dialog, c.control), c.mirrored);
        EXPECT_EQ(MirrorControl(c.dialog, MirrorControl(c.dialog, c.control)), c.control); // twice is none
    }
}

TEST(MirrorControl, MovesAChildWithinItsDialog)
{
    app();
    QDialog dialog;
    dialog.setGeometry(200, 100, 300, 150);
    auto* button = new QPushButton(&dialog);
    button->setGeometry(20, 40, 60, 25);
    MirrorControl(&dialog, button);
    // 300 - 20 - 60 from the left, plus any difference of the frame's two sides.
    const int left = dialog.geometry().x() - dialog.frameGeometry().x();
    const int right = dialog.frameGeometry().right() - dialog.geometry().right();
    EXPECT_EQ(button->geometry(), QRect(220 + right - left, 40, 60, 25));
    MirrorControl(&dialog, nullptr); // nothing to move
}

TEST(DialogSkin, SchemaBecomesTheStyleSheetAndNoSchemaLeavesTheDialog)
{
    app();
    FakeDialogHost host;
    QDialog dialog;
    dialog.setStyleSheet("QDialog { color: #123456; }");
    host.skin = L"";
    EXPECT_FALSE(SkinDialog(dialog));
    EXPECT_EQ(dialog.styleSheet(), "QDialog { color: #123456; }");

    auto dir = plat::tempDir() / "Skins";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "QVR_popupwindow.ini") << "[Dialog]\nBackColor=255,255,255\n";
    host.skin = plat::toWide(dir / "QVR.cjstyles");
    EXPECT_TRUE(SkinDialog(dialog));
    EXPECT_EQ(dialog.styleSheet(), "QDialog { background-color: #ffffff; }\n");
}

TEST(DialogSkin, TheShippedSkinAsTheUiConfigurationNamesIt)
{
    app();
    FakeDialogHost host;
    host.skin = L"Skins\\QVR.cjstyles";
    QDialog dialog;
    ASSERT_TRUE(SkinDialog(dialog));
    const std::string sheet = dialog.styleSheet().toStdString();
    EXPECT_NE(sheet.find("QDialog { background-color: #ffffff; color: #000000; }"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("QPushButton:hover {"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("QGroupBox {"), std::string::npos) << sheet;
}

TEST(InputLanguage, DeviceAnswerAndTheInputMethod)
{
    FakeDialogHost host;
    const struct {
        const wchar_t* reply; // none when null
        bool imeAlphanumeric;
        bool accepted;
    } cases[] = {
        {nullptr, false, true}, // no answer
        {L"<language>EN</language><result>1</result>", false, true},
        {L"<language>EN</language><result>0</result>", true, false},
        {L"<language>KR</language><result>0</result>", false, false},
        {L"<language>KR</language><result>0</result>", true, true},
        {L"<language>CPx</language><result>0</result>", true, true},
        {L"<language>CT</language><result>0</result>", true, true},
        {L"<language>C</language><result>0</result>", true, false},
        {L"<result>2</result>", false, true},
    };
    int window = 0;
    for (const auto& c : cases) {
        host.replies.clear();
        if (c.reply != nullptr)
            host.replies[L"pcscansettings.inputlang|supportedlanguage"] = c.reply;
        plat::setImeProbe([&](const void*) {
            return plat::ImeState{true, true, c.imeAlphanumeric ? 0u : plat::kImeNativeMode};
        });
        EXPECT_EQ(InputLanguageAccepted(reinterpret_cast<const QWidget*>(&window)), c.accepted)
            << (c.reply ? c.reply : L"(none)") << " ime " << c.imeAlphanumeric;
    }
    plat::setImeProbe(nullptr);
    EXPECT_EQ(host.events.back(), L"pcscansettings.inputlang|supportedlanguage|");
}

TEST(DialogText, ShortTranslationsOnly)
{
    FakeDialogHost host;
    host.translations[L"OK"] = L"D'accord";
    host.translations[L"Long"] = std::wstring(255, L'x');
    EXPECT_EQ(DialogText(L"OK"), L"D'accord");
    EXPECT_EQ(DialogText(L"Long"), L"Long");
    host.translateAll = false;
    EXPECT_EQ(DialogText(L"Cancel"), L"Cancel");
}

} // namespace
