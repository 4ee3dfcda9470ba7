// The PCL and PostScript resource screens' logic classes against a UI manager that records them.
#include "settings/PCLManagementLogic.h"
#include "settings/PSManagementLogic.h"

#include "common/FileUtil.h"
#include "plat/text.h"
#include "uimanager/IUIManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using QVR::DevSett::PCLManagement::ManagementLogic;
using QVR::DevSett::PCLManagement::PCLManagementLogic;
using QVR::DevSett::PCLManagement::PSManagementLogic;

// Records registrations in call order; everything else answers nothing.
class FakeUIManager : public IUIManager {
public:
    std::vector<std::wstring> calls;
    ILogicClass* registered = nullptr;

    int RegisterLogicClass(const wchar_t* name, ILogicClass* logic) override
    {
        calls.push_back(L"+" + std::wstring(name));
        registered = logic;
        return 1;
    }
    int UnRegisterLogicClass(const wchar_t* name) override
    {
        calls.push_back(L"-" + std::wstring(name));
        return 1;
    }
    int Initialize(int) override { return 0; }
    int UnInitialize(int) override { return 0; }
    ILogger* GetLogger() override { return nullptr; }
    IConfig* GetConfig() override { return nullptr; }
    ICmdMgr* GetCmdMgr() override { return nullptr; }
    ILocalize* GetLocalize() override { return nullptr; }
    long GetUIMode(int*) override { return 0; }
    long EnterUIMode(int) override { return 0; }
    long LeaveUIMode(int) override { return 0; }
    int showModalDlg(const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    BOOL callJavaScript(const wchar_t*, DISPPARAMS*, VARIANT*, const wchar_t*) override { return 0; }
    int onExternalEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    int initializeScreen(const wchar_t*, wchar_t*) override { return 0; }
    int NaviageToUrl(const wchar_t*) override { return 0; }
    int GetSelectedDevice(DeviceData*) override { return 0; }
    int GetSelectedDeviceEx(DeviceData*) override { return 0; }
    int GetAllDevices(std::list<DeviceData*>&) override { return 0; }
    std::wstring GetDeviceData(DeviceData&, const std::wstring&, bool*, bool) override { return {}; }
    int ShowScreenMessageBox(const wchar_t*, const wchar_t*, unsigned) override { return 0; }
    int ShowMessageBox(const std::wstring&, unsigned, void*) override { return 0; }
    int ShowScreenMessageBoxLocalisedWithTags(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                              unsigned) override
    {
        return 0;
    }
    int ShowScreenMessageBoxLocalised(const wchar_t*, const wchar_t*, unsigned) override { return 0; }
    int ShowMessageBoxLocalisedWithTags(const wchar_t*, const wchar_t*, const wchar_t*, unsigned,
                                        void*) override
    {
        return 0;
    }
    int ShowMessageBoxLocalised(const wchar_t*, unsigned, void*) override { return 0; }
    int NotifyManager(const wchar_t*, const wchar_t*) override { return 0; }
    int NotifyManagerWithReply(const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    int GetLocalIPAddress(int, wchar_t*) override { return 0; }
    LRESULT SendMessageToScreen(const wchar_t*, UINT, WPARAM, LPARAM) override { return 0; }
    int IsDirtyUI() override { return 0; }
    int IsModalDlgShown() override { return 0; }
    int ShowLoadingDialog(int, const wchar_t*) override { return 0; }
    int CloseLoadingDialog(const wchar_t*) override { return 0; }
    int RegisterLoadingDialog(const wchar_t*, void*) override { return 0; }
    int UnregisterLoadingDialog(const wchar_t*) override { return 0; }
    std::wstring GetSnmpCommunityName() override { return {}; }
    long GetOemProperty(const std::wstring&, std::wstring&) override { return 0; }
    long GetManufacturerProperty(const std::wstring&, std::wstring&, bool) override { return 0; }
    long IsSupportedManufacturer(const std::wstring&, std::wstring&) override { return 0; }
};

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
