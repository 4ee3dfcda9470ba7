#include "alertbase/UIConfigMgr.h"

#include "qvrtest/confighome.h"

using AlertConfigHome = qvrtest::ConfigHome;
using qvrtest::section;

#include <gtest/gtest.h>

using Alert::UIConfigMgr;

TEST(AlertUIConfigMgr, TablesAreReadAndWrittenThroughTheStore)
{
    AlertConfigHome home(section("Logger", "<alertlogsettings><dolog>1</dolog></alertlogsettings>"));
    UIConfigMgr mgr;
    Alert::IConfig* config = &mgr;
    std::wstring v;
    ASSERT_EQ(config->GetConfigData0(L"Logger", L"alertlogsettings", v), 0);
    EXPECT_EQ(v, L"<alertlogsettings><dolog>1</dolog></alertlogsettings>");
    std::wstring user = L"<devicelist><a>1</a></devicelist>";
    ASSERT_EQ(config->SetConfigData1(L"UI", L"devicelist", user), 0);
    ASSERT_EQ(config->GetConfigData(1, L"UI", L"devicelist", v), 0);
    EXPECT_EQ(v, user);
    EXPECT_NE(config->GetConfigData0(L"UI", L"devicelist", v), 0);
    std::wstring shared = L"<Localize/>";
    ASSERT_EQ(config->SetConfigData0(L"UI", L"Localize", shared), 0);
    ASSERT_EQ(config->GetConfigData0(L"UI", L"Localize", v), 0);
    EXPECT_EQ(v, shared);
    EXPECT_EQ(UIConfigMgr::Instance(), UIConfigMgr::Instance());
}

TEST(AlertUIConfigMgr, SkinPathFromFolderAndFileName)
{
    struct Case {
        const char* appdata;
        const wchar_t* path;
    } cases[] = {
        {"<appdata><skinfolder>C:\\Skins</skinfolder><skinfilename>Blue</skinfilename></appdata>",
         L"C:\\Skins\\Blue"},
        {"<appdata><skinfolder>C:\\Skins\\</skinfolder><skinfilename>Blue</skinfilename></appdata>",
         L"C:\\Skins\\Blue"},
        {"<appdata><skinfolder/><skinfilename>Blue</skinfilename></appdata>", L"Blue"},
        {"<appdata><title>T</title></appdata>", L""},
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appdata);
        AlertConfigHome home(section("UI", c.appdata));
        UIConfigMgr mgr;
        EXPECT_EQ(mgr.GetSkinPath(), c.path);
        // A found path is cached; an empty one is looked for again.
        std::wstring later = L"<appdata><skinfilename>Red</skinfilename></appdata>";
        ASSERT_EQ(mgr.SetConfigData0(L"UI", L"appdata", later), 0);
        EXPECT_EQ(mgr.GetSkinPath(), *c.path ? std::wstring(c.path) : L"Red");
    }
}

TEST(AlertUIConfigMgr, RequirementListsByExactName)
{
    AlertConfigHome home(section(
        "requirements", "<reqmntlist>"
                        "<reqmnts id=\"net\"><reqmnt type=\"DeviceType\" param=\"usb\"/></reqmnts>"
                        "<reqmnts id=\"net\"><reqmnt type=\"DeviceType\" param=\"network\"/></reqmnts>"
                        "<reqmnts id=\"scan\"/>"
                        "</reqmntlist>"));
    UIConfigMgr mgr;
    ReqrMnts* list = nullptr;
    ASSERT_EQ(mgr.GetRequirementList(L"net", &list), S_OK);
    ASSERT_EQ(list->GetItems().size(), 1u);
    EXPECT_EQ(list->GetItems()[0]->GetParam(), L"network");
    ASSERT_EQ(mgr.GetRequirementList(L"scan", &list), S_OK);
    ReqrMnts* untouched = list;
    EXPECT_EQ(mgr.GetRequirementList(L"NET", &list), E_FAIL);
    EXPECT_EQ(list, untouched);
}

TEST(AlertUIConfigMgr, MissingOrBrokenRequirementsLoadNoList)
{
    for (const char* entry : {"", "<other><reqmnts id=\"a\"/></other>"}) {
        SCOPED_TRACE(entry);
        AlertConfigHome home(section("requirements", entry));
        UIConfigMgr mgr;
        ReqrMnts* list = nullptr;
        EXPECT_EQ(mgr.GetRequirementList(L"a", &list), E_FAIL);
        EXPECT_EQ(mgr.GetRequirementList(L"", &list), E_FAIL);
    }
}
