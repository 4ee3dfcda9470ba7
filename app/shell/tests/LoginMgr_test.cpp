#include "ILoginMgr.h"
#include "UIManager.h"
#include "localization/Localize.h"

#include <gtest/gtest.h>

#include <OEMFramework/COEMManager.h>

#include "common/XmlText.h"
#include "controls/CDevSettingLoginDlg.h"
#include "credentials/CredentialRecord.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/devicelogin.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/qtapp.h"
#include "uimanager/ILogicClass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

TEST(LoginMgr, PublishedOnlyBetweenInitializeAndUnInitialize)
{
    UIManager* ui = UIManager::Instance();
    // A program folder with a page layout, so the pages can be prepared.
    std::filesystem::path program = qvrtest::currentHome().root() / "program";
    std::filesystem::create_directories(program / "HTML Layouts");
    std::ofstream(program / "HTML Layouts" / "index.html") << "page";
    ui->SetProgramFolder(program);
    EXPECT_EQ(g_loginMgr.load(), nullptr);
    EXPECT_EQ(ui->Initialize(0), 1);
    EXPECT_EQ(g_loginMgr.load(), static_cast<ILoginMgr*>(ui));
    EXPECT_EQ(ui->UnInitialize(0), 1);
    EXPECT_EQ(g_loginMgr.load(), nullptr);
    ui->SetProgramFolder({});
}

TEST(LoginMgr, StoredAndDialogCredentials)
{
    UIManager* ui = UIManager::Instance();
    qvrtest::ClearDeviceLogins();
    std::wstring text = L"before";
    EXPECT_EQ(ui->GetDeviceLogin(L"", &text, 1), ILoginMgr::kNoLoginStored);
    EXPECT_EQ(text, L"before");

    // Cancelling the dialog answers 1 and leaves the text alone.
    qvrtest::qtApp("qvrshell_tests");
    int shown = 0;
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        ++shown;
        EXPECT_EQ(ui->IsModalDlgShown(), 1);
        d.CancelButton()->click();
    });
    EXPECT_EQ(ui->GetDeviceLogin(L"", &text, 0), 1);
    EXPECT_EQ(text, L"before");
    EXPECT_EQ(ui->IsModalDlgShown(), 0);

    // Login answers what was typed and stores nothing; once the device took it, KeepDeviceLogin
    // stores it for the device asked about and a silent read answers it.
    const std::filesystem::path store = CredentialRecord::DocumentPath();
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store) << "<QVRConfig><preferences><deviceauth/></preferences></QVRConfig>";
    qvrtest::LoopbackAddress device;
    const std::wstring ip = plat::fromUtf8(device.ip());
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        ++shown;
        EXPECT_EQ(d.IpField()->text().toStdWString(), ip);
        d.IdField()->setText("admin");
        d.PasswordField()->setText("a<b>&c");
        d.LoginButton()->click();
    });
    EXPECT_EQ(ui->GetDeviceLogin(ip, &text, 0), 0);
    std::wstring user, password;
    EXPECT_TRUE(XmlText::GetTagValue(text, L"userid", user));
    EXPECT_TRUE(XmlText::GetTagValue(text, L"password", password));
    EXPECT_EQ(user, L"admin");
    EXPECT_EQ(password, L"a<b>&c");
    EXPECT_EQ(text.find(L"<userid>"), 0u);
    EXPECT_LT(text.find(L"</userid>"), text.find(L"<password>"));

    std::wstring stored;
    EXPECT_EQ(ui->GetDeviceLogin(ip, &stored, 1), 0);
    EXPECT_EQ(stored, L"<userid></userid><password></password>"); // nothing kept, no user made up
    EXPECT_EQ(ui->KeepDeviceLogin(ip, text), 0);
    EXPECT_EQ(ui->GetDeviceLogin(ip, &stored, 1), 0);
    EXPECT_EQ(stored, text);
    EXPECT_EQ(shown, 2);

    // A log-in that cannot be stored (a credential document without its sections) still serves the
    // request; the failed save is told.
    qvrtest::ClearDeviceLogins();
    std::ofstream(store) << "<QVRConfig/>";
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        d.IdField()->setText("once");
        d.PasswordField()->setText("typed");
        d.LoginButton()->click();
    });
    std::vector<std::wstring> boxes;
    ui->SetMessageBoxTestHook([&](const std::wstring& box, unsigned) {
        boxes.push_back(box);
        return UIManager::kIdOk;
    });
    EXPECT_EQ(ui->GetDeviceLogin(ip, &text, 0), 0);
    EXPECT_TRUE(XmlText::GetTagValue(text, L"password", password));
    EXPECT_EQ(password, L"typed");
    EXPECT_EQ(ui->KeepDeviceLogin(ip, text), ILoginMgr::kNoLoginStored);
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Credentials save failed"});
    EXPECT_EQ(ui->GetDeviceLogin(ip, &stored, 1), 0); // nothing kept: the defaults
    EXPECT_TRUE(XmlText::GetTagValue(stored, L"password", password));
    EXPECT_EQ(password, L"");
    ui->SetMessageBoxTestHook(nullptr);
    CDevSettingLoginDlg::SetTestHook(nullptr);
    qvrtest::ClearDeviceLogins();
}

// The PC-scan settings as the credential store reaches them: one kept scan account, answered to the
// control's plain event names; every event heard is recorded as "control|event".
class ScanAccountLogic : public ILogicClass {
public:
    std::vector<std::wstring> heard;

    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t*, wchar_t* result) override
    {
        heard.push_back(std::wstring(control) + L"|" + event);
        const std::wstring name = event;
        if (name == L"get")
            std::wcscpy(result, L"<userid>kept</userid><password>4711</password>");
        return name == L"get" || name == L"set" ? 1 : 0;
    }
};

TEST(LoginMgr, ScanAccountIsAskedOfThePcScanClassByThePlainEventNames)
{
    UIManager* ui = UIManager::Instance();
    ScanAccountLogic scan;
    ui->RegisterLogicClass(L"pcscansettings", &scan);
    DeviceData entry;
    entry.uniqueid = 4;
    entry.ipaddress = L"10.1.2.3";
    ui->SetSelectedDevice(entry);

    std::wstring text, user, pin;
    EXPECT_EQ(ui->GetScanLogin(L"", &text, 1, 0), 0);
    EXPECT_TRUE(XmlText::GetTagValue(text, L"userid", user));
    EXPECT_TRUE(XmlText::GetTagValue(text, L"password", pin));
    EXPECT_EQ(user, L"kept");
    EXPECT_EQ(pin, L"4711");
    EXPECT_EQ(ui->GetScanLoginForDevice(L"", L"10.1.2.3", &text, 0, 1, 0), 0); // saved for the device
    EXPECT_EQ(scan.heard,
              (std::vector<std::wstring>{L"pcscansettings.actcred|get", L"pcscansettings.actcred|get",
                                         L"pcscansettings.actcred|set"}));
    ui->UnRegisterLogicClass(L"pcscansettings");
    ui->ClearSelectedDevice();
}

TEST(UIManagerServices, MessageBoxesAndPowerSave)
{
    UIManager* ui = UIManager::Instance();
    std::wstring seen;
    ui->SetMessageBoxTestHook([&](const std::wstring& text, unsigned type) {
        seen = text;
        EXPECT_EQ(type, 0x24u);
        EXPECT_EQ(ui->IsModalDlgShown(), 1);
        return UIManager::kIdNo;
    });
    EXPECT_EQ(ui->ShowMessageBox(L"Go on?", 0x24, nullptr), UIManager::kIdNo);
    EXPECT_EQ(seen, L"Go on?");
    EXPECT_EQ(ui->IsModalDlgShown(), 0);
    ui->SetMessageBoxTestHook(nullptr);
    EXPECT_EQ(ui->ShowMessageBox(L"nobody sees this", 0, nullptr), 0);

    EXPECT_FALSE(ui->IsUSBDeviceInPowerSave());
    EXPECT_FALSE(ui->IsNetworkDeviceInPowerSave());
    ui->WakeUpUSBDevice();

    DeviceData entry;
    entry.uniqueid = 9;
    entry.modelname = L" QX 10 ";
    ui->SetSelectedDevice(entry);
    DeviceData d;
    ui->GetCurrentDevice(d);
    EXPECT_EQ(d.uniqueid, 9);
    EXPECT_EQ(d.modelname, L"QX 10");
    ui->ClearSelectedDevice();

    std::wstring t = L"same";
    EXPECT_TRUE(Localize::Instance()->GetLocalizedString(L"Invalid username password", t));
    EXPECT_EQ(t, L"Invalid username password");
}

TEST(UIManagerServices, SnmpCommunityFromTheUserRegistry)
{
    COEMManager oem;
    oem.Initialize();
    std::wstring keyPath, valueName;
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname", keyPath);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", valueName);
    oem.UnInitialize();
    ASSERT_FALSE(keyPath.empty());
    ASSERT_EQ(keyPath.find(L"^["), std::wstring::npos); // macros are resolved
    ASSERT_FALSE(valueName.empty());

    UIManager* ui = UIManager::Instance();
    EXPECT_EQ(ui->GetSnmpCommunity(), L""); // no key yet
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, keyPath), ERROR_SUCCESS);
    struct Case {
        std::wstring stored;
        DWORD type;
        std::wstring expected;
    } cases[] = {
        {L"s3cret-community", REG_SZ, L"s3cret-community"},
        {std::wstring(129, L'c'), REG_SZ, std::wstring(129, L'c')},
        {std::wstring(130, L'c'), REG_SZ, L""}, // over 260 bytes
        {L"expand", REG_EXPAND_SZ, L"expand"},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(key.setString(valueName, k.stored, k.type), ERROR_SUCCESS);
        EXPECT_EQ(ui->GetSnmpCommunity(), k.expected) << k.stored.size();
    }
    ASSERT_EQ(key.setDword(valueName, 7), ERROR_SUCCESS);
    EXPECT_EQ(ui->GetSnmpCommunity(), L"");
}

TEST(LoginMgr, DialogAskedForOnAWorkerIsShownOnTheGuiThread)
{
    QApplication& a = qvrtest::qtApp("qvrshell_tests");
    UIManager* ui = UIManager::Instance();
    const std::filesystem::path store = CredentialRecord::DocumentPath();
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store) << "<QVRConfig><preferences><deviceauth/></preferences></QVRConfig>";
    qvrtest::LoopbackAddress device;
    const std::wstring ip = plat::fromUtf8(device.ip());
    bool onGuiThread = false;
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        onGuiThread = QThread::currentThread() == a.thread();
        d.IdField()->setText("worker");
        d.LoginButton()->click();
    });
    std::atomic<bool> done{false};
    long answer = -1;
    std::wstring text;
    std::thread worker([&] {
        answer = ui->GetDeviceLogin(ip, &text, 0);
        done = true;
    });
    // The GUI thread runs its event loop while the worker waits for the answer, until it has it.
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done)
            loop.quit();
    });
    check.start(20);
    loop.exec();
    worker.join();
    EXPECT_LT(waited.elapsed(), 60000);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(onGuiThread);
    std::wstring user;
    EXPECT_TRUE(XmlText::GetTagValue(text, L"userid", user));
    EXPECT_EQ(user, L"worker");
    CDevSettingLoginDlg::SetTestHook(nullptr);
    qvrtest::ClearDeviceLogins();
}
