// The PCL and PostScript resource screens' logic classes against a UI manager that records them.
#include "settings/PCLManagementLogic.h"
#include "settings/PSManagementLogic.h"

#include "common/FileUtil.h"
#include "plat/text.h"
#include "qvrtest/fakeuimanager.h"
#include "uimanager/IUIManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using QVR::DevSett::PCLManagement::ManagementLogic;
using QVR::DevSett::PCLManagement::PCLManagementLogic;
using QVR::DevSett::PCLManagement::PSManagementLogic;

using qvrtest::FakeUIManager;

// Both screens register under their names, in the emulation page's order, and unregister once.
TEST(ManagementLogic, RegistersAndUnregistersByName)
{
    FakeUIManager ui;
    PSManagementLogic ps;
    PCLManagementLogic pcl;
    EXPECT_EQ(ps.initLogicClass(&ui), 1);
    EXPECT_EQ(ui.registered, &ps);
    EXPECT_EQ(pcl.initLogicClass(&ui), 1);
    EXPECT_EQ(ui.registered, &pcl);
    EXPECT_EQ(ps.unInitLogicClass(), 1);
    EXPECT_EQ(pcl.unInitLogicClass(), 1);
    pcl.unInitLogicClass();
    EXPECT_EQ(ui.calls, (std::vector<std::wstring>{L"+PSManagement", L"+PCLManagement", L"-PSManagement",
                                                   L"-PCLManagement"}));
}

// Without a UI manager nothing is registered and nothing unregistered later.
TEST(ManagementLogic, NullManagerRegistersNothing)
{
    PCLManagementLogic pcl;
    EXPECT_EQ(pcl.initLogicClass(nullptr), 1);
    EXPECT_EQ(pcl.unInitLogicClass(), 1);
    FakeUIManager ui;
    pcl.initLogicClass(&ui);
    pcl.initLogicClass(nullptr);
    pcl.unInitLogicClass();
    EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"+PCLManagement"});
}

// Every event, shown and hidden is answered with 1 and leaves the reply as it was.
TEST(ManagementLogic, EventsAreAnsweredWithOne)
{
    FakeUIManager ui;
    PSManagementLogic ps;
    ps.initLogicClass(&ui);
    std::wstring reply(64, L'r');
    for (const wchar_t* event : {L"PAGE_LOAD", L"DELETE", L"", L"anything"})
        EXPECT_EQ(ps.OnEvent(L"PSManagement", event, L"<data/>", reply.data()), 1);
    EXPECT_EQ(ps.OnShow(L"", reply.data()), 1);
    EXPECT_EQ(ps.OnHide(L"", reply.data()), 1);
    EXPECT_EQ(ps.HandleSetupRequest(0, L""), 1);
    EXPECT_EQ(ps.HandleProfileRequest(1, L""), 1);
    EXPECT_EQ(reply, std::wstring(64, L'r'));
    EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"+PSManagement"});
}

// The page documents lie in the data folder's UIScripts; a path too long for the buffer is refused.
TEST(ManagementLogic, PagePathInTheDataFolder)
{
    std::filesystem::path folder(plat::toUtf8(FileUtil::GetAllUsersFolder()));
    ASSERT_FALSE(folder.empty());
    std::vector<wchar_t> page(260, L'x');
    PCLManagementLogic pcl;
    ASSERT_EQ(pcl.initialize(L"PCLManagement", page.data()), 1);
    EXPECT_EQ(std::wstring(page.data()),
              plat::fromUtf8((folder / "UIScripts" / "PCLManagement.xml").string()));
    PSManagementLogic ps;
    ASSERT_EQ(ps.initialize(L"PSManagement", page.data()), 1);
    EXPECT_EQ(std::wstring(page.data()),
              plat::fromUtf8((folder / "UIScripts" / "PSManagement.xml").string()));
    EXPECT_EQ(ps.GetPagePath(), std::wstring(page.data()));
}

// A screen whose page file name is too long for the buffer.
class LongPageLogic : public ManagementLogic {
public:
    LongPageLogic() : ManagementLogic(L"LongPage", std::wstring(260, L'p') + L".xml") {}
};

// A path that leaves no room in the 260-character buffer writes an empty text and fails.
TEST(ManagementLogic, PagePathTooLongIsRefused)
{
    std::vector<wchar_t> page(261, L'x');
    LongPageLogic logic;
    EXPECT_EQ(logic.initialize(L"LongPage", page.data()), 0);
    EXPECT_EQ(page[0], L'\0');
    EXPECT_EQ(page[1], L'x');
    EXPECT_EQ(logic.initialize(L"LongPage", nullptr), 0);
}

} // namespace
