#include "AppBoxFixture.h"
#include "MarkTranslator.h"
#include "appbox/CmnFunctionRegistry.h"
#include "localization/Localize.h"

#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace appboxtest;
using Places = std::vector<std::string>;

namespace {

// The three built-ins of most cases: one with requirements that hold, one whose requirements fail.
std::string threeBuiltins()
{
    return builtin("SCAN", "Scan") + builtin("ORDER_SUPPLY", "Order Supplies", fileExists(true)) +
           builtin("FAX", "Fax", fileExists(false)) + builtin("COPY", "Copy", "", "isunremovableapp=\"1\"");
}

// A program file of the test's home.
std::string programFile(const std::string& name)
{
    auto path = qvrtest::currentHome().root() / name;
    std::ofstream(path) << "#!/bin/sh\n";
    return path.string();
}

} // namespace

TEST(CommonFunctionConfig, EmptyStoreGivesTheAvailableBuiltinsInKeyOrder)
{
    Store store(threeBuiltins());
    CommonFunctionConfig config;
    reload(config);
    EXPECT_EQ(storedPlaces(), (Places{"box:Copy@1", "box:Order Supplies@2", "box:Scan@3"}));
    FunctionMap entries = config.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries.at(L"Order Supplies")->isUnremovableApp);
    // Only the identifier makes a built-in unremovable.
    EXPECT_FALSE(entries.at(L"Copy")->isUnremovableApp);
    for (const Entry& e : storedEntries()) {
        EXPECT_EQ(e.children, 0) << e.name;
        EXPECT_EQ(e.isQvrCommonApp, "1");
        EXPECT_EQ(e.isUnremovableApp, e.id == "ORDER_SUPPLY" ? "1" : "0");
    }
}

TEST(CommonFunctionConfig, ArrangementPlacesBuiltinsAndAppendsUnnamedOnes)
{
    Store store(threeBuiltins());
    // Scan is in the list at 4, Copy in the box at 2; the unnamed Order Supplies follows the largest.
    storeArrangement(arrangement(arranged("Copy", 2), arranged("Scan", 4)));
    CommonFunctionConfig config;
    reload(config);
    EXPECT_EQ(storedPlaces(), (Places{"box:Copy@2", "box:Order Supplies@5", "list:Scan@4"}));
    FunctionMap entries = config.GetEntries();
    EXPECT_TRUE(entries.at(L"Scan")->inAppList);
    EXPECT_FALSE(entries.at(L"Scan")->inAppBox);

    // A place at the end of the range is not passed.
    storeArrangement(arrangement(arranged("Copy", 1), arranged("Scan", 2147483647)));
    reload(config);
    EXPECT_EQ(storedPlaces(),
              (Places{"box:Copy@1", "box:Order Supplies@2147483647", "list:Scan@2147483647"}));
}

TEST(CommonFunctionConfig, LocalizedBuiltinIsKeyedByItsTranslationAndStoredByName)
{
    Store store(builtin("SCAN", "Scan", "", "islocalized=\"1\"") +
                    builtin("COPY", "Copy", "", "islocalized=\"01\""),
                "<Localize><locale>fr</locale><translator type=\"xmlmap\"/></Localize>");
    TranslatorFactory::Register(L"xmlmap", [] { return std::make_unique<MarkTranslator>(); });
    Localize::DestroyInstance();
    storeArrangement(arrangement(arranged("Copy", 1), arranged("Scan", 1, "islocalized=\"1\"")));
    CommonFunctionConfig config;
    reload(config);
    FunctionMap entries = config.GetEntries();
    ASSERT_EQ(entries.count(L"~Scan"), 1u);
    EXPECT_EQ(entries.at(L"~Scan")->name, L"Scan");
    // "01" is not localized.
    ASSERT_EQ(entries.count(L"Copy"), 1u);
    EXPECT_FALSE(entries.at(L"Copy")->isLocalized);
    EXPECT_EQ(storedPlaces(), (Places{"box:Copy@1", "list:Scan@1"}));
    Localize::DestroyInstance();
    TranslatorFactory::Register(L"xmlmap", {});
}

TEST(CommonFunctionConfig, RefusedEntriesCloseTheirPlacesOnce)
{
    Store store(builtin("SCAN", "Scan") + builtin("COPY", "Copy") + builtin("FAX", "Fax", fileExists(false)));
    std::string gone = programFile("gone");
    std::string kept = programFile("kept");
    // Box 1 to 4 with the program at 2 deleted; the list's Fax at 1 is refused by its requirements.
    storeArrangement(arrangement(arranged("Scan", 1) + program("6", "Gone", 2, gone) + arranged("Copy", 3) +
                                     program("7", "Kept", 4, kept),
                                 arranged("Fax", 1)));
    std::filesystem::remove(gone);
    CommonFunctionConfig config;
    reload(config);
    const Places closed{"box:Copy@2", "box:Kept@3", "box:Scan@1"};
    EXPECT_EQ(storedPlaces(), closed);
    CommonFunctionConfig again;
    reload(again);
    EXPECT_EQ(storedPlaces(), closed);
    EXPECT_GE(LastFunctionId, 7);
}

TEST(CommonFunctionConfig, UserProgramsByKind)
{
    Store store(builtin("SCAN", "Scan"));
    std::string failing = "<actions><actioninfo><action type=\"Navigate\"/></actioninfo><reqmnts>" +
                          fileExists(false) + "</reqmnts></actions>";
    std::string holding = "<actions><actioninfo><action type=\"Navigate\"/></actioninfo><reqmnts>" +
                          fileExists(true) + "</reqmnts></actions>";
    // "yes" is no direct launch: no file check; the other programs' requirements decide.
    storeArrangement(arrangement(arranged("Scan", 1) + program("20", "Yes", 2, "/no/such/program", "yes") +
                                 program("21", "Fails", 3, "", "0", failing) +
                                 program("22", "Holds", 4, "", "0", holding) +
                                 program("23", "Missing", 5, "/no/such/program")));
    CommonFunctionConfig config;
    reload(config);
    EXPECT_EQ(storedPlaces(), (Places{"box:Holds@3", "box:Scan@1", "box:Yes@2"}));
    for (const Entry& e : storedEntries())
        EXPECT_EQ(e.children, 0) << e.name;
    FunctionMap entries = config.GetEntries();
    EXPECT_FALSE(entries.at(L"Yes")->isDirectLaunch);
    EXPECT_FALSE(entries.at(L"Holds")->actions.GetItems().empty());
}

TEST(CommonFunctionConfig, IdlessProgramKeepsTheIdItWasGiven)
{
    Store store(builtin("SCAN", "Scan"));
    std::string path = programFile("tool");
    storeArrangement(arrangement(arranged("Scan", 1) + program("", "Tool", 2, path)));
    LastFunctionId = 40;
    CommonFunctionConfig config;
    reload(config);
    EXPECT_EQ(LastFunctionId, 41);
    config.Store();
    config.Store();
    EXPECT_EQ(LastFunctionId, 41);
    std::vector<Entry> entries = storedEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].id, "41");
}

TEST(CommonFunctionConfig, BoxWithoutEntriesIsRebuiltInKeyOrder)
{
    Store store(builtin("SCAN", "Scan") + builtin("COPY", "Copy"));
    storeArrangement(arrangement("", arranged("Scan", 7)));
    CommonFunctionConfig config;
    reload(config);
    EXPECT_EQ(storedPlaces(), (Places{"box:Copy@1", "list:Scan@1"}));
}

TEST(CommonFunctionConfig, UnparsableArrangementIsNotOverwritten)
{
    Store store(builtin("SCAN", "Scan") + builtin("COPY", "Copy"));
    std::string path = programFile("tool");
    storeArrangement(arrangement(arranged("Scan", 1) + program("9", "Tool", 2, path)));
    CommonFunctionConfig config;
    config.LoadCommonFunctions();
    EXPECT_TRUE(config.Load(L"<commonfunctions><applicationbox>"));
    FunctionMap entries = config.GetEntries();
    EXPECT_EQ(entries.at(L"Copy")->position, 1);
    EXPECT_EQ(entries.at(L"Scan")->position, 2);
    config.Store();
    EXPECT_EQ(storedPlaces(), (Places{"box:Scan@1", "box:Tool@2"}));
    // An arrangement that parses is written again.
    reload(config);
    EXPECT_EQ(storedPlaces(), (Places{"box:Copy@3", "box:Scan@1", "box:Tool@2"}));
}

TEST(CommonFunctionConfig, MissingOrUnparsableBuiltinListChangesNothing)
{
    ConfigHome home(uiSection(""));
    UIConfigMgr::DeleteInstance();
    CommonFunctionConfig config;
    config.ParseCommonFunctions(L"<commonfunctions>" + plat::fromUtf8(builtin("SCAN", "Scan")) +
                                L"<function id=\"x\"</commonfunctions>");
    EXPECT_TRUE(config.GetEntries().empty());
    config.ParseCommonFunctions(L"<commonfunctions>" + plat::fromUtf8(builtin("SCAN", "Scan")) +
                                L"</commonfunctions>");
    config.LoadCommonFunctions();
    config.ParseCommonFunctions(L"<broken");
    EXPECT_EQ(config.GetEntries().size(), 1u);
    UIConfigMgr::DeleteInstance();
}

TEST(CommonFunctionConfig, AttributeValues)
{
    struct Case {
        const wchar_t* text;
        int number;
        bool one;
    } cases[] = {
        {L"yes", 0, false},    {L"true", 0, false}, {L"01", 1, false}, {L"1", 1, true},
        {L"  -3x", -3, false}, {L"+12", 12, false}, {L"", 0, false},   {L"99999999999", 2147483647, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.text));
        EXPECT_EQ(appbox::AttributeNumber(c.text), c.number);
        EXPECT_EQ(appbox::AttributeFlag(c.text), c.number != 0);
        EXPECT_EQ(appbox::AttributeIsOne(c.text), c.one);
    }
}

TEST(CommonFunctionConfig, KeysOrderByUtf16Units)
{
    FunctionKeyLess less;
    // U+10000 is the surrogate pair D800 DC00, which sorts before U+E000.
    EXPECT_TRUE(less(std::wstring(1, wchar_t(0x10000)), std::wstring(1, wchar_t(0xE000))));
    EXPECT_TRUE(less(L"Scan", L"scan"));
    EXPECT_TRUE(less(L"Sc", L"Scan"));
    EXPECT_FALSE(less(L"Scan", L"Scan"));
}

TEST(CmnFunctionRegistry, FilesFunctionsByIdLaterOnesWinning)
{
    Store store(builtin("SCAN", "Scan") + builtin("COPY", "Copy") + builtin("SCAN", "Scan again"));
    CmnFunctionRegistry* registry = CmnFunctionRegistry::Instance();
    EXPECT_TRUE(registry->Load());
    ASSERT_NE(registry->Find(L"SCAN"), nullptr);
    EXPECT_EQ(registry->Find(L"SCAN")->name, L"Scan again");
    EXPECT_EQ(registry->Find(L"COPY")->actions.GetItems().size(), 1u);
    EXPECT_EQ(registry->Find(L"FAX"), nullptr);
    CmnFunctionRegistry::DeleteInstance();
}

TEST(CommonFunctionConfig, ShippedListOffersOrderingSuppliesUnremovable)
{
    ConfigHome home("");
    std::filesystem::copy_file(APPBOX_SHIPPED_CONFIG,
                               qvrtest::currentHome().root() / "program" / "Config.xml",
                               std::filesystem::copy_options::overwrite_existing);
    UIConfigMgr::DeleteInstance();
    CmnFunctionRegistry registry;
    ASSERT_TRUE(registry.Load());
    for (const char* id :
         {"ORDER_SUPPLY", "DETAILED_INFO", "DEVICE_SETTINGS", "ALERT_SETTINGS", "PCSCAN_SETTINGS"}) {
        SCOPED_TRACE(id);
        QVR::UI::CmnFunction* function = registry.Find(plat::fromUtf8(id));
        ASSERT_NE(function, nullptr);
        // Every action of the list is one the command manager knows by type, and has its picture.
        ASSERT_EQ(function->actions.GetItems().size(), 1u);
        EXPECT_FALSE(function->actions.GetItems()[0]->GetType().empty());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(APPBOX_SHIPPED_PAGES) / "images" /
                                            plat::toUtf8(function->icon)));
    }
    CommonFunctionConfig config;
    reload(config);
    FunctionMap entries = config.GetEntries();
    ASSERT_EQ(entries.count(L"Order Supplies"), 1u);
    EXPECT_TRUE(entries.at(L"Order Supplies")->isUnremovableApp);
    EXPECT_TRUE(entries.at(L"Order Supplies")->inAppBox);
    UIConfigMgr::DeleteInstance();
}
