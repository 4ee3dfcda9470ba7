#include "UIConfigMgr.h"

#include "ConfigHome.h"

#include <gtest/gtest.h>

TEST(UIConfigMgr, ReadsAndWritesEitherStore)
{
    ConfigHome home("<section id=\"Logger\"><logsettings><dolog>1</dolog></logsettings></section>");
    UIConfigMgr* mgr = UIConfigMgr::Instance();
    IConfig* config = mgr;
    std::wstring user = L"<logsettings><dolog>0</dolog></logsettings>";
    ASSERT_EQ(config->SetUserConfigData(L"Logger", L"logsettings", user), 0);
    std::wstring v;
    ASSERT_EQ(config->GetConfigData(L"Logger", L"logsettings", v), 0);
    EXPECT_EQ(v, L"<logsettings><dolog>1</dolog></logsettings>");
    ASSERT_EQ(config->GetUserConfigData(L"Logger", L"logsettings", v), 0);
    EXPECT_EQ(v, user);
    ASSERT_EQ(config->GetConfigDataEx(1, L"Logger", L"logsettings", v), 0);
    EXPECT_EQ(v, user);
    std::wstring shared = L"<extra>2</extra>";
    ASSERT_EQ(config->SetConfigData(L"UI", L"extra", shared), 0);
    ASSERT_EQ(config->GetConfigDataEx(0, L"UI", L"extra", v), 0);
    EXPECT_EQ(v, shared);
    v = L"kept";
    EXPECT_EQ(config->GetConfigData(L"Logger", L"missing", v), 1);
    EXPECT_EQ(v, L"kept");
    EXPECT_EQ(UIConfigMgr::Instance(), mgr);
    UIConfigMgr::DeleteInstance();
    EXPECT_NE(UIConfigMgr::Instance(), nullptr);
    UIConfigMgr::DeleteInstance();
}

TEST(UIConfigMgr, SkinPathFromTheApplicationData)
{
    struct Case {
        const char* appdata;
        const wchar_t* path;
    } cases[] = {
        {"<appdata><skinfolder>C:\\Skins</skinfolder><skinfilename>QVR.cjstyles</skinfilename></appdata>",
         L"C:\\Skins\\QVR.cjstyles"},
        {"<appdata><skinfolder>C:\\Skins\\</skinfolder><skinfilename>a.cjstyles</skinfilename></appdata>",
         L"C:\\Skins\\a.cjstyles"},
        {"<appdata><skinfolder/><skinfilename>a.cjstyles</skinfilename></appdata>", L"a.cjstyles"},
        {"<appdata><title>T</title></appdata>", L""},
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appdata);
        ConfigHome home(uiSection(c.appdata));
        UIConfigMgr mgr;
        EXPECT_EQ(mgr.LoadAppData(), c.path);
        // An empty path is read again: a later entry is found.
        std::wstring later = L"<appdata><skinfilename>b.cjstyles</skinfilename></appdata>";
        ASSERT_EQ(mgr.SetConfigData(L"UI", L"appdata", later), 0);
        EXPECT_EQ(mgr.LoadAppData(), *c.path ? std::wstring(c.path) : L"b.cjstyles");
    }
}

TEST(UIConfigMgr, TitleIsReadUntilItIsNotEmpty)
{
    ConfigHome home(uiSection("<appdata><skinfilename>x</skinfilename></appdata>"));
    UIConfigMgr mgr;
    EXPECT_EQ(mgr.GetApplicationTitle(), L"");
    std::wstring v = L"<appdata><title>Calder Wexley</title></appdata>";
    ASSERT_EQ(mgr.SetConfigData(L"UI", L"appdata", v), 0);
    EXPECT_EQ(mgr.GetApplicationTitle(), L"Calder Wexley");
    v = L"<appdata><title>Other</title></appdata>";
    ASSERT_EQ(mgr.SetConfigData(L"UI", L"appdata", v), 0);
    EXPECT_EQ(mgr.GetApplicationTitle(), L"Calder Wexley");
}

TEST(UIConfigMgr, RequirementListsByExactId)
{
    ConfigHome home("<section id=\"requirements\"><reqmntlist>"
                    "<reqmnts id=\"net\"><reqmnt type=\"DeviceType\" param=\"usb\"/></reqmnts>"
                    "<!-- a note -->"
                    "<reqmnts id=\"net\"><reqmnt type=\"DeviceType\" param=\"network\"/></reqmnts>"
                    "<reqmnts id=\"scan\"/>"
                    "<other/>"
                    "</reqmntlist></section>");
    UIConfigMgr mgr;
    ASSERT_TRUE(mgr.LoadRequirements());
    ReqrMnts* list = nullptr;
    ASSERT_EQ(mgr.GetRequirement(L"net", &list), S_OK);
    ASSERT_EQ(list->GetItems().size(), 1u);
    EXPECT_EQ(list->GetItems()[0]->GetParam(), L"network");
    ASSERT_EQ(mgr.GetRequirement(L"scan", &list), S_OK);
    EXPECT_TRUE(list->GetItems().empty());
    // A sibling of another name is an empty list under the empty id.
    EXPECT_EQ(mgr.GetRequirement(L"", &list), S_OK);
    ReqrMnts* untouched = reinterpret_cast<ReqrMnts*>(0x1);
    list = untouched;
    EXPECT_EQ(mgr.GetRequirement(L"NET", &list), E_FAIL);
    EXPECT_EQ(mgr.GetRequirement(L"missing", &list), E_FAIL);
    EXPECT_EQ(list, untouched);
    EXPECT_EQ(mgr.GetRequirement(nullptr, &list), E_FAIL);
}

TEST(UIConfigMgr, MissingRequirementEntryIsABrokenInstallation)
{
    ConfigHome home(uiSection("<appdata/>"));
    UIConfigMgr mgr;
    EXPECT_FALSE(mgr.LoadRequirements());
    ReqrMnts* list = nullptr;
    EXPECT_EQ(mgr.GetRequirement(L"", &list), E_FAIL);

    ConfigHome empty("<section id=\"requirements\"><reqmntlist/></section>");
    UIConfigMgr other;
    EXPECT_TRUE(other.LoadRequirements());
}

TEST(UIConfigMgr, LogicClassLibrariesAreAppended)
{
    ConfigHome home(uiSection("<logicclasslibs><library src=\"a.so\"/><library/><!-- c -->"
                              "<library src=\"b.so\"/></logicclasslibs>"));
    UIConfigMgr mgr;
    std::list<std::wstring> paths{L"first"};
    ASSERT_TRUE(mgr.GetLogicClassLibraries(paths));
    ASSERT_TRUE(mgr.GetLogicClassLibraries(paths));
    EXPECT_EQ(paths, (std::list<std::wstring>{L"first", L"a.so", L"b.so", L"a.so", L"b.so"}));

    ConfigHome none(uiSection("<appdata/>"));
    UIConfigMgr other;
    std::list<std::wstring> untouched{L"x"};
    EXPECT_FALSE(other.GetLogicClassLibraries(untouched));
    EXPECT_EQ(untouched, std::list<std::wstring>{L"x"});
}
