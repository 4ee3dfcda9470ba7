#include "TavBusFixture.h"

#include "common/EnrollScrPrtDevices.h"
#include "common/TavRecordWriter.h"
#include "common/TavTaskManager.h"
#include "common/TavTaskServer.h"
#include "common/TavTrayBalloon.h"
#include "devsim/snmp_agent.h"
#include "platbus/bus.h"
#include "qvrtest/child.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "tavrecords/TavRecords.h"
#include "tavbus/TavBusNames.h"
#include "tavbus/TavProxies.h"

#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <grp.h>
#include <thread>
#include <unistd.h>

using tavtest::TavBusFixture;
using tavtest::WaitForLines;

namespace {

constexpr HRESULT kUnknown = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// A screen-print task for a USB device, made as the device list makes it.
std::int32_t screenPrintTask()
{
    EnrollScrPrtDevices e;
    e.SetScreenPrint(1);
    std::int32_t id = -1;
    return e.CreateTask(L"USB001", L"QL-1", &id) ? id : -1;
}

// The monitor record of a task.
std::vector<BYTE> monitorOf(ITavTaskInfo* info, HRESULT& hr)
{
    std::vector<BYTE> record(4096);
    ULONG size = 0;
    hr = info->GetMonitor(static_cast<ULONG>(record.size()), record.data(), &size);
    record.resize(SUCCEEDED(hr) ? size : 0);
    return record;
}

// The text Introspect answers at a path of a name on a bus; empty on an error.
std::string introspect(plat::bus::Bus bus, const QString& name, const QString& path)
{
    QDBusMessage m = QDBusMessage::createMethodCall(name, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                    QStringLiteral("Introspect"));
    HRESULT hr = S_OK;
    const QDBusMessage reply = plat::bus::call(plat::bus::connection(bus), m, hr);
    return SUCCEEDED(hr) ? reply.arguments().value(0).toString().toStdString() : std::string();
}

// A face of its own in a child: notes each task event it is sent.
class EventCounter : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override
    {
        if (m.member() == QLatin1String("TaskEvent"))
            ++events;
        return true;
    }
    int events = 0;
};

} // namespace

TEST(TavBus, TaskEditedSavedAndBackAfterARestart)
{
    TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    ComPtr<ITavTaskInfo> info;
    EXPECT_EQ(server->GetTaskInfo(7, info.put()), kUnknown);
    EXPECT_FALSE(info);

    const std::int32_t id = screenPrintTask();
    ASSERT_GE(id, 1);
    ASSERT_EQ(server->GetTaskInfo(static_cast<ULONG>(id), info.put()), S_OK);
    // Bus tools see the interfaces of the manager and of a task.
    EXPECT_NE(introspect(plat::bus::Bus::System, tavbus::ServerName(), QStringLiteral("/TavServer"))
                  .find("<interface name=\"org.qvr.ITavTaskManager\">"),
              std::string::npos);
    EXPECT_NE(introspect(plat::bus::Bus::System, tavbus::ServerName(), tavbus::TaskPath(static_cast<ULONG>(id)))
                  .find("<method name=\"GetMonitor\">"),
              std::string::npos);
    std::vector<BYTE> small(100);
    ULONG size = 0;
    EXPECT_EQ(info->GetMonitor(100, small.data(), &size), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 1844u);
    HRESULT hr = S_OK;
    std::vector<BYTE> record = monitorOf(info.get(), hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(record.size(), 1844u);
    EXPECT_EQ(record[1595], 3);

    EXPECT_EQ(info->Stop(), S_OK);
    std::vector<BYTE> edited = record;
    edited[12] = 0x88;
    EXPECT_EQ(info->SetMonitor(static_cast<ULONG>(edited.size()), edited.data()), S_OK);
    EXPECT_EQ(info->SetMonitor(5, edited.data()), E_INVALIDARG);
    EXPECT_EQ(info->Start(), S_OK);
    EXPECT_EQ(info->Save(), S_OK);

    // The proxies reach the server by its name: the next call starts it again.
    ASSERT_TRUE(f.StopServer());
    EXPECT_EQ(monitorOf(info.get(), hr), edited);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(server->DeleteTask(static_cast<ULONG>(id)), S_OK);
    EXPECT_EQ(info->Start(), kUnknown);
    EXPECT_EQ(server->DeleteTask(static_cast<ULONG>(id)), kUnknown);
    EXPECT_EQ(screenPrintTask(), id + 1) << "numbers are not reused";
}

// The other user's side: asks for the task, deletes it, reads the machine's spooler task and may
// not change it, and counts the events its face is sent.
TEST(TavBusChild, DISABLED_OtherUser)
{
    ASSERT_EQ(qvrtest::childRole(), "nobody");
    const ULONG id = static_cast<ULONG>(std::stoul(std::getenv("QVR_TAV_TASK")));
    const ULONG machine = static_cast<ULONG>(std::stoul(std::getenv("QVR_TAV_MACHINE")));
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setgid(65534), 0);
    ASSERT_EQ(::setuid(65534), 0);
    qvrtest::busApp();
    RegisterTavProxies();
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    ComPtr<ITavTaskInfo> info;
    EXPECT_EQ(server->GetTaskInfo(id, info.put()), E_ACCESSDENIED);
    EXPECT_FALSE(info);
    EXPECT_EQ(server->DeleteTask(id), E_ACCESSDENIED);
    ASSERT_EQ(server->GetTaskInfo(machine, info.put()), S_OK);
    HRESULT read = E_FAIL;
    const std::vector<BYTE> record = monitorOf(info.get(), read);
    EXPECT_EQ(read, S_OK);
    EXPECT_EQ(record.size(), 1552u);
    BYTE data[8] = {};
    ULONG size = 0;
    EXPECT_EQ(info->GetData(8, data, &size), S_OK);
    EXPECT_EQ(info->SetMonitor(static_cast<ULONG>(record.size()), record.data()), E_ACCESSDENIED);
    EXPECT_EQ(info->Stop(), E_ACCESSDENIED);
    EXPECT_EQ(server->DeleteTask(machine), E_ACCESSDENIED);

    QDBusConnection system = plat::bus::connection(plat::bus::Bus::System);
    EventCounter counter;
    ASSERT_TRUE(system.registerVirtualObject(QString::fromLatin1(tavbus::kFacePath), &counter));
    QDBusMessage reg = QDBusMessage::createMethodCall(
        tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
        QString::fromLatin1(tavbus::kFaceRegistryInterface), QStringLiteral("RegisterFace"));
    HRESULT hr = S_OK;
    plat::bus::call(system, reg, hr);
    ASSERT_EQ(hr, S_OK);
    // A test control call is refused to another user by the bus or the server.
    QDBusMessage fire =
        QDBusMessage::createMethodCall(tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
                                       QString::fromLatin1(tavbus::kTestInterface), QStringLiteral("Fire"));
    fire.setArguments({id, 1u});
    plat::bus::call(system, fire, hr);
    EXPECT_EQ(hr, E_ACCESSDENIED);
    qvrtest::childSay("registered");
    const std::filesystem::path done = std::getenv("QVR_TAV_DONE");
    for (int i = 0; i < 500 && !std::filesystem::exists(done); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    qvrtest::childSay("events=" + std::to_string(counter.events));
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(TavBus, AnotherUserIsRefusedSeesNoTaskAndGetsNoEventButReadsAndHearsTheMachinesSpoolerTask)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root, to drop a child to nobody";
    TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "screenprint.log";
    ASSERT_TRUE(f.AddReceiver(CLSID_ScreenPrintNotify, log));
    ASSERT_TRUE(f.StartFace());
    const std::int32_t id = screenPrintTask();
    ASSERT_GE(id, 1);
    // Root's spooler task, of every printer.
    std::vector<BYTE> spooler(1552);
    TavRecordWriter w(spooler.data(), spooler.size());
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    w.U32(12, 0x20000007);
    const ULONG machine = f.AddTask(spooler, CLSID_LiveUpdateNotify);
    ASSERT_NE(machine, 0u);

    const std::filesystem::path done = f.bus().folder() / "done";
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf("TavBusChild.DISABLED_OtherUser", {{"QVR_CHILD_ROLE", "nobody"},
                                                                   {"QVR_TAV_TASK", std::to_string(id)},
                                                                   {"QVR_TAV_MACHINE", std::to_string(machine)},
                                                                   {"QVR_TAV_DONE", done.string()}}));
    ASSERT_TRUE(child.waitForOutput("registered", 20000)) << child.finish(1000).describe();
    EXPECT_EQ(f.Control("Fire", {static_cast<uint>(id), 5u}), S_OK);
    EXPECT_EQ(f.Control("Fire", {static_cast<uint>(machine), 1u}), S_OK);
    // The owner's receiver has it: the event went out to the faces before.
    const std::vector<std::string> lines = WaitForLines(log, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "OnEventNotify task=" + std::to_string(id) +
                            " value=5 record=1844 bytes type 0x20001 data=0000000000000000");
    std::ofstream(done) << "done";
    std::filesystem::permissions(done, std::filesystem::perms::all);
    qvrtest::ChildResult r = child.finish(20000);
    EXPECT_TRUE(r.ok()) << r.describe();
    EXPECT_NE(r.out.find("events=1"), std::string::npos) << "the machine's task only: " << r.out;

    // The task is still there for its owner.
    ComPtr<ITavTaskManager> server;
    ASSERT_EQ(CreateTavTaskManager(server), S_OK);
    ComPtr<ITavTaskInfo> info;
    EXPECT_EQ(server->GetTaskInfo(static_cast<ULONG>(id), info.put()), S_OK);
}

TEST(TavBus, CallbackClassesTakeCallsFromTheFaceOnly)
{
    TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "live.log";
    ASSERT_TRUE(f.StartFace());
    EnrollScrPrtDevices e;
    EXPECT_FALSE(e.NotifyLiveUpdate()) << "no live-update server";
    ASSERT_TRUE(f.AddReceiver(CLSID_LiveUpdateNotify, log));
    EXPECT_TRUE(e.NotifyLiveUpdate());
    EXPECT_EQ(WaitForLines(log, 1), std::vector<std::string>{"OnEventNotify task=23 value=0 record=none"});

    // Straight to the class, not through the face: refused, nothing logged.
    QDBusMessage m = QDBusMessage::createMethodCall(
        plat::bus::serviceName(CLSID_LiveUpdateNotify), plat::bus::classPath(CLSID_LiveUpdateNotify),
        QString::fromLatin1(tavbus::kNotifyInterface), QStringLiteral("OnEventNotify"));
    m.setArguments({23u, 1u, QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))});
    HRESULT hr = S_OK;
    plat::bus::call(plat::bus::connection(plat::bus::Bus::Session), m, hr);
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_NE(introspect(plat::bus::Bus::Session, plat::bus::serviceName(CLSID_LiveUpdateNotify),
                         plat::bus::classPath(CLSID_LiveUpdateNotify))
                  .find("<method name=\"OnStatusNotify\">"),
              std::string::npos);
    EXPECT_TRUE(e.NotifyLiveUpdate());
    const std::vector<std::string> lines = WaitForLines(log, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "OnEventNotify task=23 value=0 record=none");
}

// A run that answers that it ends holds the event for as long as it takes to end (its job may run
// on for longer than the half minute the next run has to start); the next run takes it.
TEST(TavBus, AnEventWaitsForARunThatEndsAndGoesToTheNextOne)
{
    TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "live.log";
    const std::filesystem::path marker = qvrtest::currentHome().tmp() / "ending.marker";
    ASSERT_TRUE(f.StartFace());
    ASSERT_TRUE(f.AddReceiver(CLSID_LiveUpdateNotify, log, {"--ending-once", marker.string(), "32000"}));
    std::thread notify([] { EnrollScrPrtDevices().NotifyLiveUpdate(); });
    std::vector<std::string> lines;
    for (int i = 0; i < 600; ++i) {
        lines.clear();
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (!lines.empty() && lines.back() == "OnEventNotify task=23 value=0 record=none")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    notify.join();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Ending OnEventNotify task=23 value=0 record=none");
    EXPECT_EQ(lines.back(), "OnEventNotify task=23 value=0 record=none") << "the next run took the event";
}

TEST(TavBus, EventDataProductTasksAndBalloonsThroughTheProxies)
{
    TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "screenprint.log";
    ASSERT_TRUE(f.AddReceiver(CLSID_ScreenPrintNotify, log));
    ASSERT_TRUE(f.StartFace());
    const std::int32_t id = screenPrintTask();
    ASSERT_GE(id, 1);
    const std::int32_t second = screenPrintTask();

    // The event's data bytes reach the class through its task object.
    EXPECT_EQ(f.Control("FireData", {static_cast<uint>(id), 2u, QByteArray("\x04\0\0\0\x50\x40\x30\x20", 8)}),
              S_OK);
    EXPECT_EQ(WaitForLines(log, 1), std::vector<std::string>{"OnEventNotify task=" + std::to_string(id) +
                                                             " value=2 record=1844 bytes type 0x20001 "
                                                             "data=0400000050403020"});
    // A status reaches it as a status, through the face; an unknown task's is refused.
    EXPECT_EQ(f.Control("FireStatus", {static_cast<uint>(id), 65536u}), S_OK);
    const std::vector<std::string> lines = WaitForLines(log, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "OnStatusNotify task=" + std::to_string(id) +
                            " value=65536 record=1844 bytes type 0x20001 data=0400000050403020");
    EXPECT_EQ(f.Control("FireStatus", {999u, 1u}), kUnknown);
    ComPtr<ITavTaskManager> manager;
    ASSERT_EQ(CreateTavTaskManager(manager), S_OK);
    ComPtr<ITavTaskInfo> info;
    ASSERT_EQ(manager->GetTaskInfo(static_cast<ULONG>(id), info.put()), S_OK);
    BYTE data[8] = {};
    ULONG size = 0;
    EXPECT_EQ(info->GetData(4, data, &size), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 8u);

    // The product's tasks through the server's own interface: too small a buffer gives the count.
    ComPtr<ITavTaskServer> server;
    ASSERT_EQ(CreateTavServerObject(ITavTaskServer::iid, server.putVoid()), S_OK);
    ComPtr<ITavTaskManager> viaServer;
    ASSERT_EQ(server->GetTaskManager(0, ITavTaskManager::iid, viaServer.putVoid()), S_OK);
    ULONG ids[2] = {}, count = 0;
    HRESULT hr = viaServer->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, 1, ids, &count);
    EXPECT_EQ(hr & 0xFFFF, 122);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(viaServer->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, 2, ids, &count), S_OK);
    EXPECT_EQ(std::vector<ULONG>(ids, ids + count),
              (std::vector<ULONG>{static_cast<ULONG>(id), static_cast<ULONG>(second)}));

    // The balloons are recorded with what they were given.
    ComPtr<ITavTrayBalloon> balloon;
    ASSERT_EQ(CreateTavServerObject(ITavTrayBalloon::iid, balloon.putVoid()), S_OK);
    EXPECT_EQ(balloon->PrepareBalloon(7), S_OK);
    EXPECT_EQ(balloon->ShowBalloon(7, 1000, 0, 0, &CLSID_ScreenPrintNotify, &CLSID_LiveUpdateNotify,
                                   L"Paper jam \u00e9", L"Printer"),
              S_OK);
    EXPECT_EQ(balloon->HideBalloon(7), S_OK);
    EXPECT_EQ(f.Balloons(),
              (std::vector<std::string>{"prepare icon=7",
                                        "show icon=7 timeout=1000 kind=0 reserved=0 "
                                        "click={C2998D82-0650-445E-8DD5-24885C9BBDD3} "
                                        "close={A7E1AFE4-2509-44DF-A6D7-9A4518FD8680} title=Printer "
                                        "text=Paper jam \xc3\xa9",
                                        "hide icon=7"}));
}

// A device's SNMP responder answering its status object, or staying silent.
std::unique_ptr<devsim::SnmpResponder> statusDevice(const std::string& ip, const std::string& hex, bool silent)
{
    devsim::SnmpValue v;
    v.oid = devsim::snmpoid::kStatus;
    v.type = "hex";
    v.value = hex;
    v.answer = silent ? "silent" : "";
    devsim::Snmp snmp;
    snmp.present = true;
    snmp.values.push_back(v);
    auto responder = std::make_unique<devsim::SnmpResponder>(snmp, ip);
    responder->start();
    return responder;
}

// A status task of the address, made through the server's proxies.
ULONG statusTask(ITavTaskManager* manager, const std::string& ip)
{
    std::vector<BYTE> monitor(Tav::MONITOR_BUFFER_SIZE), action(Tav::ACTION_BUFFER_SIZE);
    ULONG monitorSize = Tav::MONITOR_BUFFER_SIZE, actionSize = Tav::ACTION_BUFFER_SIZE;
    if (!TavRecords::FillSNMPAgentMonitor(monitor.data(), &monitorSize, ip, "public", 0x06) ||
        !TavRecords::FillInvokeAction(action.data(), &actionSize, CLSID_ScreenPrintNotify))
        return 0;
    ULONG id = 0;
    return SUCCEEDED(manager->CreateTask(0, monitorSize, monitor.data(), actionSize, action.data(), &id)) ? id : 0;
}

TEST(TavBus, StatusTaskFiresItsClassWithTheDevicesBytesAndASilentDeviceHoldsNothingUp)
{
    qvrtest::LoopbackAddress liveAddress, silentAddress;
    auto live = statusDevice(liveAddress.ip(), "02 00 00 05 10 00 00 00", false);
    auto silent = statusDevice(silentAddress.ip(), "04 00 00 00 00 00 00 00", true);
    TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    const std::filesystem::path log = qvrtest::currentHome().tmp() / "status.log";
    ASSERT_TRUE(f.AddReceiver(CLSID_ScreenPrintNotify, log));
    ASSERT_TRUE(f.StartFace());
    ComPtr<ITavTaskManager> manager;
    ASSERT_EQ(CreateTavTaskManager(manager), S_OK);
    const ULONG silentId = statusTask(manager.get(), silentAddress.ip());
    const ULONG liveId = statusTask(manager.get(), liveAddress.ip());
    ASSERT_NE(silentId, 0u);
    ASSERT_NE(liveId, 0u);

    // One interval on the server's clock: both devices are read, the server answers meanwhile.
    EXPECT_EQ(f.Control("Advance", {TavRecords::kStatusPollingMs}), S_OK);
    EXPECT_TRUE(f.Balloons().empty());
    const std::vector<std::string> lines = WaitForLines(log, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "OnEventNotify task=" + std::to_string(liveId) +
                            " value=2 record=980 bytes type 0x30000 data=0200000510000000");
    // The silent device's read runs beside the live one's and may reach it after the live answer.
    for (int i = 0; i < 500 && silent->requestCount() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(silent->requestCount(), 1) << "the silent device was asked too";
}
