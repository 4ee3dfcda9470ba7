// The registration monitor in process: its six files read and written exactly, and both sweeps
// against simulated devices on loopback addresses of their own (an accepting, a refusing and a
// silent one), the simulated device's USB side and the in-process device-task server.
#include "RegistrationMonitor.h"
#include "TandryTestFiles.h"
#include "Tav_Helper.h"
#include "usb_fixture.h"

#include "common/FileUtil.h"
#include "common/TavDataFile.h"
#include "common/TavRecordWriter.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "pcscan/ScanActivationFiles.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "tavserver/TavServerStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using tandry::ScanToPCMonitor;
using tandrytest::NetDevice;
using tandrytest::readFile;
using tandrytest::writeFile;

namespace {

using usbtest::kProduct;
using usbtest::kVendor;

// The device's USB side with the usual ids, counting the bulk writes it took.
class UsbDevice : public usbtest::SimulatedUsb {
public:
    explicit UsbDevice(const devsim::Description& d) : SimulatedUsb(d) {}
    std::size_t writes() { return records(devsim::UsbRecord::Kind::Write).size(); }
};

// A file of the user's data folder.
fs::path dataFile(const std::string& name)
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / name;
}

// A stored PIN as the settings plug-in writes it for the port.
std::string sealedPin(const std::wstring& pin, const std::wstring& port)
{
    return plat::toUtf8(plat::protectSecret(pin, ScanActivationFiles::PasswordBinding(port)).value());
}

// The in-process device-task server with SNMP agent tasks of the scan and fax watches.
class Tasks {
public:
    Tasks() { Tav_Helper::ReleaseInstance(); }
    ~Tasks() { Tav_Helper::ReleaseInstance(); }
    // A 1236-byte SNMP agent task; its number as text.
    std::wstring add()
    {
        std::vector<BYTE> monitor(1236), action(44);
        TavRecordWriter m(monitor.data(), monitor.size());
        m.U32(0, 0x10001);
        m.U32(4, 0x30000);
        m.Narrow(464, 256, "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.1");
        TavRecordWriter a(action.data(), action.size());
        a.Guid(28, plat::com::guid("{04163DC3-4FA8-4A95-820D-03413E562633}"));
        ULONG id = 0;
        EXPECT_EQ(installed_.server().table().CreateTask(::getuid(), 128, monitor, action, id), S_OK);
        return std::to_wstring(id);
    }
    bool has(const std::wstring& id) { return installed_.server().tasks().count(std::stoul(id)) == 1; }
    // The object id the task's record watches.
    std::string oid(const std::wstring& id)
    {
        const std::vector<BYTE> m = installed_.server().tasks().at(std::stoul(id)).monitor;
        return std::string(reinterpret_cast<const char*>(m.data()) + 464);
    }

private:
    TavServerStandIn::Installed installed_;
};

} // namespace

TEST(TandryRegistrationFiles, TaskMapsAsWrittenAndRead)
{
    // The fax map's file: the "_" form of names, an IPv6 key kept, a key of its own "_".
    ScanToPCMonitor::SaveFaxTavInfo({{L"10.9.8.7", L"12"}, {L"_odd", L"4"}, {L"fe80::1", L"5"}});
    EXPECT_EQ(
        readFile(dataFile("FaxConfig/tav.xml")),
        "<tavdata>\r\n<_10.9.8.7>12</_10.9.8.7><_odd>4</_odd><_fe80_x003A__x003A_1>5</_fe80_x003A__x003A_1>"
        "</tavdata>");
    tandry::TaskMap back;
    EXPECT_TRUE(ScanToPCMonitor::LoadFaxTavTaskStatus(back));
    EXPECT_EQ(back, (tandry::TaskMap{{L"10.9.8.7", L"12"}, {L"fe80::1", L"5"}, {L"odd", L"4"}}));

    // The scan map is the monitor's own; an empty one is the frame alone.
    ScanToPCMonitor monitor;
    monitor.Tasks() = {{L"10.9.8.7", L"12"}};
    ASSERT_TRUE(monitor.SaveTavInfo());
    monitor.Tasks().clear();
    EXPECT_TRUE(monitor.LoadTavTaskStatus());
    EXPECT_EQ(monitor.Tasks(), (tandry::TaskMap{{L"10.9.8.7", L"12"}}));
    monitor.Tasks().clear();
    ASSERT_TRUE(monitor.SaveTavInfo());
    EXPECT_EQ(readFile(dataFile("ScanConfig/tav.xml")), "<tavdata>\r\n</tavdata>");

    // A missing or damaged file reads as an empty map.
    fs::remove(dataFile("FaxConfig/tav.xml"));
    EXPECT_FALSE(ScanToPCMonitor::LoadFaxTavTaskStatus(back));
    EXPECT_TRUE(back.empty());
    writeFile(dataFile("ScanConfig/tav.xml"), "<tavdata><_a>1</_a>");
    monitor.Tasks() = {{L"stale", L"1"}};
    EXPECT_FALSE(monitor.LoadTavTaskStatus());
    EXPECT_TRUE(monitor.Tasks().empty());
}

TEST(TandryRegistrationFiles, ActivatedDeviceListsAsWrittenAndRead)
{
    // isupdate "1", flags "1" only, ids in any hexadecimal form, markup in a model and a port, a
    // child that is no device (an empty record); is_usb absent is a network device.
    writeFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml"),
              "<?xml version=\"1.0\"?>\n<activationlist isupdate=\"1\">\n"
              "<device is_autoauthenticate=\"1\" is_usb=\"1\" nonelcd=\"1\" model=\"A&amp;B &quot;x&quot;\" "
              "vid=\"0x01A2\" pid=\"1\">USB001</device>\n"
              "<device is_autoauthenticate=\"yes\" nonelcd=\"0\" model=\"M\" vid=\"1A2\" "
              "pid=\"ffff\">10.0.0.&quot;5"
              "</device>\n<other/>\n</activationlist>\n");
    tandry::ScanActivatedDeviceList devices;
    bool isUpdate = false;
    ASSERT_TRUE(ScanToPCMonitor::LoadScanActivatedDeviceInfo(devices, isUpdate));
    EXPECT_TRUE(isUpdate);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_TRUE(devices[0].is_usb && devices[0].nonelcd && devices[0].is_autoauthenticate);
    EXPECT_EQ(devices[0].model, L"A&B \"x\"");
    EXPECT_EQ(devices[0].vid, 0x1A2);
    EXPECT_EQ(devices[0].pid, 1);
    EXPECT_FALSE(devices[1].is_usb || devices[1].nonelcd || devices[1].is_autoauthenticate);
    EXPECT_EQ(devices[1].vid, 0x1A2);
    EXPECT_EQ(devices[1].port, L"10.0.0.\"5");
    EXPECT_EQ(devices[2].port, L"");
    EXPECT_EQ(ScanToPCMonitor::FindScanActivatedDevice(devices, L"usb001"), &devices[0]);

    devices.pop_back();
    ASSERT_TRUE(ScanToPCMonitor::SaveScanActivatedDeviceInfo(devices, isUpdate));
    const std::string written =
        "<activationlist isupdate=\"1\">\r\n"
        "<device is_autoauthenticate=\"1\" is_usb=\"1\" nonelcd=\"1\" model=\"A&amp;B &quot;x&quot;\" "
        "vid=\"01a2\" "
        "pid=\"0001\">USB001</device>"
        "<device is_autoauthenticate=\"0\" is_usb=\"0\" nonelcd=\"0\" model=\"M\" vid=\"01a2\" pid=\"ffff\">"
        "10.0.0.&quot;5</device>\r\n</activationlist>";
    EXPECT_EQ(readFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml")), written);

    // Any other isupdate comes back "0"; all dropped leaves the frame.
    for (const char* value : {"yes", ""}) {
        writeFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml"),
                  std::string("<activationlist") + (*value ? " isupdate=\"yes\"" : "") +
                      "></activationlist>");
        ASSERT_TRUE(ScanToPCMonitor::LoadScanActivatedDeviceInfo(devices, isUpdate));
        EXPECT_FALSE(isUpdate) << value;
    }
    devices.assign(2, {});
    for (auto& d : devices)
        d.drop = true;
    ASSERT_TRUE(ScanToPCMonitor::SaveScanActivatedDeviceInfo(devices, false));
    EXPECT_EQ(readFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml")),
              "<activationlist isupdate=\"0\">\r\n\r\n</activationlist>");

    // The fax list: is_usb absent is USB.
    writeFile(dataFile("FaxConfig/FaxActivatedDeviceInfo.xml"),
              "<activationlist><device model=\"F\" vid=\"1a2b\" pid=\"3c4d\">USB002</device>"
              "<device is_usb=\"0\" model=\"N\">10.0.0.9</device></activationlist>");
    FaxDeviceMap fax;
    ASSERT_TRUE(ScanToPCMonitor::LoadFaxActivatedDeviceInfo(fax));
    ASSERT_EQ(fax.size(), 2u);
    EXPECT_EQ(fax.at(L"USB002").isusb, 1);
    EXPECT_EQ(fax.at(L"USB002").vendorid, kVendor);
    EXPECT_EQ(fax.at(L"10.0.0.9").isusb, 0);
    ASSERT_TRUE(ScanToPCMonitor::SaveFaxActivatedDeviceInfo(fax));
    EXPECT_EQ(
        readFile(dataFile("FaxConfig/FaxActivatedDeviceInfo.xml")),
        "<activationlist>\r\n<device is_usb=\"0\" model=\"N\" vid=\"0000\" pid=\"0000\">10.0.0.9</device>"
        "<device is_usb=\"1\" model=\"F\" vid=\"1a2b\" pid=\"3c4d\">USB002</device>\r\n</activationlist>");

    // Missing or damaged: empty, and nothing is made.
    fs::remove(dataFile("FaxConfig/FaxActivatedDeviceInfo.xml"));
    EXPECT_FALSE(ScanToPCMonitor::LoadFaxActivatedDeviceInfo(fax));
    EXPECT_TRUE(fax.empty());
    EXPECT_FALSE(fs::exists(dataFile("FaxConfig/FaxActivatedDeviceInfo.xml")));
    writeFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml"), "<activationlist><device>");
    EXPECT_FALSE(ScanToPCMonitor::LoadScanActivatedDeviceInfo(devices, isUpdate));
    EXPECT_TRUE(devices.empty());
}

TEST(TandryRegistrationFiles, CredentialsKeepTheirStoredPin)
{
    // A protected PIN, an older plain one, none; markup in a user id and a port.
    const std::string sealed = sealedPin(L"4321", L"10.0.0.5");
    writeFile(
        dataFile("ScanConfig/pcscanactivationcred.xml"),
        "<activationlist><device userid=\"u&amp;1\" password=\"" + sealed +
            "\" instanceid=\"5\" uniqueid=\"AB12\">10.0.0.5</device>"
            "<device userid=\"u&quot;2\" password=\"1234\" instanceid=\"\" uniqueid=\"Q\">a&amp;b</device>"
            "<device userid=\"u3\">10.0.0.7</device></activationlist>");
    ScanToPCMonitor monitor;
    ASSERT_TRUE(monitor.LoadNWScanActivationData());
    ASSERT_EQ(monitor.Credentials().size(), 3u);
    const tandry::ScanCredentialRecord& first = monitor.Credentials()[0];
    EXPECT_EQ(first.userid, L"u&1");
    EXPECT_EQ(plat::toUtf8(first.password), sealed);
    EXPECT_EQ(monitor.Credentials()[1].port, L"a&b");
    EXPECT_EQ(monitor.Credentials()[2].uniqueid, L"");

    // The digest the device is sent, of the opened PIN; none without one; a PIN that does not open.
    std::wstring pin;
    ASSERT_TRUE(ScanToPCMonitor::PinText(first, pin));
    EXPECT_EQ(pin, L"d93591bdf7860e1e4ee2fca799911215"); // MD5 of "4321"
    ASSERT_TRUE(ScanToPCMonitor::PinText(monitor.Credentials()[2], pin));
    EXPECT_EQ(pin, L"");
    tandry::ScanCredentialRecord moved = first;
    moved.port = L"10.0.0.6";
    EXPECT_FALSE(ScanToPCMonitor::PinText(moved, pin));

    // Written back: the protected PIN byte for byte, the plain one protected now, the third dropped.
    monitor.Credentials()[2].drop = true;
    ASSERT_TRUE(monitor.SaveScanActivationCred());
    const std::string text = readFile(dataFile("ScanConfig/pcscanactivationcred.xml"));
    const std::string head =
        "<activationlist>\r\n<device userid=\"u&amp;1\" password=\"" + sealed +
        "\" instanceid=\"5\" uniqueid=\"AB12\">10.0.0.5</device><device userid=\"u&quot;2\" "
        "password=\"qvrenc1:";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.find("1234"), std::string::npos);
    const std::string tail = "\" instanceid=\"\" uniqueid=\"Q\">a&amp;b</device>\r\n</activationlist>";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    ASSERT_TRUE(monitor.LoadNWScanActivationData());
    ASSERT_EQ(monitor.Credentials().size(), 2u);
    EXPECT_EQ(monitor.Credentials()[1].userid, L"u\"2");
    EXPECT_EQ(plat::unprotectSecret(monitor.Credentials()[1].password,
                                    ScanActivationFiles::PasswordBinding(L"a&b")),
              L"1234");
}

TEST(TandryRegistrationSweep, ScanDevicesAcceptedRefusedSilentOrLeftAlone)
{
    Tasks tasks;
    NetDevice accepting("<root><S2PC_Regi Result=\"ADD_OK\" InstanceID=\"42\"/></root>");
    NetDevice refusing("<root><S2PC_Regi Result=\"REGI_BY\" InstanceID=\"9\"/></root>");
    NetDevice silent("silent");
    NetDevice unlisted("<root><S2PC_Regi Result=\"ADD_OK\"/></root>");
    NetDevice unregistered("<root><S2PC_Regi Result=\"ADD_OK\"/></root>");
    devsim::Description d = usbtest::description("MFG:QVR;MDL:QVR T100;");
    d.usb.registrationReply =
        "<root><S2PC_Regi UserID=\"LOCAL_USB\" Result=\"REGI_BY\" RegiBy=\"dave\"/></root>";
    UsbDevice usb(d);

    // Each device its task; the map holds one device without a record and one USB device with a
    // panel beside the USB one without.
    struct Entry {
        std::string key;
        std::wstring task;
    };
    const std::vector<Entry> entries = {{accepting.ip(), tasks.add()},    {refusing.ip(), tasks.add()},
                                        {silent.ip(), tasks.add()},       {unlisted.ip(), tasks.add()},
                                        {unregistered.ip(), tasks.add()}, {"USB001", tasks.add()},
                                        {"USB002", tasks.add()}};
    tandry::TaskMap map;
    std::string devices, credentials;
    for (const Entry& e : entries) {
        map[plat::fromUtf8(e.key)] = e.task;
        if (e.key != unlisted.ip())
            devices += "<device is_usb=\"" + std::string(e.key.rfind("USB", 0) == 0 ? "1" : "0") +
                       "\" nonelcd=\"" + (e.key == "USB001" ? "1" : "0") +
                       "\" model=\"QVR T100\" vid=\"1a2b\" pid=\"3c4d\">" + e.key + "</device>";
        if (e.key.rfind("USB", 0) != 0)
            credentials += "<device userid=\"alice\" password=\"" +
                           sealedPin(L"4321", plat::fromUtf8(e.key)) + "\" instanceid=\"1\" uniqueid=\"" +
                           (e.key == unregistered.ip() ? "" : "Q7") + "\">" + e.key + "</device>";
    }
    ASSERT_TRUE(TavDataFile::Save(FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml", map));
    writeFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml"),
              "<activationlist isupdate=\"1\">" + devices + "</activationlist>");
    writeFile(dataFile("ScanConfig/pcscanactivationcred.xml"),
              "<activationlist>" + credentials + "</activationlist>");

    plat::TraceCapture trace;
    ScanToPCMonitor monitor;
    EXPECT_EQ(monitor.Notify(1), 0);

    // Asked: the accepting, refusing and silent devices with the PIN's digest, the USB one without
    // a panel; the others not.
    EXPECT_EQ(accepting.posts(), 1u);
    EXPECT_NE(accepting.lastBody().find("UserPIN=\"d93591bdf7860e1e4ee2fca799911215\""), std::string::npos);
    EXPECT_EQ(refusing.posts(), 1u);
    EXPECT_EQ(silent.posts(), 1u);
    EXPECT_EQ(unlisted.posts(), 0u);
    EXPECT_EQ(unregistered.posts(), 0u);
    const std::size_t once = usb.writes();
    std::wstring result;
    EXPECT_FALSE(ScanToPCMonitor::RegisterUsbScanToPc(kVendor, kProduct, L"QVR T100", L"ADD", result));
    EXPECT_EQ(result, L"REGI_BY");
    EXPECT_EQ(usb.writes(), 2 * once) << "one USB registration in the sweep";
    // The accepted device's task watches its new instance; the silent one's is left as it was.
    EXPECT_EQ(tasks.oid(entries[0].task), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.42");
    EXPECT_EQ(tasks.oid(entries[2].task), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.1");
    // The refusing network device and the USB one lose their tasks and map entries; the network one
    // its credentials, the USB one its record; the network one keeps its record.
    EXPECT_FALSE(tasks.has(entries[1].task));
    EXPECT_FALSE(tasks.has(entries[5].task));
    for (std::size_t i : {0, 2, 3, 4, 6})
        EXPECT_TRUE(tasks.has(entries[i].task)) << i;
    tandry::TaskMap left;
    TavDataFile::Load(FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml", left);
    EXPECT_EQ(left.size(), 5u);
    EXPECT_EQ(left.count(plat::fromUtf8(refusing.ip())), 0u);
    EXPECT_EQ(left.count(L"USB001"), 0u);
    const std::string devicesAfter = readFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml"));
    EXPECT_EQ(devicesAfter.rfind("<activationlist isupdate=\"1\">\r\n", 0), 0u) << devicesAfter;
    EXPECT_NE(devicesAfter.find(">" + refusing.ip() + "<"), std::string::npos);
    EXPECT_EQ(devicesAfter.find(">USB001<"), std::string::npos);
    EXPECT_NE(devicesAfter.find(">USB002<"), std::string::npos);
    const std::string credentialsAfter = readFile(dataFile("ScanConfig/pcscanactivationcred.xml"));
    EXPECT_EQ(credentialsAfter.find(">" + refusing.ip() + "<"), std::string::npos);
    EXPECT_NE(credentialsAfter.find(">" + silent.ip() + "<"), std::string::npos);
    // Neither the PIN nor the unique ids reach the trace.
    EXPECT_TRUE(trace.contains("[Tav_QVR_SYS] : End : ScanToPCMonitor::StartScanToPCRegistration()"));
    EXPECT_FALSE(trace.contains("d93591bdf7860e1e4ee2fca799911215"));
    EXPECT_FALSE(trace.contains("Q7"));
    EXPECT_FALSE(trace.contains("OBT1764418593349"));
}

// A device that accepted the registration, in the simulated device's words or in any other holding
// "OK", keeps it; so does one whose answer no device is known to give, which is asked again at the
// next sweep.
TEST(TandryRegistrationSweep, AcceptedOrUnknownAnswersKeepTheRegistration)
{
    Tasks tasks;
    const devsim::Description model = devsim::loadDescription(std::string(QVR_DEVSIM_FIXTURES) + "/default.xml");
    NetDevice simulated(model.findPath("/QVR/ScanFaxToPC.cgi")->answers.at(0).body.value_or(""));
    NetDevice plainOk("<root><S2PC_Regi Result=\"OK\" InstanceID=\"43\"/></root>");
    NetDevice unknown("<root><S2PC_Regi Result=\"BUSY_NOW\" InstanceID=\"44\"/></root>");
    NetDevice wordless("<root><S2PC_Regi InstanceID=\"45\"/></root>");
    std::vector<std::pair<const NetDevice*, std::wstring>> entries;
    tandry::TaskMap map;
    std::string devices, credentials;
    for (const NetDevice* n : {&simulated, &plainOk, &unknown, &wordless}) {
        entries.emplace_back(n, tasks.add());
        map[plat::fromUtf8(n->ip())] = entries.back().second;
        devices += "<device is_usb=\"0\" nonelcd=\"0\" model=\"QVR T100\">" + n->ip() + "</device>";
        credentials += "<device userid=\"alice\" password=\"" + sealedPin(L"4321", plat::fromUtf8(n->ip())) +
                       "\" instanceid=\"1\" uniqueid=\"Q7\">" + n->ip() + "</device>";
    }
    ASSERT_TRUE(TavDataFile::Save(FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml", map));
    const std::string mapText = readFile(dataFile("ScanConfig/tav.xml"));
    writeFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml"), "<activationlist>" + devices + "</activationlist>");
    writeFile(dataFile("ScanConfig/pcscanactivationcred.xml"), "<activationlist>" + credentials + "</activationlist>");
    const std::string credentialText = readFile(dataFile("ScanConfig/pcscanactivationcred.xml"));

    plat::TraceCapture trace;
    for (int sweep = 1; sweep <= 2; ++sweep) {
        EXPECT_EQ(ScanToPCMonitor().Notify(1), 0);
        for (const auto& [device, task] : entries) {
            EXPECT_EQ(device->posts(), static_cast<std::size_t>(sweep)) << device->ip();
            EXPECT_TRUE(tasks.has(task)) << device->ip();
        }
    }
    // The accepting devices' tasks watch their instances; the others' stay as they were.
    EXPECT_EQ(tasks.oid(entries[0].second), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.41");
    EXPECT_EQ(tasks.oid(entries[1].second), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.43");
    EXPECT_EQ(tasks.oid(entries[2].second), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.1");
    EXPECT_EQ(readFile(dataFile("ScanConfig/tav.xml")), mapText);
    EXPECT_EQ(readFile(dataFile("ScanConfig/pcscanactivationcred.xml")), credentialText);
    EXPECT_TRUE(trace.contains("the result \"BUSY_NOW\" is not known; the registration is kept"));
}

TEST(TandryRegistrationSweep, ScanFilesKeptWhenNothingWasGivenUpOrAListIsDamaged)
{
    Tasks tasks;
    NetDevice refusing("<root><S2PC_Regi Result=\"REGI_BY\"/></root>");
    const std::wstring ip = plat::fromUtf8(refusing.ip());
    const std::wstring task = tasks.add();
    ASSERT_TRUE(TavDataFile::Save(FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml", {{ip, task}}));
    writeFile(dataFile("ScanConfig/ScanActivatedDeviceInfo.xml"),
              "<activationlist><device is_usb=\"0\">" + refusing.ip() + "</device></activationlist>");
    // The credential list is damaged after its first device: read as far as it goes it is not at all.
    const std::string damaged = "<activationlist><device userid=\"a\" uniqueid=\"Q\">" + refusing.ip() +
                                "</device><device userid=\"b\" uniqueid=\"R\">10.0.0.9</devi";
    writeFile(dataFile("ScanConfig/pcscanactivationcred.xml"), damaged);
    ScanToPCMonitor().StartScanToPCRegistration();
    EXPECT_EQ(refusing.posts(), 0u) << "no credentials read, no device asked";
    EXPECT_TRUE(tasks.has(task));
    EXPECT_EQ(readFile(dataFile("ScanConfig/pcscanactivationcred.xml")), damaged);

    // The server keeps the task: nothing is written, the credentials stay.
    const std::string credentials =
        "<activationlist><device userid=\"a\" uniqueid=\"Q\">" + refusing.ip() + "</device></activationlist>";
    writeFile(dataFile("ScanConfig/pcscanactivationcred.xml"), credentials);
    const std::string map = readFile(dataFile("ScanConfig/tav.xml"));
    ASSERT_TRUE(TavDataFile::Save(FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml", {{ip, L"999999"}}));
    ScanToPCMonitor().StartScanToPCRegistration();
    EXPECT_EQ(refusing.posts(), 1u);
    EXPECT_EQ(readFile(dataFile("ScanConfig/pcscanactivationcred.xml")), credentials);
    EXPECT_NE(readFile(dataFile("ScanConfig/tav.xml")).find("999999"), std::string::npos);

    // Any other code does nothing.
    ScanToPCMonitor().Notify(2);
    EXPECT_EQ(refusing.posts(), 1u);
}

TEST(TandryRegistrationSweep, FaxDevicesOverTheNetworkAndUsb)
{
    Tasks tasks;
    NetDevice accepting(
        "<root><F2PC_Regi Result=\"ADD_OK\" InstanceID=\"8\"/><F2PC_Opt Result=\"SUCCESS\"/></root>");
    NetDevice refusing("<root><F2PC_Regi Result=\"FAX2PC_DISABLE\"/></root>");
    NetDevice silent("silent");
    devsim::Description d = usbtest::description("MFG:QVR;MDL:QVR T100;");
    d.usb.faxToPcReplies = {"<root><F2PC_Opt Result=\"SUCCESS\"/></root>"};
    UsbDevice usb(d);

    const std::wstring acceptedTask = tasks.add(), refusedTask = tasks.add(), silentTask = tasks.add(),
                       usbTask = tasks.add(), goneTask = tasks.add();
    // The map's file in another order than its keys'.
    writeFile(dataFile("FaxConfig/tav.xml"),
              "<tavdata><_USB009>" + plat::toUtf8(goneTask) + "</_USB009><_USB001>" + plat::toUtf8(usbTask) +
                  "</_USB001><_" + silent.ip() + ">" + plat::toUtf8(silentTask) + "</_" + silent.ip() +
                  "><_" + refusing.ip() + ">" + plat::toUtf8(refusedTask) + "</_" + refusing.ip() + "><_" +
                  accepting.ip() + ">" + plat::toUtf8(acceptedTask) + "</_" + accepting.ip() + "></tavdata>");
    std::string devices, credentials;
    for (const NetDevice* n : {&accepting, &refusing, &silent}) {
        devices += "<device is_usb=\"0\" model=\"N\" vid=\"0000\" pid=\"0000\">" + n->ip() + "</device>";
        credentials += "<device userid=\"bob\" instanceid=\"1\" uniqueid=\"U1QUE\">" + n->ip() + "</device>";
    }
    devices += "<device model=\"QVR T100\" vid=\"1a2b\" pid=\"3c4d\">USB001</device>"
               "<device is_usb=\"1\" model=\"Gone\" vid=\"0bad\" pid=\"0bad\">USB009</device>";
    writeFile(dataFile("FaxConfig/FaxActivatedDeviceInfo.xml"),
              "<activationlist>" + devices + "</activationlist>");
    writeFile(dataFile("FaxConfig/pcfaxactivationcred.xml"),
              "<activationlist>" + credentials + "</activationlist>");
    const std::string credentialText = readFile(dataFile("FaxConfig/pcfaxactivationcred.xml"));

    ScanToPCMonitor().StartFaxToPCRegistration();
    EXPECT_EQ(accepting.posts(), 2u) << "the registration and its options";
    EXPECT_EQ(refusing.posts(), 1u);
    EXPECT_EQ(silent.posts(), 1u);
    EXPECT_EQ(usb.writes(), 2u) << "the options and their fetch";
    EXPECT_EQ(tasks.oid(acceptedTask), "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.8");
    EXPECT_EQ(tasks.oid(silentTask), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.1");
    EXPECT_FALSE(tasks.has(refusedTask));
    EXPECT_FALSE(tasks.has(goneTask));
    for (const std::wstring& t : {acceptedTask, silentTask, usbTask})
        EXPECT_TRUE(tasks.has(t));
    // Both files rewritten, the map in key order; the credentials untouched.
    std::vector<std::pair<std::string, std::wstring>> kept = {
        {accepting.ip(), acceptedTask}, {silent.ip(), silentTask}, {"USB001", usbTask}};
    std::sort(kept.begin(), kept.end());
    std::string expected = "<tavdata>\r\n";
    for (const auto& [key, id] : kept)
        expected += "<_" + key + ">" + plat::toUtf8(id) + "</_" + key + ">";
    EXPECT_EQ(readFile(dataFile("FaxConfig/tav.xml")), expected + "</tavdata>");
    const std::string devicesAfter = readFile(dataFile("FaxConfig/FaxActivatedDeviceInfo.xml"));
    EXPECT_EQ(devicesAfter.rfind("<activationlist>\r\n", 0), 0u);
    EXPECT_EQ(devicesAfter.find(refusing.ip() + "<"), std::string::npos);
    EXPECT_EQ(devicesAfter.find("USB009"), std::string::npos);
    EXPECT_NE(devicesAfter.find("vid=\"1a2b\" pid=\"3c4d\">USB001<"), std::string::npos);
    EXPECT_EQ(readFile(dataFile("FaxConfig/pcfaxactivationcred.xml")), credentialText);

    // An empty map reads and writes nothing.
    writeFile(dataFile("FaxConfig/tav.xml"), "<tavdata/>");
    fs::remove(dataFile("FaxConfig/FaxActivatedDeviceInfo.xml"));
    ScanToPCMonitor().StartFaxToPCRegistration();
    EXPECT_EQ(readFile(dataFile("FaxConfig/tav.xml")), "<tavdata/>");
    EXPECT_FALSE(fs::exists(dataFile("FaxConfig/FaxActivatedDeviceInfo.xml")));
}
