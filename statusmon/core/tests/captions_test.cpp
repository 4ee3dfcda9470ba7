// Captions and language files: the mode switch, captions with their defaults and capacities, the
// nation, tray display names and the supplies site's language names.
#include <gtest/gtest.h>

#include "EngineLab.h"

using enginelab::Lab;

TEST(Captions, FromTheLanguageFile)
{
    Lab lab;
    SMFactory engine;
    EXPECT_EQ(engine.SetLocalizedStringToControl(L"FN"), 0) << "no language file";
    EXPECT_EQ(engine.GetGeneralMessageText(L"FN", L"Close"), L"");

    lab.write("Brisel.trs", "[GeneralMessageSupport]\nIsNotSupportedGM=1\n"
                            "[FN]\nOK=D'accord\nBlack=" +
                                std::string(80, 'n') +
                                "\nTray 1=Bac 1\ncalder printer status=Etat\n"
                                "[EN]\nClose=Close\n");
    engine.SetIsOEM(1);
    engine.SetOEMName(L"CALDER");
    ASSERT_EQ(engine.SetLocalizedStringToControl(L"FN"), 1);
    EXPECT_EQ(engine.GetNotGMMode(), 1);
    EXPECT_EQ(engine.GetNation(), L"FN");
    struct Case {
        SMCaption caption;
        std::wstring want;
    } cases[] = {
        {SMCaption::OK, L"D'accord"},
        {SMCaption::Close, L""},
        {SMCaption::CanceledByOperator, L"Job has been canceled by operator."},
        {SMCaption::CommunicationFailure, L"Device communication failure. Please check and try again."},
        {SMCaption::Black, std::wstring(63, L'n')},
        {SMCaption::WindowTitle, L"Etat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.Caption(c.caption), c.want) << plat::toUtf8(engine.CaptionKey(c.caption));
    EXPECT_EQ(engine.GetTrayDisplayName(L"Tray 1"), L"Bac 1");
    EXPECT_EQ(engine.GetTrayDisplayName(L"tray 1"), L"");
    EXPECT_EQ(engine.GetGeneralMessageText(L"FN", L"OK"), L"D'accord");
    EXPECT_EQ(engine.GetGeneralMessageText(L"FN", L"Paper Jam"), L"Paper Jam");

    // A four-letter nation keeps the last one, and its section.
    ASSERT_EQ(engine.SetLocalizedStringToControl(L"ENGL"), 1);
    EXPECT_EQ(engine.GetNation(), L"FN");
    EXPECT_EQ(engine.Caption(SMCaption::OK), L"D'accord");

    // Without the section the file goes by general message, although the engine starts otherwise.
    lab.write("Brisel.trs", "[EN]\nClose=Close\n");
    ASSERT_EQ(engine.SetLocalizedStringToControl(L"EN"), 1);
    EXPECT_EQ(engine.GetNotGMMode(), 0);
    EXPECT_EQ(engine.Caption(SMCaption::Close), L"Close");
    EXPECT_EQ(engine.Caption(SMCaption::OK), L"");
}

TEST(Captions, WindowTitlesAndLanguageNames)
{
    SMFactory engine;
    struct Title {
        int oem;
        const wchar_t* name;
        const wchar_t* key;
    } titles[] = {{0, L"TARKIN", L"Veltor Printer Status"}, {1, L"veltor", L"Veltor Printer Status"},
                  {1, L"Tarkin", L"Tarkin Printer Status"}, {1, L"OSSIN", L"Ossin Printer Status"},
                  {1, L"calder", L"Calder Printer Status"}, {1, L"OTHER", L"Printer Status"}};
    for (const Title& t : titles) {
        engine.SetIsOEM(t.oem);
        engine.SetOEMName(t.name);
        EXPECT_EQ(engine.CaptionKey(SMCaption::WindowTitle), t.key) << plat::toUtf8(t.name);
    }
    EXPECT_EQ(engine.GetLanguageName(L"FN"), L"french");
    EXPECT_EQ(engine.GetLanguageName(L"BP"), L"portuguese-brazil");
    EXPECT_EQ(engine.GetLanguageName(L"JP"), L"english");
    EXPECT_EQ(engine.GetLanguageName(L"fn"), L"english");
}
