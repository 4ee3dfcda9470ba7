// The activation against the device-task server's stand-in daemon on private buses, through the
// server's proxy: the tasks of a network and a USB device, the credential change inside the task,
// and the deletions.
#include "PCScanSettingsLogic.h"
#include "TavBusFixture.h"
#include "pcscan_fixture.h"

#include "common/TavTaskManager.h"
#include "common/XmlText.h"
#include "tavbus/TavProxies.h"

#include <gtest/gtest.h>

using namespace pcscantest;
using namespace std::chrono_literals;

namespace {

// The main application: every notification taken; a network registration gives the instance id.
class DaemonUIManager : public TestUIManager {
public:
    PCScanSettingsLogic* logic = nullptr;
    std::wstring instanceId = L"41";

    int NotifyManager(const wchar_t* name, const wchar_t* text) override
    {
        if (std::wstring(name) != L"SCAN_TO_PC_ACTIVATE" && std::wstring(name) != L"SCAN_TO_PC_CRED_CHANGE")
            return 1;
        if (std::wstring(text).find(L"<usb>0</usb>") != std::wstring::npos) {
            std::vector<wchar_t> answer(PluginFrame::kAnswerChars, 0);
            logic->OnEvent(L"pcscansettings.actcred", L"set", L"<userid>me</userid><password>1</password>",
                           answer.data());
            logic->OnEvent(L"pcscansettings.actcred", L"setinstanceid",
                           (L"<instanceid>" + instanceId + L"</instanceid>").c_str(), answer.data());
        }
        return 1;
    }
};

// The monitor records of this user's tasks, by task id.
std::map<ULONG, std::vector<BYTE>> daemonTasks()
{
    std::map<ULONG, std::vector<BYTE>> out;
    ComPtr<ITavTaskManager> server;
    if (FAILED(CreateTavTaskManager(server)) || !server)
        return out;
    ULONG ids[32] = {};
    ULONG count = 0;
    if (FAILED(server->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, 32, ids, &count)))
        return out;
    for (ULONG i = 0; i < count; ++i) {
        ComPtr<ITavTaskInfo> info;
        std::vector<BYTE> monitor(4096, 0);
        ULONG size = 0;
        if (SUCCEEDED(server->GetTaskInfo(ids[i], info.put())) &&
            SUCCEEDED(info->GetMonitor(4096, monitor.data(), &size))) {
            monitor.resize(size);
            out[ids[i]] = monitor;
        }
    }
    return out;
}

// A narrow zero-ended field of a record.
std::string narrowAt(const std::vector<BYTE>& r, std::size_t at)
{
    return std::string(reinterpret_cast<const char*>(r.data() + at));
}

} // namespace

TEST(PCScanDaemon, TasksOfBothKindsCredentialChangeAndDeletion)
{
    RegisterTavProxies();
    tavtest::TavBusFixture bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    DaemonUIManager ui;
    PCScanSettingsLogic logic(5s);
    ui.logic = &logic;
    ui.capsPath = capFixture("CAP.XML");
    ui.selected.ipaddress = L"127.0.0.1";
    ui.selected.printername = L"network";
    logic.initLogicClass(&ui);
    std::vector<wchar_t> page(PluginFrame::kPagePathChars, 0);
    ASSERT_EQ(logic.initialize(L"pcscansettings", page.data()), 1);
    auto event = [&](const wchar_t* control, const wchar_t* name, const wchar_t* data) {
        std::vector<wchar_t> answer(PluginFrame::kAnswerChars, 0);
        logic.OnEvent(control, name, data, answer.data());
        return std::wstring(answer.data());
    };

    // The network device: 1236 bytes with the instance id and "public".
    ASSERT_EQ(event(L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    auto tasks = daemonTasks();
    ASSERT_EQ(tasks.size(), 1u);
    const ULONG network = tasks.begin()->first;
    ASSERT_EQ(tasks[network].size(), 1236u);
    EXPECT_EQ(narrowAt(tasks[network], 56), "127.0.0.1");
    EXPECT_EQ(narrowAt(tasks[network], 316), "public");
    EXPECT_EQ(narrowAt(tasks[network], 464), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.41");
    // A credential change with a new instance id rewrites offset 464 inside the daemon's task.
    ui.instanceId = L"77";
    EXPECT_EQ(event(L"pcscansettings.actcred", L"change", L""), L"me");
    EXPECT_EQ(narrowAt(daemonTasks().at(network), 464), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.77");

    // The USB device: 1844 bytes, its request bytes and the device id without its status.
    ui.selected = DeviceData();
    ui.selected.isusb = 1;
    ui.selected.portname = L"USB001";
    ui.selected.vendorid = 0x0A1B;
    ui.selected.productid = 0x3456;
    ui.selected.deviceid = L"MFG:QVR;STATUS:IDLE;MDL:T100;";
    ASSERT_EQ(event(L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    tasks = daemonTasks();
    ASSERT_EQ(tasks.size(), 2u);
    const std::vector<BYTE>& usb = std::prev(tasks.end())->second;
    ASSERT_EQ(usb.size(), 1844u);
    EXPECT_EQ(usb[1072], 0x9A);
    EXPECT_EQ(usb[1073], 0);
    EXPECT_EQ(usb[1074], 0);
    std::string id;
    for (std::size_t i = 40; usb[i] != 0; i += 2)
        id += static_cast<char>(usb[i]);
    EXPECT_EQ(id, "MFG:QVR;MDL:T100;");

    // Deactivated: the daemon deletes both tasks.
    EXPECT_EQ(event(L"pcscansettings.sm", L"activate", L"0"), L"TRUE");
    ui.selected = DeviceData();
    ui.selected.ipaddress = L"127.0.0.1";
    EXPECT_EQ(event(L"pcscansettings.sm", L"activate", L"0"), L"TRUE");
    EXPECT_TRUE(daemonTasks().empty());
    logic.unInitLogicClass();
}
