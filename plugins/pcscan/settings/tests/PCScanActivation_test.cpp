// The activation, credential and status handlers over a fake main application and the in-process
// device-task server: the tasks made and deleted, the three files, the summary, every eligible
// device, and the removal and upgrade hooks.
#include "PCScanSettingsLogic.h"
#include "pcscan_fixture.h"

#include "common/FileUtil.h"
#include "common/TavDataFile.h"
#include "common/XmlText.h"
#include "pcscan/ScanActivationFiles.h"
#include "tavserver/TavServerStandIn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

using namespace pcscantest;
using namespace std::chrono_literals;

namespace {

// A main application: a selected device, a device list, the notifications recorded and answered
// by a function (which may call back into the plug-in as the main application does).
class ActivatingUIManager : public TestUIManager {
public:
    std::vector<DeviceData> devices;
    std::vector<std::wstring> notified; // "name/text"
    std::function<int(const std::wstring&, const std::wstring&)> answer = [](auto&, auto&) { return 1; };
    std::wstring community;
    std::wstring status = L"Ready";
    std::atomic<int> statusRequests{0};
    std::function<void()> duringStatus;

    int GetAllDevices(std::list<DeviceData*>& out) override
    {
        out.clear();
        for (DeviceData& d : devices)
            out.push_back(&d);
        return 1;
    }
    int NotifyManager(const wchar_t* name, const wchar_t* text) override
    {
        // Whether another device answers is the base's question, not a step recorded here.
        if (std::wstring(name) == L"ANOTHER_DEVICE_ANSWERS")
            return TestUIManager::NotifyManager(name, text);
        notified.push_back(std::wstring(name) + L"/" + text);
        return answer(name, text);
    }
    int NotifyManagerWithReply(const wchar_t* name, const wchar_t*, wchar_t* reply) override
    {
        ++statusRequests;
        if (duringStatus)
            duringStatus();
        if (std::wstring(name) == L"GET_SCANNER_STATUS") {
            std::wstring text = status.substr(0, 99);
            std::wmemcpy(reply, text.c_str(), text.size() + 1);
        }
        return 1;
    }
    std::wstring GetSnmpCommunityName() override { return community; }
};

// A network device shown by its address.
DeviceData networkDevice(const wchar_t* ip)
{
    DeviceData d;
    d.printername = std::wstring(L"QVR at ") + ip;
    d.ipaddress = ip;
    d.hostname = L"scanner.example";
    d.isusb = 0;
    d.devicecaps.bisscanner = 1;
    return d;
}

// A USB device on a port.
DeviceData usbDevice(const wchar_t* port)
{
    DeviceData d;
    d.printername = std::wstring(L"QVR on ") + port;
    d.portname = port;
    d.modelname = L"QVR T100";
    d.isusb = 1;
    d.vendorid = 0x0A1B;
    d.productid = 0x3456;
    d.deviceid = L"MFG:QVR;MDL:T100;STATUS:IDLE;CMD:PCL;";
    d.devicecaps.bisscanner = 1;
    return d;
}

// An event's answer.
std::wstring event(PCScanSettingsLogic& logic, const wchar_t* control, const wchar_t* name,
                   const std::wstring& data)
{
    std::vector<wchar_t> answer(PluginFrame::kAnswerChars, 0);
    logic.OnEvent(control, name, data.c_str(), answer.data());
    return answer.data();
}

// A narrow zero-ended field of a record.
std::string narrowAt(const std::vector<BYTE>& r, std::size_t at)
{
    return std::string(reinterpret_cast<const char*>(r.data() + at));
}

// The plug-in over the fake and a task server of its own.
struct Activation : ::testing::Test {
    ActivatingUIManager ui;
    TavServerStandIn::Installed tav;
    PCScanSettingsLogic logic{5s};
    std::wstring data = FileUtil::GetAllUsersFolder();

    void SetUp() override
    {
        ui.capsPath = capFixture("CAP.XML");
        ui.selected = networkDevice(L"192.168.0.10");
        logic.initLogicClass(&ui);
        // As the main application registers: the credentials and the device's instance id come back.
        ui.answer = [this](const std::wstring& name, const std::wstring& text) {
            std::wstring add;
            XmlText::GetTagValue(text, L"add", add);
            if (name == L"SCAN_TO_PC_ACTIVATE" && add == L"1" &&
                text.find(L"<usb>0</usb>") != std::wstring::npos) {
                event(logic, L"pcscansettings.actcred", L"set",
                      L"<userid>me</userid><password>1&amp;&lt;\"</password>");
                event(logic, L"pcscansettings.actcred", L"setinstanceid", L"<instanceid>41</instanceid>");
            }
            return 1;
        };
        pageOf(L"pcscansettings");
    }
    void TearDown() override { logic.unInitLogicClass(); }

    std::wstring pageOf(const wchar_t* screen)
    {
        std::vector<wchar_t> page(PluginFrame::kPagePathChars, 0);
        return logic.initialize(screen, page.data()) == 1 ? std::wstring(page.data()) : std::wstring();
    }
    std::string file(const wchar_t* name) { return readFile(plat::toUtf8(data + L"/ScanConfig/" + name)); }
};

} // namespace

TEST_F(Activation, NetworkDeviceRegisteredTaskMadeAndDeleted)
{
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    ASSERT_EQ(ui.notified.size(), 1u);
    EXPECT_EQ(ui.notified[0].rfind(L"SCAN_TO_PC_ACTIVATE/<add>1</add><autoauth>0</autoauth><usb>0</usb>"
                                   L"<portorip>192.168.0.10</portorip>",
                                   0),
              0u)
        << ui.notified[0];
    auto tasks = tav.server().tasks();
    ASSERT_EQ(tasks.size(), 1u);
    const TavServerStandIn::Task& task = tasks.begin()->second;
    EXPECT_EQ(task.flags, 0x80u);
    ASSERT_EQ(task.monitor.size(), 1236u);
    EXPECT_EQ(narrowAt(task.monitor, 56), "192.168.0.10");
    EXPECT_EQ(narrowAt(task.monitor, 316), "public");
    EXPECT_EQ(narrowAt(task.monitor, 464), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.41");
    EXPECT_EQ(task.action.size(), 44u);
    const std::string id = std::to_string(task.id);
    EXPECT_EQ(file(L"tav.xml"), "<tavdata>\r\n<_192.168.0.10>" + id + "</_192.168.0.10></tavdata>");
    EXPECT_NE(file(L"ScanActivatedDeviceInfo.xml").find(">192.168.0.10</device>"), std::string::npos);
    // The credential list holds the user and the PIN only in its protected form.
    const std::string cred = file(L"pcscanactivationcred.xml");
    EXPECT_NE(cred.find("userid=\"me\""), std::string::npos);
    EXPECT_NE(cred.find("instanceid=\"41\""), std::string::npos);
    EXPECT_EQ(cred.find("1&amp;&lt;"), std::string::npos);
    EXPECT_EQ(logic.Credentials().at(L"192.168.0.10").password, L"1&<\"");
    EXPECT_EQ(event(logic, L"pcscansettings.actcred", L"get", L""),
              L"<userid>me</userid><password>1&amp;&lt;\"</password><uniqueid></uniqueid>");

    // The page shown again, as the cache serves it, shows the activation and its user.
    const std::string shown = readFile(plat::toUtf8(pageOf(L"pcscansettings")));
    EXPECT_NE(shown.find("<scanactivation>1</scanactivation><scanactcred>me</scanactcred>"),
              std::string::npos)
        << shown.substr(shown.size() > 300 ? shown.size() - 300 : 0);

    // Already activated: nothing sent, the last result answered.
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    EXPECT_EQ(ui.notified.size(), 1u);
    EXPECT_EQ(event(logic, L"pcscansettings.summary", L"get", L""), L"");
    // Deactivated: registration removed, the task deleted, the files follow.
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"0"), L"TRUE");
    ASSERT_EQ(ui.notified.size(), 2u);
    EXPECT_NE(ui.notified[1].find(L"<add>0</add>"), std::wstring::npos);
    EXPECT_TRUE(tav.server().tasks().empty());
    EXPECT_NE(readFile(plat::toUtf8(pageOf(L"pcscansettings"))).find("<scanactivation>0</scanactivation>"),
              std::string::npos);
    EXPECT_EQ(file(L"tav.xml"), "<tavdata>\r\n</tavdata>");
    EXPECT_EQ(file(L"ScanActivatedDeviceInfo.xml").find("192.168.0.10"), std::string::npos);
}

TEST_F(Activation, RefusedFailedAndWithoutCredentials)
{
    // A refused notification reaches no server.
    ui.answer = [](auto&, auto&) { return 0; };
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"FALSE");
    EXPECT_TRUE(tav.server().tasks().empty());
    // Without credentials the task gets an all-zero monitor record of 4096 bytes.
    ui.answer = [](auto&, auto&) { return 1; };
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    auto tasks = tav.server().tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks.begin()->second.monitor, std::vector<BYTE>(4096, 0));
    // A callback class that is no GUID: the creation fails and nothing changes.
    const std::string tavBefore = file(L"tav.xml");
    const std::string devicesBefore = file(L"ScanActivatedDeviceInfo.xml");
    ui.config.overrides[L"pcscandata/clsid_sm"] =
        L"<clsid_sm>{00000000-0000-0000-0000-000000000000}</clsid_sm>";
    ui.selected = networkDevice(L"192.168.0.11");
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"FALSE");
    EXPECT_EQ(tav.server().tasks().size(), 1u);
    EXPECT_EQ(file(L"tav.xml"), tavBefore);
    EXPECT_EQ(file(L"ScanActivatedDeviceInfo.xml"), devicesBefore);
    EXPECT_EQ(logic.ActivatedDevices().size(), 1u);
}

TEST_F(Activation, UsbDeviceRecordAndKeysInOtherLetters)
{
    ui.selected = usbDevice(L"USB001");
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    auto tasks = tav.server().tasks();
    ASSERT_EQ(tasks.size(), 1u);
    const std::vector<BYTE>& m = tasks.begin()->second.monitor;
    ASSERT_EQ(m.size(), 1844u);
    EXPECT_EQ(m[1072], 0x9A);
    EXPECT_EQ(m[1073], 0);
    EXPECT_EQ(m[1074], 0);
    std::string deviceId;
    for (std::size_t i = 40; m[i] != 0; i += 2)
        deviceId += static_cast<char>(m[i]);
    EXPECT_EQ(deviceId, "MFG:QVR;MDL:T100;CMD:PCL;") << "without its status entry";
    // The task map keeps the key in small letters; the device list's file in capitals.
    EXPECT_EQ(logic.ActivatedDevices().count(L"usb001"), 1u);
    EXPECT_NE(file(L"ScanActivatedDeviceInfo.xml").find(">USB001</device>"), std::string::npos);
    // Read back from the files, then deactivated under the key in other letters.
    logic.LoadActivationList();
    ui.selected.portname = L"Usb001";
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"0"), L"TRUE");
    EXPECT_TRUE(tav.server().tasks().empty());
    EXPECT_TRUE(logic.ActivatedDevices().empty());
    EXPECT_TRUE(logic.ActivationRecords().empty()) << "no record left under another letter case";
}

// The stand-in server, refusing every deletion.
class RefusingServer : public plat::com::ComObject<ITavTaskManager> {
public:
    explicit RefusingServer(ComPtr<TavServerStandIn> inner) : inner_(std::move(inner)) {}
    HRESULT CreateTask(ULONG f, ULONG ms, const BYTE* m, ULONG as, const BYTE* a, ULONG* id) override
    {
        return inner_->CreateTask(f, ms, m, as, a, id);
    }
    HRESULT DeleteTask(ULONG) override { return E_ACCESSDENIED; }
    HRESULT EnumTasks(ULONG f, REFGUID p, ULONG c, ULONG* b, ULONG* n) override
    {
        return inner_->EnumTasks(f, p, c, b, n);
    }
    HRESULT GetTaskInfo(ULONG id, ITavTaskInfo** info) override { return inner_->GetTaskInfo(id, info); }

private:
    ComPtr<TavServerStandIn> inner_;
};

TEST_F(Activation, FailedDeletionKeepsTheTaskAndAGoneTaskIsForgotten)
{
    ASSERT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    ComPtr<TavServerStandIn> inner(&tav.server());
    SetTavTaskManagerFactory(
        [inner] { return ComPtr<ITavTaskManager>(plat::com::makeObject<RefusingServer>(inner).get()); });
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"0"), L"FALSE");
    EXPECT_EQ(logic.ActivatedDevices().size(), 1u) << "no orphan";
    EXPECT_FALSE(logic.DeleteScan2PCTaskforDevice(L"192.168.0.10"));
    EXPECT_EQ(logic.ActivatedDevices().size(), 1u);
    EXPECT_EQ(tav.server().tasks().size(), 1u);
    // A task the server no longer knows is forgotten.
    SetTavTaskManagerFactory([inner] { return ComPtr<ITavTaskManager>(inner.get()); });
    ASSERT_TRUE(TavDataFile::Save(data + L"/ScanConfig/tav.xml", {{L"192.168.0.10", L"999"}}));
    logic.LoadActivationList();
    EXPECT_TRUE(logic.DeleteScan2PCTaskforDevice(L"192.168.0.10"));
    EXPECT_TRUE(logic.ActivatedDevices().empty());
}

TEST_F(Activation, CredentialChangeRewritesTheTaskAddress)
{
    ASSERT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    const ULONG id = tav.server().tasks().begin()->first;
    // Confirmed with a new instance id: the address at 464 follows, the task runs again.
    ui.answer = [this](const std::wstring& name, const std::wstring&) {
        if (name != L"SCAN_TO_PC_CRED_CHANGE")
            return 0;
        event(logic, L"pcscansettings.actcred", L"set", L"<userid>you</userid><password>99</password>");
        event(logic, L"pcscansettings.actcred", L"setinstanceid", L"<instanceid>77</instanceid>");
        return 1;
    };
    EXPECT_EQ(event(logic, L"pcscansettings.actcred", L"change", L""), L"you");
    auto task = tav.server().tasks().at(id);
    EXPECT_EQ(narrowAt(task.monitor, 464), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.77");
    EXPECT_EQ(narrowAt(task.monitor, 56), "192.168.0.10") << "the rest of the record kept";
    EXPECT_TRUE(task.running);
    // Cancelled: the user and PIN go back; a changed instance id still reaches the task.
    ui.answer = [this](const std::wstring&, const std::wstring&) {
        event(logic, L"pcscansettings.actcred", L"set", L"<userid>mallory</userid><password>0</password>");
        event(logic, L"pcscansettings.actcred", L"setinstanceid", L"<instanceid>78</instanceid>");
        return 0;
    };
    EXPECT_EQ(event(logic, L"pcscansettings.actcred", L"change", L""), L"you");
    EXPECT_EQ(logic.Credentials().at(L"192.168.0.10").password, L"99");
    EXPECT_EQ(narrowAt(tav.server().tasks().at(id).monitor, 464), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.78");
    // A USB device: nothing asked.
    ui.selected = usbDevice(L"USB001");
    const std::size_t asked = ui.notified.size();
    EXPECT_EQ(event(logic, L"pcscansettings.actcred", L"change", L""), L"");
    EXPECT_EQ(ui.notified.size(), asked);
    // A task id of 0 is no task.
    ASSERT_TRUE(TavDataFile::Save(data + L"/ScanConfig/tav.xml", {{L"192.168.0.10", L"0"}}));
    logic.LoadActivationList();
    EXPECT_FALSE(logic.ModifyScanToPcTavTaskCredential(L"192.168.0.10"));
}

TEST_F(Activation, CredentialEvents)
{
    EXPECT_EQ(event(logic, L"pcscansettings.actcred", L"get", L""), L"") << "none stored";
    // Without a device name: the selected device's key.
    event(logic, L"pcscansettings.actcred", L"set", L"<userid>u1</userid><password>12</password>");
    EXPECT_EQ(logic.Credentials().count(L"192.168.0.10"), 1u);
    event(logic, L"pcscansettings.actcred", L"set",
          L"<devicename>scanner.example</devicename><userid>u2</userid><uniqueid>AB</uniqueid>");
    EXPECT_EQ(event(logic, L"pcscansettings.actcred", L"get", L"<devicename>scanner.example</devicename>"),
              L"<userid>u2</userid><password></password><uniqueid>AB</uniqueid>");
    event(logic, L"pcscansettings.actcred", L"setinstanceid", L"<instanceid>5</instanceid>");
    EXPECT_EQ(logic.Credentials().at(L"192.168.0.10").instanceid, L"5");
    event(logic, L"pcscansettings.actcred", L"setuniqueid",
          L"<devicename>10.9.9.9</devicename><uniqueid>X</uniqueid>");
    EXPECT_EQ(logic.Credentials().count(L"10.9.9.9"), 0u) << "no record: ignored";
    EXPECT_EQ(event(logic, L"pcscansettings.actcred", L"getallowedcredentiallen", L""),
              L"<maxuseridlen>12</maxuseridlen><maxuserpinlen>4</maxuserpinlen>");
    // The list on disk reads back the same.
    ActivationCredentialMap read;
    ASSERT_TRUE(ScanActivationFiles::LoadCredentials(ScanActivationFiles::CredentialFilePath(data), read));
    EXPECT_EQ(read.at(L"192.168.0.10").password, L"12");
    EXPECT_EQ(read.at(L"scanner.example").uniqueid, L"AB");
}

TEST_F(Activation, StatusLineOneWorkerAtATime)
{
    EXPECT_EQ(event(logic, L"pcscansettings.status", L"get", L""), L"Not available")
        << "after a page build, before any worker";
    // Two refreshes while the first worker runs: one worker.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ui.duringStatus = [released] { released.wait(); };
    ui.status = std::wstring(150, L's');
    EXPECT_EQ(event(logic, L"pcscansettings.status", L"refresh", L""), L"true");
    EXPECT_EQ(event(logic, L"pcscansettings.status", L"refresh", L""), L"");
    EXPECT_EQ(event(logic, L"pcscansettings.status", L"get", L""), L"");
    release.set_value();
    logic.StatusWorker().Join();
    EXPECT_EQ(ui.statusRequests.load(), 1);
    EXPECT_EQ(event(logic, L"pcscansettings.status", L"get", L""), std::wstring(99, L's'));
    // Shown after the build: a worker of its own; an empty text reads "Not available".
    ui.duringStatus = nullptr;
    ui.status = L"";
    std::vector<wchar_t> unused(PluginFrame::kAnswerChars, 0);
    logic.OnShow(L"", unused.data());
    logic.StatusWorker().Join();
    EXPECT_EQ(ui.statusRequests.load(), 2);
    EXPECT_EQ(event(logic, L"pcscansettings.status", L"get", L""), L"Not available");
    logic.OnShow(L"", unused.data());
    logic.StatusWorker().Join();
    EXPECT_EQ(ui.statusRequests.load(), 2) << "only the first showing after a build";
}

TEST_F(Activation, SummaryAndEveryEligibleDevice)
{
    ASSERT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    DeviceData printer = networkDevice(L"192.168.0.30");
    printer.devicecaps.bisscanner = 0;
    DeviceData shown = networkDevice(L"192.168.0.10");
    ui.devices = {shown, networkDevice(L"192.168.0.20"), printer};
    EXPECT_EQ(event(logic, L"pcscansettings.summary", L"get", L""), L"[Yes][No][N/A]");
    ui.devices[0].displayhostname = 1;
    ASSERT_TRUE(TavDataFile::Save(data + L"/ScanConfig/tav.xml", {{L"scanner.example", L"3"}}));
    logic.LoadActivationList();
    ui.devices[0].hostname = L"SCANNER.Example";
    EXPECT_EQ(event(logic, L"pcscansettings.summary", L"get", L""), L"[Yes][No][N/A]") << "letter case aside";

    // Every eligible device: the one from the spooler; a 20-character name cut to the device's 16.
    std::filesystem::path caps = std::filesystem::path(plat::toUtf8(data)) / "caps16.xml";
    std::string text = readFile(plat::toUtf8(capFixture("CAP.XML")));
    text.replace(text.find("<MaxUserIDLength Value=\"12\"/>"), 29, "<MaxUserIDLength Value=\"16\"/>");
    std::ofstream(caps) << text;
    ui.capsPath = plat::fromUtf8(caps.string());
    DeviceData eligible = networkDevice(L"192.168.0.40");
    eligible.devicecaps.scan2pc = 1;
    eligible.bisfromspooler = 1;
    eligible.isqvrsupported = 1;
    DeviceData silent = eligible;
    silent.ipaddress = L"192.168.0.41";
    silent.status = 5;
    DeviceData manual = eligible;
    manual.ipaddress = L"192.168.0.42";
    manual.bisfromspooler = 0;
    ui.devices = {eligible, silent, manual};
    logic.SetComputerNameSource([] { return std::wstring(L"ABCDEFGHIJKLMNOPQRST"); });
    ui.notified.clear();
    ui.answer = [](auto&, auto&) { return 1; };
    EXPECT_EQ(logic.HandleSetupRequest(1, L""), 1);
    ASSERT_EQ(ui.notified.size(), 1u);
    EXPECT_NE(ui.notified[0].find(L"<autoauth>1</autoauth><usb>0</usb><portorip>192.168.0.40</portorip>"),
              std::wstring::npos);
    EXPECT_EQ(logic.Credentials().at(L"192.168.0.40").userid, L"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(logic.Credentials().at(L"192.168.0.40").password, L"");
    EXPECT_EQ(logic.ActivatedDevices().count(L"192.168.0.40"), 1u);
    EXPECT_EQ(logic.ActivatedDevices().size(), 2u);
}

TEST_F(Activation, DeviceDeletedAutoAndTemporaryActivation)
{
    ASSERT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    // Right after start-up the lists are read before deciding.
    logic.unInitLogicClass();
    logic.initLogicClass(&ui);
    EXPECT_TRUE(logic.ActivatedDevices().size() <= 1u);
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"deactivate_on_devicedelete",
                    L"<usb>0</usb><portorip>192.168.0.10</portorip>"),
              L"TRUE");
    EXPECT_TRUE(tav.server().tasks().empty());
    // The automatic activation authenticates itself.
    event(logic, L"pcscansettings.sm", L"autoactivate",
          L"<usb>1</usb><portorip>USB002</portorip><vid>0a1b</vid><pid>3456</pid><doactivate>1</doactivate>");
    auto tasks = tav.server().tasks();
    ASSERT_EQ(tasks.size(), 1u);
    const std::vector<BYTE>& m = tasks.begin()->second.monitor;
    EXPECT_EQ(m[32] | m[33] << 8 | m[34] << 16 | m[35] << 24, 0x0A1B3456);
    EXPECT_NE(ui.notified.back().find(L"<autoauth>1</autoauth>"), std::wstring::npos);
    // The temporary state goes into the next temporary rebuild only.
    event(logic, L"pcscansettings.sm", L"tempactivate", L"0");
    ASSERT_TRUE(logic.GetUIXml(true, false));
    const std::string page = readFile(plat::toUtf8(logic.MainPagePath()));
    EXPECT_NE(page.find("<scanactivation>0</scanactivation></pcscansettings>"), std::string::npos);
}

TEST_F(Activation, ADeletedDeviceThatCannotBeToldStillTakesItsActivation)
{
    ASSERT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    ASSERT_EQ(tav.server().tasks().size(), 1u);
    ui.answer = [](auto&, auto&) { return 0; }; // the device does not answer its deregistration
    ui.notified.clear();
    EXPECT_EQ(event(logic, L"pcscansettings.sm", L"deactivate_on_devicedelete",
                    L"<usb>0</usb><portorip>192.168.0.10</portorip><serialnumber>SN1</serialnumber>"
                    L"<macaddress>00:11:22:33:44:55</macaddress>"),
              L"TRUE");
    // The deregistration names the device by its identity too: the main program sends it only
    // where the device answers as itself.
    ASSERT_EQ(ui.notified.size(), 1u);
    EXPECT_EQ(ui.notified[0].rfind(L"SCAN_TO_PC_ACTIVATE/<add>0</add>", 0), 0u) << ui.notified[0];
    EXPECT_NE(ui.notified[0].find(L"<portorip>192.168.0.10</portorip>"), std::wstring::npos);
    EXPECT_NE(
        ui.notified[0].find(L"<serialnumber>SN1</serialnumber><macaddress>00:11:22:33:44:55</macaddress>"),
        std::wstring::npos)
        << ui.notified[0];
    EXPECT_TRUE(tav.server().tasks().empty());
    EXPECT_EQ(logic.ActivatedDevices().count(L"192.168.0.10"), 0u);
}

TEST_F(Activation, PanelLessDeviceOfAnotherUserLosesItsTask)
{
    ui.capsPath = capFixture("flatbed.xml");
    ui.selected = networkDevice(L"192.168.0.10");
    ui.selected.printername = L"another";
    ASSERT_EQ(event(logic, L"pcscansettings.sm", L"activate", L"1"), L"TRUE");
    std::wstring asked;
    ui.answer = [&](const std::wstring& name, const std::wstring& text) {
        if (name == L"SCAN_TO_PC_NONLCD_CHECKCURRENTUSER")
            asked = text;
        return 0;
    };
    event(logic, L"pcscansettings", L"ResetPrefetch", L"");
    EXPECT_NE(pageOf(L"pcscansettings"), L"");
    EXPECT_NE(asked.find(L"<userid>me</userid>"), std::wstring::npos) << asked;
    EXPECT_TRUE(tav.server().tasks().empty());
    EXPECT_TRUE(logic.ActivatedDevices().empty());
}

TEST_F(Activation, RemovalAndUpgradeOfEveryUserFolder)
{
    // Two users' folders, each with a device of its own.
    const std::wstring a = data + L"/userA", b = data + L"/userB";
    auto record = [](const wchar_t* key) {
        ScanActivationRecord r;
        r.portorip = key;
        return r;
    };
    ASSERT_TRUE(ScanActivationFiles::SaveActivatedDevices(ScanActivationFiles::ActivatedDeviceFilePath(a),
                                                          {{L"10.0.0.1", record(L"10.0.0.1")}}, false));
    ASSERT_TRUE(ScanActivationFiles::SaveActivatedDevices(ScanActivationFiles::ActivatedDeviceFilePath(b),
                                                          {{L"10.0.0.2", record(L"10.0.0.2")}}, false));
    ASSERT_TRUE(ScanActivationFiles::SaveCredentials(ScanActivationFiles::CredentialFilePath(a),
                                                     {{L"10.0.0.1", {L"ua", L"", L"31", L""}}}));
    ASSERT_TRUE(ScanActivationFiles::SaveCredentials(ScanActivationFiles::CredentialFilePath(b),
                                                     {{L"10.0.0.2", {L"ub", L"", L"32", L""}}}));
    const std::wstring list = a + L"|" + b + L"|";
    // The second pass makes each recorded device's task, with that folder's instance id.
    EXPECT_EQ(logic.HandleProfileRequest(0, list.c_str()), 1);
    auto tasks = tav.server().tasks();
    ASSERT_EQ(tasks.size(), 2u);
    std::vector<std::string> addresses;
    for (auto& [id, t] : tasks)
        addresses.push_back(narrowAt(t.monitor, 464));
    EXPECT_EQ(addresses[0], "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.31");
    EXPECT_EQ(addresses[1], "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.32");
    EXPECT_TRUE(ui.notified.empty()) << "quiet";
    TavDataFile::TaskMap ta;
    ASSERT_TRUE(TavDataFile::Load(a + L"/ScanConfig/tav.xml", ta));
    EXPECT_EQ(ta.size(), 1u);
    // The first pass removes them and marks each list.
    EXPECT_EQ(logic.HandleProfileRequest(1, list.c_str()), 1);
    EXPECT_TRUE(tav.server().tasks().empty());
    const std::string marked = readFile(plat::toUtf8(ScanActivationFiles::ActivatedDeviceFilePath(a)));
    EXPECT_NE(marked.find("isupdate=\"1\""), std::string::npos);
    EXPECT_NE(marked.find(">10.0.0.1</device>"), std::string::npos) << "the list kept";
    // Again the second pass: a new task each, no old one left.
    EXPECT_EQ(logic.HandleProfileRequest(0, list.c_str()), 1);
    EXPECT_EQ(tav.server().tasks().size(), 2u);
    EXPECT_EQ(tav.server().tasks().begin()->first > tasks.rbegin()->first, true);
    EXPECT_NE(readFile(plat::toUtf8(ScanActivationFiles::ActivatedDeviceFilePath(a))).find("isupdate=\"0\""),
              std::string::npos);
    // Removal: each folder's devices deactivated, its two files deleted; this user's lists untouched.
    ui.answer = [](auto&, auto&) { return 1; };
    EXPECT_EQ(logic.HandleSetupRequest(0, list.c_str()), 1);
    EXPECT_TRUE(tav.server().tasks().empty());
    EXPECT_FALSE(FileUtil::FileExists(ScanActivationFiles::ActivatedDeviceFilePath(b)));
    EXPECT_FALSE(FileUtil::FileExists(b + L"/ScanConfig/tav.xml"));
    EXPECT_EQ(ui.notified.size(), 2u);
}
