// The wizard's texts: the language choice, the string cache over the built-in table, dialog texts,
// right-to-left layout and the font tables.
#include "CLumoWizard.h"
#include "LumoText.h"
#include "WizardLab.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using lumotest::Lab;

TEST(Language, ThePreferenceListPicksTheFirstFolderItHas)
{
    Lab lab("de-DE:en-US");
    Lab::language(L"English", L"en-US");
    Lab::language(L"Japanese", L"ja-JP");
    Lab::text(L"English", L"String#102", L"Lumora EN");
    Lab::text(L"Japanese", L"String#102", L"Lumora JA");
    EXPECT_EQ(lumo::ChooseLanguage(), L"English");
    EXPECT_EQ(lumo::LoadString(102), L"Lumora EN");
}

TEST(Language, NoMatchReadsEnglishWithoutRightToLeft)
{
    Lab lab("fr-FR");
    Lab::language(L"English", L"en-US", 1);
    Lab::language(L"Hebrew", L"he-IL", 1);
    Lab::currentLanguage(L"Hebrew");
    Lab::text(L"English", L"String#101", L"Find");
    EXPECT_FALSE(lumo::ChooseLanguage());
    EXPECT_EQ(lumo::LoadString(101), L"Find");
    EXPECT_EQ(lumo::RightToLeft(), -1);
}

TEST(Language, WithoutTheLibraryTheCurrentLanguageHoldsAndHebrewMirrors)
{
    Lab lab;
    Lab::language(L"Hebrew", L"he-IL", 1);
    Lab::currentLanguage(L"Hebrew");
    EXPECT_EQ(lumo::ChooseLanguage(), L"Hebrew");
    EXPECT_EQ(lumo::RightToLeft(), 1);
    lumo::CLumoWizard w;
    ASSERT_TRUE(w.InitDialog());
    EXPECT_EQ(w.layoutDirection(), Qt::RightToLeft);
}

TEST(Strings, CacheOverBuiltInTable)
{
    Lab lab("en-US");
    Lab::language(L"English", L"en-US");
    Lab::multiText(L"English", L"String#3056", {L"first line", L"second line"});
    Lab::text(L"English", L"String#208", L"");
    EXPECT_EQ(lumo::LoadString(3056), L"first line\nsecond line");
    EXPECT_EQ(lumo::LoadString(208), L"Quick Scan"); // an empty value counts as missing
    EXPECT_EQ(lumo::LoadString(106),
              L"Would you like to cancel the current processing and to exit the application?");
    EXPECT_EQ(lumo::LoadString(9999), L"");
    EXPECT_EQ(lumo::ResourceFileName("/opt/x/../lumo/LumoWizard"), L"LumoRes-LumoWizard.xml");
}

TEST(Dialogs, CaptionAndControlTextsButNotEmptyTemplateTexts)
{
    Lab lab("en-US");
    Lab::language(L"English", L"en-US");
    Lab::text(L"English", L"Dialog#102#String#caption", L"Wizard caption");
    Lab::text(L"English", L"Dialog#102#String#2004", L"Search now");
    Lab::text(L"English", L"Dialog#102#String#2007", L"header text");
    lumo::CLumoWizard w;
    lumo::LocalizeDialog(&w, 102);
    EXPECT_EQ(w.windowTitle(), "Wizard caption");
    EXPECT_EQ(static_cast<QPushButton*>(lumo::Control(&w, 2004))->text(), "Search now");
    EXPECT_EQ(static_cast<QLabel*>(lumo::Control(&w, 2007))->text(), ""); // empty in the template
}

TEST(Dialogs, FontTableGrowsTheFunctionButtons)
{
    Lab lab;
    lumo::CLumoWizard w;
    const qreal base = w.font().pointSizeF();
    lumo::ApplyDialogFonts(&w, lumo::kWizardFonts);
    const QFont button = lumo::Control(&w, 2005)->font();
    EXPECT_EQ(button.family(), "Segoe UI");
    EXPECT_DOUBLE_EQ(button.pointSizeF(), base + 2);
    EXPECT_EQ(button.weight(), QFont::Normal);
    const QFont header = lumo::Control(&w, 2007)->font();
    EXPECT_EQ(header.family(), "Segoe UI");
    EXPECT_DOUBLE_EQ(header.pointSizeF(), base);
}
