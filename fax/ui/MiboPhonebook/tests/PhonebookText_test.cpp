// The phonebook's texts: the satellite chosen by the locale's language at load and each control's
// language file over it.
#include "PhonebookText.h"

#include "plat/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct TextTest : ::testing::Test {
    fs::path folder = plat::userDataDir() / "fax";
    fs::path module = folder / "MiboPhonebook.so";
    void SetUp() override
    {
        fs::create_directories(folder);
        unsetenv("LC_ALL");
        unsetenv("LANG");
    }
    void file(const std::string& name, const std::string& strings)
    {
        std::ofstream(folder / name) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources><strings>"
                                     << strings << "</strings></resources>\n";
    }
    // A control's localiser for the module, loaded for the user's languages.
    std::unique_ptr<faxloc::CLocalizerHelperT<faxloc::PFileSelector_DotNet>> localizer()
    {
        auto l = std::make_unique<faxloc::CLocalizerHelperT<faxloc::PFileSelector_DotNet>>(module);
        l->LoadForPreferredLanguages();
        return l;
    }
};

} // namespace

TEST_F(TextTest, ARussianSatelliteUnderAPolishLanguageFile)
{
    setenv("LC_MESSAGES", "ru_RU.UTF-8", 1);
    setenv("LANGUAGE", "pl", 1);
    file("MiboPhonebook.resources.ru.xml",
         "<string id=\"106\">Имя</string><string id=\"107\">Номер факса</string>");
    file("MiboPhonebook.pl.xml", "<string id=\"106\">Nazwa</string>");
    EXPECT_EQ(SatellitePath(module, faxloc::LocaleMessagesLanguage()), folder / "MiboPhonebook.resources.ru.xml");
    LoadPhonebookResources(module);
    EXPECT_TRUE(PhonebookSatellite().IsLoaded());
    auto l = localizer();
    ASSERT_TRUE(l->IsLoaded());
    EXPECT_EQ(PhonebookString(*l, IDS_COLUMN_NAME), L"Nazwa");      // the language file's
    EXPECT_EQ(PhonebookString(*l, IDS_COLUMN_FAX), L"Номер факса"); // the satellite's
    EXPECT_EQ(PhonebookString(*l, IDS_COLUMN_NUMBER), L"#");        // the module's own
    auto other = localizer(); // a second control has its own file; dropping one keeps the other's
    l.reset();
    EXPECT_EQ(PhonebookString(*other, IDS_COLUMN_NAME), L"Nazwa");
}

TEST_F(TextTest, KoreanWithoutItsSatelliteUsesTheModulesOwnTexts)
{
    setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
    setenv("LANGUAGE", "en", 1);
    file("MiboPhonebook.resources.xml", "<string id=\"106\">Other</string>");
    LoadPhonebookResources(module);
    EXPECT_FALSE(PhonebookSatellite().IsLoaded());
    auto l = localizer();
    EXPECT_EQ(PhonebookString(*l, IDS_COLUMN_NAME), L"Name");
}

TEST_F(TextTest, EnglishFirstWithoutItsFileUsesNoLanguageFile)
{
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    setenv("LANGUAGE", "en_US:pl", 1);
    file("MiboPhonebook.pl.xml", "<string id=\"106\">Nazwa</string>");
    LoadPhonebookResources(module);
    auto l = localizer();
    EXPECT_FALSE(l->IsLoaded());
    EXPECT_EQ(PhonebookString(*l, IDS_COLUMN_NAME), L"Name");
    EXPECT_EQ(PhonebookString(*l, IDS_REMOVE_QUESTION),
              L"Are you sure you want to remove selected %d recipient(s)?");
}
