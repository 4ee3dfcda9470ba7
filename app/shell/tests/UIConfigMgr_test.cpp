#include "UIConfigMgr.h"

#include "Config/IConfigMgr.h"
#include "ConfigStore.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(UIConfigMgr, ReadsTheSharedFileOnly)
{
    std::filesystem::path program = qvrtest::currentHome().root() / "program";
    std::filesystem::create_directories(program);
    std::ofstream(program / "Config.xml") << "<QVRConfig><section id=\"Logger\"><logsettings><dolog>1</dolog>"
                                             "</logsettings></section></QVRConfig>";
    ConfigStore::SetProgramFolder(program);
    IConfigMgr::IUnInitConfigMgr();

    std::wstring user = L"<logsettings><dolog>0</dolog></logsettings>";
    ASSERT_EQ(IConfigMgr::ISetConfigData(1, L"Logger", L"logsettings", user), 0);
    std::wstring v;
    ASSERT_EQ(UIConfigMgr::Instance()->GetConfigData(L"Logger", L"logsettings", v), 0);
    EXPECT_EQ(v, L"<logsettings><dolog>1</dolog></logsettings>");
    v = L"kept";
    EXPECT_EQ(UIConfigMgr::Instance()->GetConfigData(L"Logger", L"missing", v), 1);
    EXPECT_EQ(v, L"kept");
    EXPECT_EQ(UIConfigMgr::Instance(), UIConfigMgr::Instance());
    IConfigMgr::IUnInitConfigMgr();
    ConfigStore::SetProgramFolder({});
}
