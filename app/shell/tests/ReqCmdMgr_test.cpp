#include "commands/CheckVersionCmd.h"
#include "commands/ReqCmdMgr.h"
#include "settings/DeviceSettingsMgr.h"

#include "ConfigHome.h"
#include "UIConfigMgr.h"
#include "UIManager.h"
#include "common/Registry.h"
#include "devsim/device.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"
#include "uimanager/ILogicClass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A check with a fixed answer that records the parameters it was asked.
class FixedCheck : public IReqCmd {
public:
    FixedCheck(const wchar_t* name, bool answer, std::vector<std::wstring>& asked)
        : name_(name), answer_(answer), asked_(asked)
    {
        ReqCmdMgr::Instance()->RegisterReqCmd(name_, this);
    }
    ~FixedCheck() override { ReqCmdMgr::Instance()->UnRegisterReqCmd(name_); }
    // The fixed answer.
    bool Check(std::wstring param) override
    {
        asked_.push_back(param);
        return answer_;
    }

private:
    std::wstring name_;
    bool answer_;
    std::vector<std::wstring>& asked_;
};

// Evaluates a list written in the configuration's form.
bool holds(const std::wstring& xml)
{
    ReqrMnts list;
    EXPECT_TRUE(list.Load(xml)) << plat::toUtf8(xml);
    return ReqCmdMgr::Instance()->Evaluate(&list);
}

// One requirement of a type with a parameter.
bool holds1(const std::wstring& type, const std::wstring& param, const std::wstring& more = L"")
{
    return holds(L"<reqmnts><reqmnt type=\"" + type + L"\" param=\"" + param + L"\" " + more +
                 L"/></reqmnts>");
}

// The user-preferences screen, answering "get" with its mode.
class UserPreferences : public ILogicClass {
public:
    int initLogicClass(IUIManager* manager) override
    {
        return manager->RegisterLogicClass(L"UserPreferences", this);
    }
    int unInitLogicClass() override
    {
        return UIManager::Instance()->UnRegisterLogicClass(L"UserPreferences");
    }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    // The mode for "userpreferences.usermode" "get".
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t*, wchar_t* result) override
    {
        if (std::wstring(control) == L"userpreferences.usermode" && std::wstring(event) == L"get")
            wcscpy(result, L"advanced");
        return 1;
    }
};

// The supported versions in the shared configuration.
std::string versions(const std::string& qvrxml, const std::string& scan2pc)
{
    return "<section id=\"supported_versions\">" + qvrxml + scan2pc + "</section>";
}

// A simulated device on its own loopback address serving "/QVR/QVR.XML" (with extra path attributes).
struct QvrXmlDevice {
    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;

    QvrXmlDevice(const std::string& document, const std::string& pathAttributes)
    {
        fs::path served = qvrtest::currentHome().root() / "served";
        fs::create_directories(served);
        std::ofstream(served / "QVR.XML") << document;
        devsim::Options o = devsim::Options::at(address.ip());
        o.rawPort = 0;
        device = std::make_unique<devsim::Device>(
            devsim::parseDescription(
                "<device model=\"QVR T1\"><http><path name=\"/QVR/QVR.XML\" file=\"QVR.XML\" "
                "type=\"text/xml\" " +
                    pathAttributes + "/></http></device>",
                served),
            o);
        device->start();
    }
};

} // namespace

TEST(ReqCmdMgr, EvaluationOrderInversionAndStops)
{
    std::vector<std::wstring> asked;
    FixedCheck yes(L"Yes", true, asked);
    FixedCheck no(L"No", false, asked);
    struct Case {
        const wchar_t* list;
        bool holds;
        const wchar_t* asked;
    } cases[] = {
        {L"<reqmnts/>", true, L""},
        {L"<reqmnts><reqmnt type=\"Nobody\"/></reqmnts>", true, L""},
        {L"<reqmnts><reqmnt type=\"Nobody\" invert=\"true\"/></reqmnts>", true, L""},
        {L"<reqmnts><reqmnt type=\"NO\" param=\"a\"/></reqmnts>", false, L"a"},
        {L"<reqmnts><reqmnt type=\"no\" param=\"a\" invert=\"true\"/></reqmnts>", true, L"a"},
        {L"<reqmnts><reqmnt type=\"no\" param=\"a\" invert=\"TRUE\"/></reqmnts>", false, L"a"},
        {L"<reqmnts><reqmnt type=\"yes\" param=\"a\" operator=\"OR\"/><reqmnt type=\"no\" "
         L"param=\"b\"/></reqmnts>",
         true, L"a"},
        {L"<reqmnts><reqmnt type=\"no\" param=\"a\" operator=\"or\"/><reqmnt type=\"yes\" "
         L"param=\"b\"/></reqmnts>",
         false, L"a"},
        {L"<reqmnts><reqmnt type=\"yes\" param=\"a\"/><reqmnt type=\"no\" param=\"b\"/>"
         L"<reqmnt type=\"yes\" param=\"c\"/></reqmnts>",
         false, L"ab"},
        {L"<reqmnts><reqmnt type=\"yes\" param=\"a\"/><other/><reqmnt type=\"yes\" param=\"c\"/></reqmnts>",
         true, L"ac"},
        // The element itself is the parameter when there is no param attribute.
        {L"<reqmnts><reqmnt type=\"yes\"><key key=\"k\"/></reqmnt></reqmnts>", true, L"<key key=\"k\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.list));
        asked.clear();
        EXPECT_EQ(holds(c.list), c.holds);
        std::wstring all;
        for (const std::wstring& a : asked)
            all += a;
        EXPECT_EQ(all, c.asked);
    }
    EXPECT_TRUE(ReqCmdMgr::Instance()->Evaluate(nullptr));
    EXPECT_NE(ReqCmdMgr::Instance()->FindReqCmd(L"devicetype"), nullptr);
    EXPECT_NE(ReqCmdMgr::Instance()->FindReqCmd(L"FILEEXIST"), nullptr);
}

TEST(ReqCmdMgr, DeviceKeysOnTheSelectedDevice)
{
    struct Case {
        const wchar_t* type;
        const wchar_t* param;
        bool none, usb, network;
    } cases[] = {
        {L"DeviceStatus", L"nodevice", true, false, false},
        {L"DeviceStatus", L"NoDevice", true, false, false},
        {L"DeviceStatus", L"idle", true, true, false},
        {L"DeviceStatus", L"disconnected", false, false, true},
        {L"DeviceStatus", L"alldevice", false, false, false},
        {L"DeviceStatus", L"other", false, false, false},
        {L"DeviceType", L"network", true, false, true},
        {L"DeviceType", L"USB", false, true, false},
        {L"DeviceType", L"legacy", true, true, false},
        {L"DeviceType", L"isipv6", false, false, true},
        {L"DeviceType", L"spooler", false, false, true},
        {L"DeviceCaps", L"print", true, true, true},
        {L"DeviceCaps", L"scan", false, false, true},
        {L"DeviceCaps", L"devicesettings", true, true, true},
        {L"DeviceCaps", L"Fax2PC", false, true, false},
        {L"DeviceCaps", L"copy", false, false, false},
    };
    DeviceData usb;
    usb.uniqueid = 3;
    usb.isusb = 1;
    usb.devicecaps.fax2pc = 1;
    DeviceData network;
    network.uniqueid = 4;
    network.status = 5;
    network.isipv6 = 1;
    network.bisfromspooler = 1;
    network.isqvrsupported = 1;
    network.devicecaps.bisscanner = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(std::wstring(c.type) + L" " + c.param));
        UIManager::Instance()->ClearSelectedDevice();
        EXPECT_EQ(holds1(c.type, c.param), c.none);
        UIManager::Instance()->SetSelectedDevice(usb);
        EXPECT_EQ(holds1(c.type, c.param), c.usb);
        UIManager::Instance()->SetSelectedDevice(network);
        EXPECT_EQ(holds1(c.type, c.param), c.network);
    }
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(ReqCmdMgr, RegistryValuesInEitherHive)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\QvrReq"), ERROR_SUCCESS);
    ASSERT_TRUE(Registry::WriteValue(L"HKCU\\Software\\QvrReq\\Text", L"x"));
    ASSERT_TRUE(Registry::WriteDWORD(L"HKCU\\Software\\QvrReq\\Number", 7));
    ASSERT_TRUE(Registry::WriteValue(L"HKCU\\Software\\QvrReq\\Long", std::wstring(300, L'a')));
    struct Case {
        const wchar_t* element;
        bool holds;
    } cases[] = {
        {L"<k key=\"HKCU\\Software\\QvrReq\\Text\" is32bit=\"0\"/>", true},
        {L"<other key=\"hkcu\\Software\\QvrReq\\Number\" is32bit=\"1\"/>", true},
        {L"<k key=\"HKLM\\Software\\QvrReq\\Text\" is32bit=\"0\"/>", false},
        {L"<k key=\"HKCR\\Software\\QvrReq\\Text\"/>", false},
        {L"<k key=\"HKCU\\Software\\QvrReq\\Missing\"/>", false},
        {L"<k key=\"HKCU\\Software\\QvrReq\\Long\"/>", false}, // more than 520 bytes
        {L"<k/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.element));
        EXPECT_EQ(holds(L"<reqmnts><reqmnt type=\"RegistryKeyExist\">" + std::wstring(c.element) +
                        L"</reqmnt></reqmnts>"),
                  c.holds);
    }
    EXPECT_FALSE(ReqCmdMgr::Instance()->FindReqCmd(L"RegistryKeyExist")->Check(L"<k key="));
}

TEST(ReqCmdMgr, FilesMatchedAfterTheEnvironmentIsExpanded)
{
    fs::path folder = qvrtest::currentHome().root() / "req files";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "a1.txt") << "x";
    setenv("QVRREQDIR", folder.c_str(), 1);
    struct Case {
        std::wstring pattern;
        bool holds;
    } cases[] = {
        {L"%QVRREQDIR%\\a*.txt", true},
        {L"%QVRREQDIR%/a?.txt", true},
        {L"%QVRREQDIR%/s?b", true},
        {L"%QVRREQDIR%/b*", false},
        {L"%QVRREQDIR%", true},
        {L"%QVRREQNONE%/a1.txt", false},
        {L"%QVRREQDIR%/" + std::wstring(300, L'a') + L"*", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.pattern));
        EXPECT_EQ(ReqCmdMgr::Instance()->FindReqCmd(L"FileExist")->Check(c.pattern), c.holds);
    }
    unsetenv("QVRREQDIR");
}

TEST(ReqCmdMgr, InterfaceVersionsAgainstTheSupportedOnes)
{
    struct Case {
        std::string config;
        const wchar_t* device;
        bool holds;
    } cases[] = {
        {versions("", ""), L"2.0", false},
        {versions("", "<scan2pcinterface>2.0</scan2pcinterface>"), L"2.0", true},
        {versions("", "<scan2pcinterface> 2.5</scan2pcinterface>"), L"3.0", false},
        {versions("", "<scan2pcinterface>2.5</scan2pcinterface>"), L"v3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        ConfigHome home(c.config);
        DeviceData device;
        device.uniqueid = 2;
        device.devicecaps.scan2pcversion = c.device;
        device.devicecaps.fax2pcversion = c.device;
        UIManager::Instance()->SetSelectedDevice(device);
        EXPECT_EQ(holds1(L"CheckSupportedVersion", L"SCAN2PC"), c.holds);
        EXPECT_EQ(holds1(L"CheckSupportedVersion", L"fax2pc"), std::wstring(c.device) == L"v3");
        EXPECT_FALSE(holds1(L"CheckSupportedVersion", L"other"));
    }
    UIManager::Instance()->ClearSelectedDevice();
}

// The device document from the settings manager, as the program sets it, while the object lives.
struct SettingsDocumentSource {
    SettingsDocumentSource()
    {
        CheckVersionCmd::SetDocumentSource([](std::wstring& text) {
            return QVR::DevSett::DeviceSettingsMgr::Instance()->FetchDeviceDocument(text);
        });
    }
    ~SettingsDocumentSource() { CheckVersionCmd::SetDocumentSource(nullptr); }
};

TEST(ReqCmdMgr, DeviceDocumentVersionFromTheSimulatedDevice)
{
    SettingsDocumentSource source;
    QvrXmlDevice sim("<?xml version=\"1.0\"?><root><XMLVersion>3</XMLVersion><QVRInfo/></root>", "");
    devsim::Device& device = *sim.device;
    DeviceData selected;
    selected.uniqueid = 5;
    selected.ipaddress = plat::fromUtf8(sim.address.ip());
    selected.devicecaps.timeoutms = 1000;
    selected.isqvrsupported = 1;
    {
        ConfigHome home(versions("<QVRXML>2.0</QVRXML>", ""));
        UIManager::Instance()->SetSelectedDevice(selected);
        EXPECT_FALSE(holds1(L"CheckSupportedVersion", L"devicesetting"));
        // Kept a while: a second evaluation does not ask the device again.
        EXPECT_FALSE(holds1(L"CheckSupportedVersion", L"devicesetting"));
        EXPECT_EQ(device.records().httpTo("/QVR/QVR.XML").size(), 1u);
    }
    {
        ConfigHome home(versions("<QVRXML>3</QVRXML>", ""));
        selected.uniqueid = 6; // another device: fetched again
        UIManager::Instance()->SetSelectedDevice(selected);
        EXPECT_TRUE(holds1(L"CheckSupportedVersion", L"devicesetting"));
        EXPECT_EQ(device.records().httpTo("/QVR/QVR.XML").size(), 2u);
    }
    device.stop();
    {
        // A device that does not answer: the check holds.
        ConfigHome home(versions("<QVRXML>1</QVRXML>", ""));
        selected.uniqueid = 7;
        UIManager::Instance()->SetSelectedDevice(selected);
        EXPECT_TRUE(holds1(L"CheckSupportedVersion", L"devicesetting"));
        UIManager::Instance()->ClearSelectedDevice();
        EXPECT_TRUE(holds1(L"CheckSupportedVersion", L"devicesetting"));
    }
}

TEST(ReqCmdMgr, SilentDeviceEndsWithinTheClientsDeadline)
{
    SettingsDocumentSource source;
    QvrXmlDevice sim("<root><XMLVersion>9</XMLVersion></root>", "serve=\"silent\"");
    devsim::Device& device = *sim.device;
    ConfigHome home(versions("<QVRXML>1</QVRXML>", ""));
    DeviceData selected;
    selected.uniqueid = 8;
    selected.ipaddress = plat::fromUtf8(sim.address.ip());
    selected.devicecaps.timeoutms = 1000;
    selected.isqvrsupported = 1;
    UIManager::Instance()->SetSelectedDevice(selected);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(holds1(L"CheckSupportedVersion", L"devicesetting"));
    EXPECT_TRUE(holds1(L"CheckSupportedVersion", L"devicesetting"));
    // Both evaluations together cost at most one bounded fetch.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(device.records().httpTo("/QVR/QVR.XML").size(), 1u);
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(ReqCmdMgr, UserModeAndModulesThroughTheUIManager)
{
    UserPreferences prefs;
    prefs.initLogicClass(UIManager::Instance());
    EXPECT_TRUE(holds1(L"UserMode", L"ADVANCED"));
    EXPECT_FALSE(holds1(L"UserMode", L"basic"));
    EXPECT_TRUE(holds1(L"ModuleAvailable", L"userPreferences"));
    EXPECT_FALSE(holds1(L"ModuleAvailable", L"alertsettings"));
    prefs.unInitLogicClass();
    EXPECT_FALSE(holds1(L"UserMode", L"advanced"));
    EXPECT_FALSE(holds1(L"ModuleAvailable", L"userpreferences"));
}

TEST(ReqCmdMgr, PagesEvaluateNamedLists)
{
    ConfigHome home("<section id=\"requirements\"><reqmntlist>"
                    "<reqmnts id=\"usbdevice\"><reqmnt type=\"DeviceType\" param=\"usb\"/></reqmnts>"
                    "</reqmntlist></section>");
    ASSERT_TRUE(UIConfigMgr::Instance()->LoadRequirements());
    wchar_t result[1024] = {};
    UIManager::Instance()->ClearSelectedDevice();
    UIManager::Instance()->EvaluateReq(L"usbdevice", result);
    EXPECT_STREQ(result, L"FALSE");
    UIManager::Instance()->EvaluateReq(L"unknown", result);
    EXPECT_STREQ(result, L"TRUE");
    UIConfigMgr::DeleteInstance();
}

TEST(ReqCmdMgr, RegistryOwnsTheBuiltInsAndKeepsOthers)
{
    std::vector<std::wstring> asked;
    FixedCheck mine(L"Mine", true, asked);
    ReqCmdMgr::DeleteInstance();
    ReqCmdMgr* fresh = ReqCmdMgr::Instance();
    EXPECT_NE(fresh->FindReqCmd(L"UserMode"), nullptr);
    EXPECT_EQ(fresh->FindReqCmd(L"Mine"), nullptr);
    fresh->RegisterReqCmd(L"MINE", &mine);
    EXPECT_EQ(fresh->FindReqCmd(L"mine"), &mine);
}
