// Menu items as read from their elements, and the registry paths their key texts name.
#include "tray/Item.h"
#include "tray/Pennant_Helper.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The item of an element text.
Item itemOf(const std::string& xml)
{
    plat::xml::ParseResult parsed = plat::xml::parseMemory(xml);
    Item item;
    Item::get_item(plat::xml::rootElement(parsed.doc.get()), item);
    return item;
}

} // namespace

TEST(TrayItem, AttributesResolveAsTheyShould)
{
    Item item = itemOf("<x id=\"12\" state=\"zz\" clsid=\"CLSID_QVRAlert\" addtotop=\"True\" "
                       "name=\"oem.properties.product_title\""
                       " apppath=\"tool.exe\"><a id=\"1\"><b id=\"2\"/></a></x>");
    EXPECT_EQ(item.id, 12);
    EXPECT_EQ(item.state, 0) << "text that is not a number";
    EXPECT_EQ(item.clsid, L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}");
    EXPECT_EQ(item.addToTop, 1);
    EXPECT_EQ(item.name, L"Calder Wexley");
    EXPECT_EQ(item.appPath, Pennant_Helper::ProgramFolder() + L"/tool.exe");
    EXPECT_EQ(item.langValueName, L"ENU");
    ASSERT_EQ(item.subItems.size(), 1u);
    ASSERT_EQ(item.subItems[0].subItems.size(), 1u) << "a sub-sub-item is read";
    EXPECT_EQ(itemOf("<x clsid=\"NotAClass\"/>").clsid, L"NotAClass");
    EXPECT_EQ(Item().langValueName, L"EN");
    Item untouched;
    EXPECT_EQ(Item::get_item(nullptr, untouched), 0);
    EXPECT_EQ(untouched.id, 0);
}

// Each program item of the shipped tray runs the file the build makes for it, the main program's
// name coming from the OEM description.
TEST(TrayItem, TheShippedItemsRunTheProgramsTheBuildMakes)
{
    std::ifstream in(TRAY_SHIPPED_XML);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::xml::ParseResult parsed = plat::xml::parseMemory(text);
    ASSERT_TRUE(parsed) << TRAY_SHIPPED_XML;
    xmlNode* menu = plat::xml::selectSingle(parsed.doc.get(), "//Pennant/Menu");
    ASSERT_NE(menu, nullptr);
    const std::map<int, std::string> programs = {
        {1, MAIN_PROGRAM_NAME}, {2, ORDER_SUPPLIES_NAME}, {3, MAIN_PROGRAM_NAME}, {5, SCREEN_PRINT_NAME}};
    std::map<int, std::string> found;
    for (xmlNode* element : plat::xml::childElements(menu)) {
        Item item;
        Item::get_item(element, item);
        if (item.type == L"app")
            found[item.id] = std::filesystem::path(plat::toUtf8(item.appPath)).filename().string();
    }
    EXPECT_EQ(found, programs);
}

TEST(TrayItem, KeyTextsSelectTheirRoots)
{
    struct Case {
        const wchar_t* text;
        HKEY root;
        const wchar_t* subKey;
    };
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\Software\\A", HKEY_CURRENT_USER, L"Software\\A"},
        {L"HKEY_USERS\\S-1\\Software\\A", HKEY_LOCAL_MACHINE, L"S-1\\Software\\A"},
        {L"HKEY_LOCAL_MACHINE\\Software\\A", HKEY_LOCAL_MACHINE, L"Software\\A"},
        {L"Software\\A", HKEY_LOCAL_MACHINE, L"Software\\A"},
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.text));
        EXPECT_EQ(Pennant_Helper::ParseRegistryRoot(c.text), c.root);
        EXPECT_EQ(Pennant_Helper::GetRegistrySubKey(c.text), c.subKey);
    }
    EXPECT_EQ(Pennant_Helper::DeleteRegistryTree(HKEY_LOCAL_MACHINE, L""), 1010);
}
