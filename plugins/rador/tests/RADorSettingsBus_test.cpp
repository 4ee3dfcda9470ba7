// The registration of this PC against the device-task server's daemon on a private system bus:
// network and USB tasks with their records byte by byte, activation twice and deactivation, a
// changed instance id, and the uninstall and upgrade hooks over two users' data folders.
#include "RADorSettingsLogic.h"
#include "RaDorTestUI.h"
#include "TavBusFixture.h"
#include "common/TavTaskManager.h"
#include "pluginframe/PluginModule.h"

#include <gtest/gtest.h>

#include <cstring>

using alerttest::pageEvent;
using radortest::faxFile;
using radortest::fixture;
using radortest::readFile;
using radortest::writeFile;

namespace {

// The product's tasks the server keeps for this user, in creation order.
std::vector<ULONG> productTasks()
{
    ComPtr<ITavTaskManager> manager;
    if (FAILED(CreateTavTaskManager(manager)))
        return {};
    ULONG ids[64] = {};
    ULONG count = 0;
    if (FAILED(manager->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, 64, ids, &count)))
        return {};
    return std::vector<ULONG>(ids, ids + count);
}

// A task's monitor record as the server holds it.
std::vector<BYTE> monitorOf(ULONG id)
{
    ComPtr<ITavTaskManager> manager;
    ComPtr<ITavTaskInfo> info;
    if (FAILED(CreateTavTaskManager(manager)) || FAILED(manager->GetTaskInfo(id, info.put())))
        return {};
    std::vector<BYTE> record(4096, 0);
    ULONG size = 0;
    if (FAILED(info->GetMonitor(4096, record.data(), &size)))
        return {};
    record.resize(size);
    return record;
}

// Little-endian words and texts into an expected record.
void put32(std::vector<BYTE>& r, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + i] = static_cast<BYTE>(v >> (8 * i));
}
void putText(std::vector<BYTE>& r, std::size_t at, const std::string& s)
{
    std::memcpy(r.data() + at, s.data(), s.size());
}
void putWide(std::vector<BYTE>& r, std::size_t at, const std::u16string& s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        r[at + 2 * i] = static_cast<BYTE>(s[i] & 0xFF);
        r[at + 2 * i + 1] = static_cast<BYTE>(s[i] >> 8);
    }
}

// The network record the tables give for an agent, a community and an instance.
std::vector<BYTE> snmpRecord(const std::string& agent, const std::string& community,
                             const std::string& instance)
{
    std::vector<BYTE> r(1236, 0);
    put32(r, 0, 0x10001);
    put32(r, 4, 0x30000);
    put32(r, 8, 0x20000);
    put32(r, 52, 3000);
    putText(r, 56, agent);
    putText(r, 316, community);
    put32(r, 452, 10);
    putText(r, 464, "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2." + instance);
    put32(r, 720, 0x40004);
    r[724] = 1;
    r[980] = 7;
    return r;
}

// The USB record the tables give for the fixture device on a port.
std::vector<BYTE> usbRecord(std::uint32_t identity, const std::u16string& mdl, const std::u16string& port)
{
    std::vector<BYTE> r(1844, 0);
    put32(r, 0, 0x10000);
    put32(r, 4, 0x20001);
    put32(r, 12, 3000);
    put32(r, 32, identity);
    putWide(r, 40, mdl);
    putWide(r, 552, port);
    put32(r, 1064, 0x22003C);
    put32(r, 1068, 3);
    r[1072] = 0xF3;
    put32(r, 1328, 8);
    r[1590] = 0xFF;
    r[1591] = 0xFF;
    return r;
}

class FaxBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.started()) << bus.error();
        PluginModule::SetComponent(L"qvr.fax.settings");
        PluginModule::SetLogger(&logger);
        ui.selected = radortest::networkDevice(L"10.0.0.5");
        ui.hasSelection = true;
        ui.capabilityFile = fixture("fax2pc.xml");
        logic.initLogicClass(&ui);
        Build();
    }
    void TearDown() override
    {
        logic.unInitLogicClass();
        PluginModule::SetLogger(nullptr);
    }
    void Build()
    {
        wchar_t page[PluginFrame::kPagePathChars] = {};
        ASSERT_EQ(logic.initialize(L"pcfaxsettings", page), 1);
    }
    std::wstring Activate(bool on, const std::wstring& more = L"")
    {
        return pageEvent(logic, L"pcfaxsettings.sm", L"activate",
                         std::wstring(L"<activate>") + (on ? L"1" : L"0") + L"</activate>" + more);
    }
    ULONG TaskOf(const wchar_t* key)
    {
        auto it = logic.TaskMap().find(key);
        return it == logic.TaskMap().end() ? 0 : static_cast<ULONG>(std::stoul(it->second));
    }

    tavtest::TavBusFixture bus{true};
    alerttest::KeepingLogger logger;
    radortest::FaxTestUI ui;
    RADorSettingsLogic logic;
};

} // namespace

TEST_F(FaxBusTest, NetworkAndUsbActivationWithTheirRecords)
{
    EXPECT_EQ(Activate(true), L"TRUE");
    const ULONG net = TaskOf(L"10.0.0.5");
    ASSERT_NE(net, 0u);
    EXPECT_EQ(monitorOf(net), snmpRecord("10.0.0.5", "public", "1"))
        << "instance 1 without data or credentials";
    EXPECT_EQ(Activate(true), L"TRUE"); // already activated: no second task
    EXPECT_EQ(productTasks(), std::vector<ULONG>{net});
    EXPECT_NE(readFile(faxFile("tav.xml")).find("<_10.0.0.5>" + std::to_string(net) + "</_10.0.0.5>"),
              std::string::npos);
    EXPECT_NE(readFile(faxFile("FaxActivatedDeviceInfo.xml")).find(">10.0.0.5</device>"), std::string::npos);

    // USB, a community and a host name beside.
    ui.selected = radortest::usbDevice(L"usb001");
    Build();
    EXPECT_EQ(Activate(true), L"TRUE");
    const ULONG usb = TaskOf(L"usb001");
    ASSERT_NE(usb, 0u);
    EXPECT_EQ(monitorOf(usb), usbRecord(0x1A2B3C4D, u"QVR M5521cdn", u"usb001"));
    ui.selected = radortest::networkDevice(L"10.0.0.9");
    ui.selected.hostname = L"faxhost.example";
    ui.selected.displayhostname = 1;
    ui.community = L"c\u00e9l\u00e8bre";
    Build();
    EXPECT_EQ(Activate(true, L"<instanceid>42</instanceid>"), L"TRUE");
    EXPECT_EQ(monitorOf(TaskOf(L"faxhost.example")), snmpRecord("faxhost.example",
                                                                "c\xc3\xa9l\xc3\xa8"
                                                                "bre",
                                                                "42"));
    EXPECT_EQ(productTasks().size(), 3u);

    // Deactivated, and once more.
    EXPECT_EQ(Activate(false), L"TRUE");
    EXPECT_EQ(Activate(false), L"FALSE");
    ui.selected = radortest::networkDevice(L"10.0.0.5");
    Build();
    EXPECT_EQ(Activate(false), L"TRUE");
    EXPECT_EQ(productTasks(), std::vector<ULONG>{usb});
    EXPECT_EQ(readFile(faxFile("tav.xml")).find("10.0.0.5"), std::string::npos);
    EXPECT_EQ(readFile(faxFile("FaxActivatedDeviceInfo.xml")).find("10.0.0.5"), std::string::npos);
}

TEST_F(FaxBusTest, AChangedInstanceIdRewritesTheObjectIdOfTheSameTask)
{
    pageEvent(logic, L"pcfaxsettings.actcred", L"set",
              L"<userid>PC-1</userid><uniqueid>U-7</uniqueid><instanceid>5</instanceid>");
    EXPECT_EQ(pageEvent(logic, L"pcfaxsettings.actcred", L"get"),
              L"<userid>PC-1</userid><uniqueid>U-7</uniqueid><instanceid>5</instanceid>");
    EXPECT_EQ(Activate(true), L"TRUE");
    const ULONG task = TaskOf(L"10.0.0.5");
    EXPECT_EQ(monitorOf(task), snmpRecord("10.0.0.5", "public", "5"));

    pageEvent(logic, L"pcfaxsettings.actcred", L"setinstanceid",
              L"<devicename>10.0.0.5</devicename><instanceid>5</instanceid>");
    EXPECT_EQ(monitorOf(task), snmpRecord("10.0.0.5", "public", "5"));
    pageEvent(logic, L"pcfaxsettings.actcred", L"setinstanceid", L"<instanceid>123</instanceid>");
    EXPECT_EQ(monitorOf(task), snmpRecord("10.0.0.5", "public", "123"));
    EXPECT_EQ(productTasks(), std::vector<ULONG>{task});
    pageEvent(logic, L"pcfaxsettings.actcred", L"setuniqueid", L"<uniqueid>U-8</uniqueid>");
    EXPECT_NE(readFile(faxFile("pcfaxactivationcred.xml"))
                  .find("<device userid=\"PC-1\" uniqueid=\"U-8\" instanceid=\"123\">10.0.0.5</device>"),
              std::string::npos);
    // Events for a device without a record change nothing.
    pageEvent(logic, L"pcfaxsettings.actcred", L"setuniqueid",
              L"<devicename>other</devicename><uniqueid>x</uniqueid>");
    EXPECT_EQ(logic.CredentialMap().count(L"other"), 0u);
}

TEST_F(FaxBusTest, UninstallAndUpgradeOverTwoUsersFolders)
{
    // This user's network device and a second user's USB device, each in its own folder.
    EXPECT_EQ(Activate(true), L"TRUE");
    const std::wstring mine = FileUtil::GetAllUsersFolder();
    const std::wstring other = FileUtil::GetUserDataFolderOf(
        plat::fromUtf8((std::filesystem::path(plat::toUtf8(mine)).parent_path() / "home-b").string()));
    ui.selected = radortest::usbDevice(L"usb002");
    Build();
    EXPECT_EQ(Activate(true), L"TRUE");
    const ULONG usb = TaskOf(L"usb002");
    // This user's files keep only the network device; the other user's folder records the USB one.
    ui.selected = radortest::networkDevice(L"10.0.0.5");
    Build();
    logic.TaskMap().erase(L"usb002");
    logic.ActivatedDeviceMap().erase(L"USB002"); // the list keeps its keys upper-cased
    logic.SaveTavActivationData();
    logic.SaveFaxActivatedDeviceInfo();
    // A task of another kind that a task file names is never deleted.
    ComPtr<ITavTaskManager> manager;
    ASSERT_EQ(CreateTavTaskManager(manager), S_OK);
    std::vector<BYTE> foreign = snmpRecord("10.0.0.5", "public", "1"), action(44, 0);
    putText(foreign, 464, "1.3.6.1.2.1.1.1.0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0");
    put32(action, 0, 0x10000);
    put32(action, 4, 0x10000);
    std::memcpy(action.data() + 12, &GUID_WEX_PRODUCT, 16);
    const GUID callback = plat::com::guid("{23D1814C-09BE-461B-9812-E26BE5B0AE1E}");
    std::memcpy(action.data() + 28, &callback, 16);
    ULONG foreignId = 0;
    ASSERT_EQ(manager->CreateTask(128, 1236, foreign.data(), 44, action.data(), &foreignId), S_OK);
    const std::filesystem::path otherConfig = std::filesystem::path(plat::toUtf8(other)) / "FaxConfig";
    writeFile(otherConfig / "tav.xml", "<tavdata><_usb002>" + std::to_string(usb) + "</_usb002><_x>" +
                                           std::to_string(foreignId) + "</_x></tavdata>");
    writeFile(otherConfig / "FaxActivatedDeviceInfo.xml",
              "<activationlist><device is_usb=\"1\" model=\"QVR M5521cdn\" vid=\"1a2b\" "
              "pid=\"3c4d\">USB002</device>"
              "</activationlist>");
    writeFile(otherConfig / "pcfaxconfig.xml", "<pcfaxconfig/>");
    const std::vector<ULONG> before = productTasks();
    ASSERT_EQ(before.size(), 3u);
    const std::wstring list = mine + L"|" + other + L"|";

    // Before the upgrade: the fax tasks and task files go, the settings stay.
    EXPECT_EQ(logic.HandleProfileRequest(1, list.c_str()), 1);
    EXPECT_EQ(productTasks(), std::vector<ULONG>{foreignId});
    EXPECT_FALSE(std::filesystem::exists(faxFile("tav.xml")));
    EXPECT_FALSE(std::filesystem::exists(otherConfig / "tav.xml"));
    EXPECT_TRUE(std::filesystem::exists(otherConfig / "pcfaxconfig.xml"));

    // After it: each folder's devices get new tasks, written to that folder's task file.
    EXPECT_EQ(logic.HandleProfileRequest(0, list.c_str()), 1);
    const std::vector<ULONG> after = productTasks();
    ASSERT_EQ(after.size(), 3u) << readFile(faxFile("tav.xml")) << "\n"
                                << readFile(faxFile("FaxActivatedDeviceInfo.xml")) << "\n"
                                << readFile(otherConfig / "tav.xml") << "\n"
                                << readFile(otherConfig / "FaxActivatedDeviceInfo.xml");
    for (ULONG id : before) {
        if (id != foreignId) {
            EXPECT_EQ(std::count(after.begin(), after.end(), id), 0) << id;
        }
    }
    TavDataFile::TaskMap mineTasks, otherTasks;
    ASSERT_TRUE(TavDataFile::Load(FaxActivationFiles::TaskFilePath(mine), mineTasks));
    ASSERT_TRUE(TavDataFile::Load(FaxActivationFiles::TaskFilePath(other), otherTasks));
    ASSERT_EQ(mineTasks.size(), 1u);
    ASSERT_EQ(otherTasks.size(), 1u);
    EXPECT_EQ(monitorOf(std::stoul(mineTasks.begin()->second)), snmpRecord("10.0.0.5", "public", "1"));
    // The USB device comes back from its record alone (no capability read in an upgrade run).
    EXPECT_EQ(otherTasks.begin()->first, L"USB002");
    EXPECT_EQ(monitorOf(std::stoul(otherTasks.begin()->second)).size(), 1844u);

    // Uninstall: every fax task and both files of each folder go.
    EXPECT_EQ(logic.HandleSetupRequest(0, list.c_str()), 1);
    EXPECT_EQ(productTasks(), std::vector<ULONG>{foreignId});
    EXPECT_FALSE(std::filesystem::exists(otherConfig / "pcfaxconfig.xml"));
    EXPECT_FALSE(std::filesystem::exists(faxFile("pcfaxconfig.xml")));
    EXPECT_EQ(logic.HandleSetupRequest(1, list.c_str()), 1);
}
