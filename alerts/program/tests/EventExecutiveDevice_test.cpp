// The event executive against devices: a network device from devsim's SNMP responder (its
// identity, status bytes, levels and state tests), an unreachable one, a USB device whose status
// cannot be read, and the saved device list's full model names.
#include "alertcore/AlertWindowInfo.h"
#include "alertcore/EventExecutive.h"
#include "alertcore/StatusInfoDecoder.h"

#include "FakeTask.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "tavrecords/TavRecords.h"

#include <common/FileUtil.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace Alert;
using alerttest::FakeTask;

namespace {

namespace fs = std::filesystem;

// The shipped status words where the decoder reads them.
void installStatusInfo()
{
    unsigned char none[8] = {};
    fs::path file = plat::toUtf8(StatusInfoDecoder(none).FilePath());
    fs::create_directories(file.parent_path());
    fs::copy_file(fs::path(QVR_ALERT_PAGES) / "StatusInfo.xml", file, fs::copy_options::overwrite_existing);
}

// An SNMP agent task of the address with the data bytes.
void snmpTask(FakeTask& task, const std::string& address, const unsigned char data[8])
{
    task.record.assign(4096, 0);
    ULONG got = 4096;
    ASSERT_TRUE(TavRecords::FillSNMPAgentMonitor(task.record.data(), &got, address, "public", 0x06));
    task.record.resize(got);
    std::memcpy(task.data, data, 8);
}

class AlertExecutiveDevice : public ::testing::Test {
protected:
    void SetUp() override { installStatusInfo(); }

    // A network device answering the status bytes and serving the status document.
    void start(const std::string& status, bool deviceId = true)
    {
        fs::path dir = qvrtest::currentHome().tmp() / "device";
        fs::create_directories(dir);
        fs::copy_file(QVR_DEVSIM_SM_XML, dir / "sm.xml", fs::copy_options::overwrite_existing);
        const std::string xml =
            "<device model=\"QVR T100\"><http><path name=\"/Glintpad/sm.xml\"><answer status=\"200\" "
            "file=\"sm.xml\"/></path></http><snmp community=\"public\"><status>" +
            status +
            "</status>" +
            std::string(deviceId ? "<value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\" type=\"string\" "
                                   "value=\"MFG:Calder;MDL:QVR T100;\"/>"
                                 : "") +
            "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"Calder QVR T100\"/>"
            "</snmp></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.snmpResponder = true;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, dir), o);
        device->start();
    }
    // The executive of an SNMP agent event for the address.
    void initialize(EventExecutive& exec, const std::string& ip, const unsigned char data[8])
    {
        snmpTask(task, ip, data);
        EventExecutive::Event ev;
        ASSERT_TRUE(ev.Initialize(&task, 3, 0));
        EXPECT_EQ(exec.Initialize(ev, false), 1);
    }
    void setStatus(const std::string& hex)
    {
        device->snmpResponder()->set({devsim::snmpoid::kStatus, "hex", hex});
    }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
    FakeTask task;
};

} // namespace

TEST_F(AlertExecutiveDevice, NetworkDeviceLevelsAndStateTests)
{
    start("00 00 00 00 0A 14 1E 28");
    const unsigned char data[8] = {0x02, 0, 0, 0x05, 0, 0, 0, 0};
    EventExecutive exec;
    initialize(exec, address.ip(), data);
    EXPECT_EQ(exec.Kind(), EventExecutive::kNetwork);
    EXPECT_EQ(exec.Device().ipAddress, plat::fromUtf8(address.ip()));
    EXPECT_EQ(exec.Device().portName, plat::fromUtf8(address.ip()));
    EXPECT_EQ(exec.Device().readCommunity, L"public");
    EXPECT_EQ(EventExecutive::DeviceKey(exec.Device()), plat::fromUtf8(address.ip()));

    struct Case {
        const char* status;
        const wchar_t* level;
        const wchar_t* text;
        bool warning, error, info;
    } cases[] = {
        {"02 00 00 05 10 00 00 00", L"Warning", L"Toner low (Black)", true, false, false},
        {"04 10 00 00 00 00 00 00", L"Error", L"Paper jam in Tray 1", false, true, false},
        {"01 00 00 01 00 00 00 00", L"Info", L"Sleep mode", false, false, true},
        // Information and warning together count as information.
        {"03 00 00 00 00 00 00 00", L"Info", nullptr, false, false, true},
        // No level bit: the caller's level stays.
        {"00 00 00 00 00 00 00 00", L"kept", L"Ready", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        setStatus(c.status);
        unsigned char status[8] = {};
        std::wstring text;
        std::wstring level = L"kept";
        ASSERT_TRUE(exec.GetNewState(text, status, level));
        EXPECT_EQ(level, c.level);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(exec.IsWarningState(), c.warning);
        EXPECT_EQ(exec.IsErrorState(), c.error);
        EXPECT_EQ(exec.IsInfoState(), c.info);
    }

    // The window's document of the state: toner levels of bytes 4 to 7.
    setStatus("04 10 00 00 0A 14 1E 28");
    AlertWindowInfo info;
    EXPECT_EQ(exec.GetXMLInfo(info), 1);
    EXPECT_EQ(info.level, AlertWindowInfo::kError);
    EXPECT_EQ(info.errorText, L"Paper jam in Tray 1");
    EXPECT_EQ(info.black, L"10");
    EXPECT_EQ(info.yellow, L"40");
}

TEST_F(AlertExecutiveDevice, ADeviceWithoutItsDeviceIdTakesTheModelFromItsDescription)
{
    std::wstring withId;
    {
        start("04 10 00 00 00 00 00 00");
        const unsigned char data[8] = {0x04, 0x10, 0, 0, 0, 0, 0, 0};
        EventExecutive exec;
        initialize(exec, address.ip(), data);
        withId = exec.Device().modelName;
        device.reset();
    }
    ASSERT_FALSE(withId.empty());
    start("04 10 00 00 00 00 00 00", false);
    const unsigned char data[8] = {0x04, 0x10, 0, 0, 0, 0, 0, 0};
    EventExecutive exec;
    initialize(exec, address.ip(), data);
    EXPECT_EQ(exec.Device().modelName, withId);
    unsigned char status[8] = {};
    std::wstring text, level;
    ASSERT_TRUE(exec.GetNewState(text, status, level));
    EXPECT_EQ(text, L"Paper jam in Tray 1");
}

TEST_F(AlertExecutiveDevice, UnreachableDeviceCountsAsInformation)
{
    // Nothing answers at this address.
    const unsigned char data[8] = {0x04, 0, 0, 0, 0, 0, 0, 0};
    EventExecutive exec;
    initialize(exec, address.ip(), data);
    EXPECT_EQ(exec.Kind(), EventExecutive::kNetwork);
    unsigned char status[8] = {};
    std::wstring text;
    std::wstring level;
    EXPECT_FALSE(exec.GetNewState(text, status, level));
    EXPECT_FALSE(exec.IsWarningState());
    EXPECT_FALSE(exec.IsErrorState());
    EXPECT_TRUE(exec.IsInfoState());
    AlertWindowInfo info;
    EXPECT_EQ(exec.GetXMLInfo(info), 1);
    EXPECT_EQ(info.level, AlertWindowInfo::kInformation);
    EXPECT_EQ(info.informationText, L"Cable Off");
    EXPECT_EQ(info.black, L"");
}

TEST_F(AlertExecutiveDevice, IdentityOnlyOfAShortRecord)
{
    task.record.assign(4096, 0);
    ULONG got = 4096;
    ASSERT_TRUE(TavRecords::FillUSBPrintMonitor(task.record.data(), &got, L"QVR T100", L"USB001", 0x06));
    task.record.resize(1843);
    EventExecutive::Event ev;
    ASSERT_TRUE(ev.Initialize(&task, 3, 0));
    EventExecutive exec;
    EXPECT_EQ(exec.Initialize(ev, true), 0);
    EXPECT_EQ(exec.Device().portName, L"");
}

TEST_F(AlertExecutiveDevice, UnreadUsbStatusIsAFailure)
{
    fs::path dir = qvrtest::currentHome().tmp() / "usb";
    fs::create_directories(dir);
    // The device opens but does not answer the status request.
    const std::string xml = "<device model=\"QVR T100\"><usb vendor=\"0x0A5F\" product=\"0x0123\" "
                            "deviceid=\"MFG:Calder;MDL:QVR T100;\"/></device>";
    devsim::Options o = devsim::Options::at(address.ip());
    o.httpPort = 0;
    o.rawPort = 0;
    o.usbSocket = qvrtest::currentHome().tmp() / "exec.usb";
    devsim::Device usb(devsim::parseDescription(xml, dir), o);
    usb.start();
    ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);

    task.record.assign(4096, 0);
    ULONG got = 4096;
    ASSERT_TRUE(TavRecords::FillUSBPrintMonitor(task.record.data(), &got, L"QVR T100", L"USB001", 0x06));
    task.record.resize(got);
    EventExecutive::Event ev;
    ASSERT_TRUE(ev.Initialize(&task, 3, 0));
    EventExecutive exec;
    EXPECT_EQ(exec.Initialize(ev, false), 1);
    EXPECT_EQ(exec.Kind(), EventExecutive::kUsb);
    EXPECT_EQ(exec.Device().auxText7, L"MFG:Calder;MDL:QVR T100;");
    unsigned char status[8] = {};
    std::wstring text;
    std::wstring level;
    EXPECT_FALSE(exec.GetNewState(text, status, level));
    EXPECT_TRUE(exec.IsInfoState());
    ::unsetenv("QVR_USB_BACKEND");
}

TEST(AlertExecutiveConfig, FullModelNameFromTheSavedList)
{
    const fs::path config = plat::toPath(FileUtil::GetAllUsersFolder()) / "Config.xml";
    fs::create_directories(config.parent_path());
    std::ofstream(config) << "<QVRConfig><section id=\"UI\"><devicelist>"
                             "<printerinfo ipaddress=\"127.0.0.9\" modelname=\"QVR T100\" "
                             "fullmodelname=\"Calder QVR T100\" printername=\"t100\"/>"
                             "<printerinfo portname=\"USB002\" modelname=\"QVR T200 Series\" "
                             "fullmodelname=\"\" printername=\"t200 queue\"/>"
                             "</devicelist></section></QVRConfig>";
    struct Case {
        int isUSB;
        const wchar_t* key;
        const wchar_t* model;
        const wchar_t* name;
        const wchar_t* full;
    } cases[] = {
        {0, L"127.0.0.9", L"QVR T100", L"Calder QVR T100", L"Calder QVR T100"},
        {0, L"127.0.0.9", L"QVR;T100", L"", L"unchanged"}, // ";" goes: "QVRT100" is in no model name
        {1, L"USB002", L"T200", L"t200 queue", L""}, // no full name: the printer name
        {0, L"USB002", L"T200", L"", L"unchanged"}, // a network entry is matched by address
        // A quote in the values is compared as text, never part of a query.
        {0, L"127.0.0.9\" or \"1\"=\"1", L"QVR", L"", L"unchanged"},
        {0, L"127.0.0.9", L"\") or contains(@modelname,\"", L"", L"unchanged"},
    };
    EventExecutive exec;
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.model));
        DeviceStatusEntry entry;
        entry.device.connectionType = c.isUSB;
        (c.isUSB ? entry.device.portName : entry.device.ipAddress) = c.key;
        entry.device.modelName = c.model;
        entry.device.preferredModelName = L"unchanged";
        std::wstring name;
        exec.GetFullModelNameFromConfig(entry, name);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(entry.device.preferredModelName, c.full);
    }

    // The device's own name: the saved list's for its address or port, whatever model the device
    // reports, else its queue's.
    DeviceStatusEntry saved;
    saved.device.ipAddress = saved.device.printerName = L"127.0.0.9";
    saved.device.modelName = L"QVR T100";
    exec.FillDisplayName(saved);
    EXPECT_EQ(saved.displayName, L"Calder QVR T100");
    EXPECT_EQ(saved.deviceName, L"t100");
    DeviceStatusEntry queue = saved;
    queue.deviceName.clear();
    queue.device.printerName = L"front;desk";
    queue.device.modelName = L"QVR T100 Series";
    exec.FillDisplayName(queue);
    EXPECT_EQ(queue.deviceName, L"t100");
    DeviceStatusEntry usb;
    usb.device.connectionType = 1;
    usb.device.portName = usb.device.printerName = L"USB002";
    usb.device.modelName = L"QVR T900";
    exec.FillDisplayName(usb);
    EXPECT_EQ(usb.deviceName, L"t200 queue");
    DeviceStatusEntry unsaved = queue;
    unsaved.deviceName.clear();
    unsaved.device.ipAddress = L"127.0.0.10";
    exec.FillDisplayName(unsaved);
    EXPECT_EQ(unsaved.deviceName, L"frontdesk");
}
