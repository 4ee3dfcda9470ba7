#include "AlertServerFixture.h"
#include "AlertTimerFile.h"
#include "Alert_CustomMon.h"
#include "TavInfoFile.h"

#include "common/TavRecordReader.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace {

// A USB device of the list.
AlertDeviceEntry usbDevice(const std::wstring& port, const std::wstring& model)
{
    AlertDeviceEntry d;
    d.isusb = true;
    d.portname = port;
    d.modelname = model;
    return d;
}

// A network device of the list, shown by its host name when `display`.
AlertDeviceEntry netDevice(const std::wstring& ip, const std::wstring& host = L"", bool display = false)
{
    AlertDeviceEntry d;
    d.ipaddress = ip;
    d.hostname = host;
    d.displayhostname = display;
    d.modelname = L"QL 9";
    return d;
}

// Settings with the given device-alert and e-mail flags.
_QVR_ALERT_SETTING wish(LONG warning, LONG error, LONG email = 0, LONG warningEmail = 0, LONG errorEmail = 0)
{
    _QVR_ALERT_SETTING s;
    s.onPrinting_ = 1;
    s.onWarning_ = warning;
    s.onError_ = error;
    s.emailEnabled_ = email;
    s.warningEmail_ = warningEmail;
    s.errorEmail_ = errorEmail;
    return s;
}

// One pass over the current user's files.
bool sync(const _QVR_ALERT_SETTING& settings, const std::vector<AlertDeviceEntry>& devices)
{
    TavInfoFile info;
    return info.Sync(settings, devices);
}

// The whole of a file; empty when there is none.
std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The status-task numbers and mask tavinfo.xml now records.
struct Recorded {
    TavInfoFile::StatusMap map;
    std::uint8_t mask = 0;
};
Recorded recorded()
{
    Recorded r;
    EXPECT_TRUE(TavInfoFile::Parse(bytesOf(TavInfoFile().path()), r.map, r.mask));
    return r;
}

// The task number recorded for a key, as a number.
ULONG numberFor(const Recorded& r, const std::wstring& key)
{
    auto it = r.map.find(key);
    return it == r.map.end() ? 0 : static_cast<ULONG>(std::stoul(it->second));
}

// The server's tasks of a monitor type: number -> monitor record.
std::map<ULONG, std::vector<BYTE>> tasksOfType(TavServerStandIn& server, std::uint32_t type)
{
    std::map<ULONG, std::vector<BYTE>> found;
    for (const auto& [id, task] : server.tasks())
        if (TavRecords::MonitorType(task.monitor.data(), static_cast<ULONG>(task.monitor.size())) == type)
            found[id] = task.monitor;
    return found;
}

// The mask byte of a status record.
int maskOf(const std::vector<BYTE>& record)
{
    return record.size() == TavRecords::kUSBPrintSize ? record[TavRecords::kUSBMaskOffset]
                                                      : record[TavRecords::kSNMPMaskOffset];
}

// The task element of a timer node in the current user's alerttimerinfo.xml.
AlertTimerFile::Entry timerEntry(const char* node, const char* element)
{
    return AlertTimerFile(AlertTimerFile::DefaultFile()).Load(node, element);
}

} // namespace

TEST(TavSync, MaskChangesOnlyModifyTheTasksAndARepeatChangesNothing)
{
    AlertServerFixture s;
    TavServerStandIn& server = s.server.server();
    const std::vector<AlertDeviceEntry> devices = {
        usbDevice(L"USB001", L"  QL 1 mono  "),
        netDevice(L"10.1.2.3"),
        netDevice(L"10.1.2.4", L"printer.lan", true),
        netDevice(L"10.1.2.5", L"", true),
        netDevice(L"10.1.2.3"), // the same key twice: one task
    };
    ASSERT_TRUE(sync(wish(0, 1), devices));
    Recorded first = recorded();
    EXPECT_EQ(first.mask, 5);
    ASSERT_EQ(first.map.size(), 4u);
    for (const wchar_t* key : {L"USB001", L"10.1.2.3", L"printer.lan", L"10.1.2.5"})
        EXPECT_NE(numberFor(first, key), 0u) << plat::toUtf8(key);

    // What each status task watches, as it was created.
    const auto usb = tasksOfType(server, TAV_MONITOR_TYPE_USB_PRINT);
    const auto snmp = tasksOfType(server, TAV_MONITOR_TYPE_SNMPAGENT);
    ASSERT_EQ(usb.size(), 1u);
    ASSERT_EQ(snmp.size(), 3u);
    const std::vector<BYTE>& usbRecord = usb.begin()->second;
    auto usbFields = TavRecords::ReadUSBPrintMonitor(usbRecord.data(), static_cast<ULONG>(usbRecord.size()));
    ASSERT_TRUE(usbFields);
    EXPECT_EQ(usbFields->modelName, L"QL 1 mono");
    EXPECT_EQ(usbFields->portName, L"USB001");
    EXPECT_EQ(maskOf(usbRecord), 5);
    const std::vector<BYTE>& host = snmp.at(numberFor(first, L"printer.lan"));
    EXPECT_STREQ(reinterpret_cast<const char*>(host.data() + 16), "printer.lan");
    EXPECT_STREQ(reinterpret_cast<const char*>(host.data() + 60), "public");
    EXPECT_EQ(maskOf(host), 5);
    EXPECT_EQ(server.tasks().at(usb.begin()->first).flags, 0x80u);
    EXPECT_EQ(server.tasks().at(usb.begin()->first).action.size(), TavRecords::kInvokeActionSize);

    // Errors and warnings: the same tasks with the new mask; only the merge task is replaced.
    const std::size_t before = server.tasks().size();
    const ULONG merge = timerEntry("DeviceAlert", AlertTimerFile::kMergeTask).taskId.value_or(0);
    ASSERT_TRUE(sync(wish(1, 1), devices));
    Recorded second = recorded();
    EXPECT_EQ(second.map, first.map);
    EXPECT_EQ(second.mask, 7);
    EXPECT_EQ(server.tasks().size(), before);
    EXPECT_EQ(server.deleted(), std::vector<ULONG>{merge});
    for (const auto& [id, record] : tasksOfType(server, TAV_MONITOR_TYPE_USB_PRINT))
        EXPECT_EQ(maskOf(record), 7) << id;
    for (const auto& [id, record] : tasksOfType(server, TAV_MONITOR_TYPE_SNMPAGENT))
        EXPECT_EQ(maskOf(record), 7) << id;

    // The same again: no status task changes and the file reads the same.
    const auto usbBefore = tasksOfType(server, TAV_MONITOR_TYPE_USB_PRINT);
    const auto snmpBefore = tasksOfType(server, TAV_MONITOR_TYPE_SNMPAGENT);
    const std::string file = bytesOf(TavInfoFile().path());
    ASSERT_TRUE(sync(wish(1, 1), devices));
    EXPECT_EQ(tasksOfType(server, TAV_MONITOR_TYPE_USB_PRINT), usbBefore);
    EXPECT_EQ(tasksOfType(server, TAV_MONITOR_TYPE_SNMPAGENT), snmpBefore);
    EXPECT_EQ(bytesOf(TavInfoFile().path()), file);
    EXPECT_TRUE(AlertProgram::calls().empty());
}

TEST(TavSync, ALeftDeviceIsToldAndDeletedAndAllOffQuitsTheAlertProgram)
{
    AlertServerFixture s;
    TavServerStandIn& server = s.server.server();
    const AlertDeviceEntry a = netDevice(L"10.0.0.1"), b = usbDevice(L"USB002", L"QL"),
                           c = netDevice(L"10.0.0.3");
    ASSERT_TRUE(sync(wish(1, 1), {a, b, c}));
    const Recorded all = recorded();
    const ULONG na = numberFor(all, L"10.0.0.1"), nb = numberFor(all, L"USB002"),
                nc = numberFor(all, L"10.0.0.3");

    // c leaves the list while alerts stay on: told 0xFF0005 with its task, then deleted.
    const std::vector<BYTE> aRecord = server.tasks().at(na).monitor;
    ASSERT_TRUE(sync(wish(1, 1), {a, b}));
    EXPECT_EQ(AlertProgram::calls(), std::vector<std::string>{std::to_string(nc) + ":16711685 task"});
    EXPECT_FALSE(server.tasks().count(nc));
    EXPECT_EQ(server.tasks().at(na).monitor, aRecord);
    EXPECT_EQ(recorded().map.size(), 2u);

    // b's deletion fails; all off while a left: b's task deleted without a word (and kept for
    // the next pass), the quit, then a told and deleted.
    s.refuseDeletion({nb});
    AlertProgram::calls().clear();
    const std::size_t deletedBefore = server.deleted().size();
    ASSERT_TRUE(sync(wish(0, 0), {b}));
    const std::vector<ULONG> every = server.deleted();
    const std::vector<ULONG> deleted(every.begin() + static_cast<long>(deletedBefore), every.end());
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted.back(), na) << "the one that left, last";
    EXPECT_TRUE(server.tasks().count(nb));
    EXPECT_EQ(AlertProgram::calls(),
              (std::vector<std::string>{"0:16711686", std::to_string(na) + ":16711685 task"}));
    const Recorded left = recorded();
    EXPECT_EQ(left.mask, 1);
    EXPECT_EQ(left.map, (TavInfoFile::StatusMap{{L"USB002", std::to_wstring(nb)}}));
    // The device timer is gone with its record.
    EXPECT_TRUE(tasksOfType(server, TAV_MONITOR_TYPE_CUSTOM_DEVICEALERT).empty());
    EXPECT_TRUE(tasksOfType(server, TAV_MONITOR_TYPE_MERGE).empty());
    EXPECT_EQ(timerEntry("DeviceAlert", AlertTimerFile::kCustomTask).taskId, 0u);
    EXPECT_EQ(timerEntry("DeviceAlert", AlertTimerFile::kMergeTask).taskId, 0u);
}

TEST(TavSync, TasksTheFileLostOrTheServerForgotAreFoundOrMadeAgain)
{
    // No server: nothing is written.
    EXPECT_FALSE(sync(wish(1, 1), {usbDevice(L"USB001", L"QL")}));
    EXPECT_FALSE(fs::exists(TavInfoFile().path()));

    AlertServerFixture s;
    TavServerStandIn& server = s.server.server();
    const std::vector<AlertDeviceEntry> devices = {usbDevice(L"USB001", L"QL"),
                                                   netDevice(L"10.0.0.9", L"a&b \"c\"", true)};
    ASSERT_TRUE(sync(wish(0, 1), devices));
    const Recorded first = recorded();
    ASSERT_EQ(first.map.size(), 2u) << "a key with \"&\" is written escaped";
    const std::size_t tasks = server.tasks().size();

    // The file lost: the listed devices' tasks are taken back from the server, none made twice.
    fs::remove(TavInfoFile().path());
    ASSERT_TRUE(sync(wish(1, 1), devices));
    EXPECT_EQ(recorded().map, first.map);
    EXPECT_EQ(tasksOfType(server, TAV_MONITOR_TYPE_SNMPAGENT).size(), 1u);
    EXPECT_EQ(maskOf(server.tasks().at(numberFor(first, L"USB001")).monitor), 7) << "adopted at the new mask";
    EXPECT_EQ(server.tasks().size(), tasks);

    // A number the server no longer knows: the device gets a new task, so it stays watched.
    ASSERT_EQ(server.DeleteTask(numberFor(first, L"USB001")), S_OK);
    ASSERT_TRUE(sync(wish(1, 1), devices));
    const ULONG renewed = numberFor(recorded(), L"USB001");
    EXPECT_NE(renewed, 0u);
    EXPECT_NE(renewed, numberFor(first, L"USB001"));
    EXPECT_TRUE(server.tasks().count(renewed));

    // A damaged file is kept aside and the pass starts from the server's tasks.
    std::ofstream(TavInfoFile().path()) << "<tavtaskinfo><status";
    ASSERT_TRUE(sync(wish(1, 1), devices));
    EXPECT_TRUE(fs::exists(TavInfoFile().path().string() + ".damaged"));
    EXPECT_EQ(recorded().map.size(), 2u);
    EXPECT_EQ(tasksOfType(server, TAV_MONITOR_TYPE_USB_PRINT).size(), 1u);
}

// The print-job tasks tavinfo.xml records: printer -> number.
TavInfoFile::SpoolerMap recordedPrinters()
{
    TavInfoFile::StatusMap map;
    std::uint8_t mask = 0;
    TavInfoFile::SpoolerMap printers;
    EXPECT_TRUE(TavInfoFile::Parse(bytesOf(TavInfoFile().path()), map, mask, &printers));
    return printers;
}

TEST(TavSync, EachListedQueueGetsOnePrintJobTaskWhileAlertsOnPrintingAreOn)
{
    AlertServerFixture s;
    TavServerStandIn& server = s.server.server();
    AlertDeviceEntry net = netDevice(L"10.0.0.9");
    net.printername = L"t100";
    net.drivername = L"QVR T100";
    AlertDeviceEntry usb = usbDevice(L"USB001", L"QL");
    usb.printername = L"QL <usb>";
    AlertDeviceEntry again = netDevice(L"10.0.0.10");
    again.printername = L"t100"; // the same queue twice: one task
    std::vector<AlertDeviceEntry> devices = {net, usb, again, netDevice(L"10.0.0.11")};

    // Printing alerts alone: no status task, but the queues' job tasks.
    _QVR_ALERT_SETTING printing = wish(0, 0);
    ASSERT_TRUE(sync(printing, devices));
    std::map<ULONG, std::vector<BYTE>> jobs = tasksOfType(server, TAV_MONITOR_TYPE_SPOOLER);
    ASSERT_EQ(jobs.size(), 2u);
    const TavInfoFile::SpoolerMap first = recordedPrinters();
    ASSERT_EQ(first.size(), 2u) << "a queue name with markup is written escaped";
    for (const auto& [printer, number] : first) {
        SCOPED_TRACE(plat::toUtf8(printer));
        const TavTask task = server.tasks().at(static_cast<ULONG>(std::stoul(number)));
        const auto record = TavRecords::ReadSpoolerMonitor(task.monitor.data(), static_cast<ULONG>(task.monitor.size()));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->printerName, printer);
        EXPECT_EQ(record->portName, L"");
        EXPECT_EQ(task.monitor[12], 0x00) << "the job-added change 0x100";
        EXPECT_EQ(task.monitor[13], 0x01);
        EXPECT_TRUE(TavRecordReader(task.action.data(), task.action.size()).Guid(28) == CLSID_QVRAlert);
    }
    EXPECT_TRUE(tasksOfType(server, TAV_MONITOR_TYPE_SNMPAGENT).empty());

    // Run again, the file lost, or a task forgotten: still one task a queue.
    ASSERT_TRUE(sync(printing, devices));
    EXPECT_EQ(recordedPrinters(), first);
    fs::remove(TavInfoFile().path());
    ASSERT_TRUE(sync(printing, devices));
    EXPECT_EQ(recordedPrinters(), first) << "taken back from the server";
    ASSERT_EQ(server.DeleteTask(static_cast<ULONG>(std::stoul(first.at(L"t100")))), S_OK);
    ASSERT_TRUE(sync(printing, devices));
    EXPECT_EQ(tasksOfType(server, TAV_MONITOR_TYPE_SPOOLER).size(), 2u);
    EXPECT_NE(recordedPrinters().at(L"t100"), first.at(L"t100"));

    // A device that left the list loses its queue's task; printing alerts off lose them all.
    devices.erase(devices.begin() + 1);
    ASSERT_TRUE(sync(printing, devices));
    EXPECT_EQ(recordedPrinters().count(L"QL <usb>"), 0u);
    EXPECT_EQ(tasksOfType(server, TAV_MONITOR_TYPE_SPOOLER).size(), 1u);
    printing.onPrinting_ = 0;
    ASSERT_TRUE(sync(printing, devices));
    EXPECT_TRUE(recordedPrinters().empty());
    EXPECT_TRUE(tasksOfType(server, TAV_MONITOR_TYPE_SPOOLER).empty());
}

TEST(TavTimers, IntervalsAreRaisedToTheirFloorsAndAStartKeepsTheTimerTask)
{
    AlertServerFixture s;
    TavServerStandIn& server = s.server.server();
    // No file, device alerts wanted and mail off: only the DeviceAlert node, at 60000 both.
    ASSERT_TRUE(sync(wish(0, 1), {}));
    const AlertTimerFile::Entry custom = timerEntry("DeviceAlert", AlertTimerFile::kCustomTask);
    const AlertTimerFile::Entry merge = timerEntry("DeviceAlert", AlertTimerFile::kMergeTask);
    ASSERT_TRUE(custom.taskId && merge.taskId);
    EXPECT_NE(*custom.taskId, 0u);
    EXPECT_NE(*merge.taskId, 0u);
    EXPECT_EQ(custom.intervalMs, 60000u);
    EXPECT_EQ(merge.intervalMs, 60000u);
    EXPECT_FALSE(timerEntry("EmailAlert", AlertTimerFile::kCustomTask).taskId);
    const std::string file = bytesOf(AlertTimerFile::DefaultFile());
    EXPECT_EQ(file.find("EmailAlert"), std::string::npos);
    const std::vector<BYTE> record = server.tasks().at(*custom.taskId).monitor;
    EXPECT_EQ(record.size(), TavRecords::kCustomSize);
    EXPECT_EQ(server.tasks().at(*custom.taskId).flags, 2u);
    EXPECT_EQ(server.tasks().at(*merge.taskId).flags, 0u);
    EXPECT_EQ(server.tasks().at(*merge.taskId).action.size(), TavRecords::kMergeActionSize);

    // Stored intervals: a merge 300000 stays for DeviceAlert and becomes 1800000 for EmailAlert;
    // a custom 30000 becomes 60000 when its task is made, and stays while a task is recorded.
    AlertTimerFile timers(AlertTimerFile::DefaultFile());
    ASSERT_TRUE(timers.Save("DeviceAlert", AlertTimerFile::kMergeTask, *merge.taskId, 300000));
    ASSERT_TRUE(timers.Save("DeviceAlert", AlertTimerFile::kCustomTask, *custom.taskId, 30000));
    ASSERT_TRUE(timers.Save("EmailAlert", AlertTimerFile::kMergeTask, 0, 300000));
    ASSERT_TRUE(timers.Save("EmailAlert", AlertTimerFile::kCustomTask, 0, 30000));
    ASSERT_TRUE(sync(wish(0, 1, 1, 0, 1), {}));
    EXPECT_EQ(timerEntry("DeviceAlert", AlertTimerFile::kMergeTask).intervalMs, 300000u);
    EXPECT_EQ(timerEntry("DeviceAlert", AlertTimerFile::kCustomTask).intervalMs, 30000u);
    EXPECT_EQ(timerEntry("EmailAlert", AlertTimerFile::kMergeTask).intervalMs, 1800000u);
    EXPECT_EQ(timerEntry("EmailAlert", AlertTimerFile::kCustomTask).intervalMs, 60000u);
    const ULONG emailTask = timerEntry("EmailAlert", AlertTimerFile::kCustomTask).taskId.value_or(0);
    ASSERT_NE(emailTask, 0u);
    EXPECT_EQ(TavRecords::MonitorType(server.tasks().at(emailTask).monitor.data(), TavRecords::kCustomSize),
              TAV_MONITOR_TYPE_CUSTOM_EMAILALERT);

    // Two starts in a row: the same timer task, a new merge task.
    const AlertTimerFile::Entry before = timerEntry("DeviceAlert", AlertTimerFile::kMergeTask);
    for (int i = 0; i < 2; ++i) {
        Alert_CustomMon timer;
        timer.openTimers("DeviceAlert", true);
        timer.closeTimers(false);
    }
    EXPECT_EQ(timerEntry("DeviceAlert", AlertTimerFile::kCustomTask).taskId, custom.taskId);
    const AlertTimerFile::Entry after = timerEntry("DeviceAlert", AlertTimerFile::kMergeTask);
    EXPECT_NE(after.taskId, before.taskId);
    EXPECT_FALSE(server.tasks().count(*before.taskId));
    EXPECT_EQ(tasksOfType(server, TAV_MONITOR_TYPE_MERGE).size(), 2u) << "one per node";

    // Alerts wanted, mail off: the EmailAlert node is left as it is.
    ASSERT_TRUE(sync(wish(0, 1), {}));
    EXPECT_EQ(timerEntry("EmailAlert", AlertTimerFile::kCustomTask).taskId, emailTask);
}

TEST(TavTimers, AFileOfAnotherShapeIsKeptAsideAndTheTimerRecorded)
{
    AlertServerFixture s;
    const fs::path file = AlertTimerFile::DefaultFile();
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<other><DeviceAlert/></other>";
    ASSERT_TRUE(sync(wish(1, 0), {}));
    EXPECT_TRUE(fs::exists(file.string() + ".damaged"));
    const ULONG recordedTask = timerEntry("DeviceAlert", AlertTimerFile::kCustomTask).taskId.value_or(0);
    EXPECT_NE(recordedTask, 0u);
    // So the next pass makes no second timer task.
    ASSERT_TRUE(sync(wish(1, 0), {}));
    EXPECT_EQ(tasksOfType(s.server.server(), TAV_MONITOR_TYPE_CUSTOM_DEVICEALERT).size(), 1u);

    // A stop whose deletion fails keeps the number for the next stop; one the server does not
    // know is forgotten.
    s.refuseDeletion({recordedTask});
    ASSERT_TRUE(sync(wish(0, 0), {}));
    EXPECT_EQ(timerEntry("DeviceAlert", AlertTimerFile::kCustomTask).taskId, recordedTask);
    EXPECT_EQ(timerEntry("DeviceAlert", AlertTimerFile::kMergeTask).taskId, 0u);
    ASSERT_TRUE(AlertTimerFile(file).Save("DeviceAlert", AlertTimerFile::kCustomTask, 4000000, 60000));
    ASSERT_TRUE(sync(wish(0, 0), {}));
    EXPECT_EQ(timerEntry("DeviceAlert", AlertTimerFile::kCustomTask).taskId, 0u);
}

TEST(TavTimers, TwoMergeIntervalsOfTheServersClockGiveTwoDeviceAlertEvents)
{
    qvrtest::ScopedFakeClock clock;
    AlertServerFixture s;
    TavServerStandIn& server = s.server.server();
    ASSERT_TRUE(sync(wish(1, 1), {netDevice(L"10.0.0.1")}));
    const ULONG timerTask = timerEntry("DeviceAlert", AlertTimerFile::kCustomTask).taskId.value_or(0);
    ASSERT_NE(timerTask, 0u);
    for (int i = 0; i < 2; ++i) {
        server.table().RunDue(clock->nowMs() + 59999);
        clock->advance(60000);
        server.table().RunDue(clock->nowMs());
    }
    std::vector<TavTaskEvent> events;
    for (const TavTaskEvent& e : server.events())
        if (e.taskId == timerTask)
            events.push_back(e);
    ASSERT_EQ(events.size(), 2u);
    for (const TavTaskEvent& e : events)
        EXPECT_EQ(e.actionClass, CLSID_QVRAlert);
}
