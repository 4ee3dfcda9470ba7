// The program through private buses, the device-task daemon and its face, against a private
// scheduler: "client" and "client_u" keep one spooler task, a queue added reaches the program started
// by the bus, each change flag its "/udl" form, a status its registration sweeps, and "/RegServer"
// and "/UnregServer" write and remove the class.
#include "TandryTestFiles.h"
#include "TavBusFixture.h"

#include "common/TavRecordWriter.h"
#include "launchprobe/control.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "platbus/activation.h"
#include "platbus/bus.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "tavserver/TavTaskStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using tandrytest::abPpd;
using tandrytest::readFile;
using tandrytest::storedId;

namespace {

constexpr CLSID kTandry = plat::com::guid("{04163DC3-4FA8-4A95-820D-03413E562633}");
const std::wstring kClassKey = L"SOFTWARE\\Classes\\CLSID\\{04163DC3-4FA8-4A95-820D-03413E562633}";

// Polls `done` every 20 ms for at most 15 s.
template <class F> bool waitFor(F done)
{
    for (int i = 0; i < 750 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

// The program's runs started by the bus, seen in the trace file the programs share.
class Runs {
public:
    explicit Runs(fs::path trace) : trace_(std::move(trace)) {}
    // Waits until the run after the last one waited for has started and ended; the lines it traced.
    std::vector<std::string> next()
    {
        std::string pid;
        const bool started = waitFor([&] {
            pid = pidOf(seen_);
            return !pid.empty();
        });
        EXPECT_TRUE(started) << "no start by the bus";
        if (!started)
            return {};
        ++seen_;
        EXPECT_TRUE(waitFor([&] { return qvrtest::processEnded(std::stol(pid)); })) << "run " << pid << " did not end";
        std::vector<std::string> lines;
        std::ifstream in(trace_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("[" + pid + "] ", 0) == 0)
                lines.push_back(line.substr(pid.size() + 3));
        return lines;
    }

private:
    // The pid of the n-th run by the bus; empty before it started.
    std::string pidOf(std::size_t n) const
    {
        std::ifstream in(trace_);
        std::size_t found = 0;
        for (std::string line; std::getline(in, line);) {
            const std::size_t close = line.find("] ");
            if (close != std::string::npos &&
                line.compare(close + 2, std::string::npos, "CTandryApp::InitInstance: CommandLine: -Embedding") == 0 &&
                found++ == n)
                return line.substr(1, close - 1);
        }
        return {};
    }

    fs::path trace_;
    std::size_t seen_ = 0;
};

// Whether a text holds the line.
bool holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(TandryBus, OneSpoolerTaskItsChangesAndStatusesReachTheProgramTheBusStarts)
{
    // The programs the buses start share the trace, the scheduler and the probe's log.
    const fs::path trace = qvrtest::currentHome().tmp() / "trace.log";
    ::setenv("QVR_TRACE", ("file:" + trace.string()).c_str(), 1);
    qvrtest::CupsLab lab(abPpd());
    ASSERT_TRUE(lab.started()) << lab.log();
    launchprobetest::LaunchLog log;
    const fs::path folder = qvrtest::currentHome().tmp() / "prog";
    fs::create_directories(folder);
    const fs::path program = folder / "Tandry.exe";
    fs::copy_file(TANDRY_PROGRAM, program);
    fs::copy_file(fs::path(TANDRY_PROGRAM).parent_path() / "splTask.xml", folder / "splTask.xml");
    launchprobetest::LaunchLog::install(folder / "Calder.Application");
    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    ASSERT_TRUE(f.StartFace());
    auto run = [&](const std::string& arg) {
        const qvrtest::ChildResult r = qvrtest::runChild(program, {arg}, {}, 30000);
        EXPECT_TRUE(r.ok()) << arg << ": " << r.describe();
    };
    Runs runs(trace);

    // The keys and the activation file.
    run("/RegServer");
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, kClassKey + L"\\LocalServer32"), ERROR_SUCCESS);
    EXPECT_EQ(key.getString(L""), plat::toWide(program));
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CTandry.CTandry_CALDER\\CurVer"), ERROR_SUCCESS);
    EXPECT_EQ(key.getString(L""), L"CTandry.CTandry_CALDER.1");
    const fs::path activation =
        plat::bus::sessionServiceDir(false) / (plat::bus::serviceName(kTandry).toStdString() + ".service");
    const std::string file = readFile(activation);
    EXPECT_NE(file.find(program.string()), std::string::npos) << file;
    EXPECT_NE(file.find("-Embedding"), std::string::npos) << file;

    // Two "client" at once, then "server": one task of root's, its records as the server keeps them.
    {
        qvrtest::Child first, second;
        ASSERT_TRUE(first.start(program, {"client"}));
        ASSERT_TRUE(second.start(program, {"client"}));
        const qvrtest::ChildResult a = first.finish(30000), b = second.finish(30000);
        EXPECT_TRUE(a.ok()) << a.describe();
        EXPECT_TRUE(b.ok()) << b.describe();
    }
    const std::string id = storedId(folder / "splTask.xml");
    ASSERT_NE(id, "0");
    run("server");
    EXPECT_EQ(storedId(folder / "splTask.xml"), id);
    const TavTaskStore::Contents kept = TavTaskStore(TavTaskStore::DefaultFile()).Load();
    ASSERT_EQ(kept.tasks.size(), 1u);
    EXPECT_EQ(std::to_string(kept.tasks[0].id), id);
    std::vector<BYTE> monitor, action;
    tandrytest::spoolerTaskRecords(kTandry, monitor, action);
    EXPECT_EQ(kept.tasks[0].monitor, monitor);
    EXPECT_EQ(kept.tasks[0].action, action);
    const uint task = static_cast<uint>(std::stoul(id));

    // A queue added reaches the program the bus starts.
    ASSERT_TRUE(waitFor([&] { return f.Control("Spooler", {}) == S_OK; })) << "the daemon watches the spooler";
    qvrtest::LoopbackAddress device;
    ASSERT_TRUE(lab.add("ab_net", "socket://" + device.ip() + ":9100"));
    runs.next();
    std::vector<launchprobetest::Start> starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/udl=add"});

    // Each flag its form, whenever the list changed; none for another flag or another monitor.
    const fs::path saved = qvrtest::currentHome().dataHome() / "Calder" / "Wexley" / "SpoolerMon.xml";
    const std::pair<uint, const char*> flags[] = {{0x5, "/udl=add"}, {0x6, "/udl=del"}, {0x20000000, "/udl=chg"}};
    for (const auto& [value, form] : flags) {
        fs::remove(saved);
        EXPECT_EQ(f.Control("Fire", {task, value}), S_OK);
        runs.next();
        starts = log.waitFor(starts.size() + 1);
        EXPECT_EQ(starts.back().args, std::vector<std::string>{form}) << value;
    }
    fs::remove(saved);
    EXPECT_EQ(f.Control("Fire", {task, 0x8u}), S_OK);
    runs.next();
    std::vector<BYTE> snmp(980);
    TavRecordWriter s(snmp.data(), snmp.size());
    s.U32(0, 0x10000);
    s.U32(4, 0x30000);
    const ULONG agent = f.AddTask(snmp, kTandry);
    ASSERT_NE(agent, 0u);
    EXPECT_EQ(f.Control("Fire", {static_cast<uint>(agent), 0x1u}), S_OK);
    runs.next();
    EXPECT_EQ(log.read().size(), starts.size()) << "nothing started for 0x8 or an SNMP agent record";

    // A status's upper 16 bits reach the registration monitors: 65536 runs both sweeps, 1 does not.
    // A device refusing both registrations loses its scan and fax tasks in the daemon.
    tandrytest::NetDevice refusing("<root><S2PC_Regi Result=\"REGI_BY\"/><F2PC_Regi Result=\"FAX2PC_DISABLE\"/></root>");
    std::vector<BYTE> watch(1236);
    TavRecordWriter w(watch.data(), watch.size());
    w.U32(0, 0x10001);
    w.U32(4, 0x30000);
    const ULONG scanTask = f.AddTask(watch, kTandry), faxTask = f.AddTask(watch, kTandry);
    ASSERT_NE(scanTask, 0u);
    ASSERT_NE(faxTask, 0u);
    const fs::path data = qvrtest::currentHome().dataHome() / "Calder" / "Wexley";
    const std::string ip = refusing.ip();
    tandrytest::writeFile(data / "ScanConfig" / "tav.xml",
                          "<tavdata><_" + ip + ">" + std::to_string(scanTask) + "</_" + ip + "></tavdata>");
    tandrytest::writeFile(data / "FaxConfig" / "tav.xml",
                          "<tavdata><_" + ip + ">" + std::to_string(faxTask) + "</_" + ip + "></tavdata>");
    const std::string record = "<activationlist><device is_usb=\"0\">" + ip + "</device></activationlist>";
    tandrytest::writeFile(data / "ScanConfig" / "ScanActivatedDeviceInfo.xml", record);
    tandrytest::writeFile(data / "FaxConfig" / "FaxActivatedDeviceInfo.xml", record);
    const std::string credentials =
        "<activationlist><device userid=\"u\" uniqueid=\"Q\">" + ip + "</device></activationlist>";
    tandrytest::writeFile(data / "ScanConfig" / "pcscanactivationcred.xml", credentials);
    tandrytest::writeFile(data / "FaxConfig" / "pcfaxactivationcred.xml", credentials);
    EXPECT_EQ(f.Control("FireStatus", {task, 65536u}), S_OK);
    EXPECT_TRUE(holds(runs.next(), "[Tav_QVR_SYS] : Start : ScanToPCMonitor::StartScanToPCRegistration()"));
    EXPECT_EQ(refusing.posts(), 2u);
    std::vector<ULONG> left;
    for (const auto& t : TavTaskStore(TavTaskStore::DefaultFile()).Load().tasks)
        left.push_back(t.id);
    EXPECT_EQ(std::count(left.begin(), left.end(), scanTask), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), faxTask), 0);
    EXPECT_EQ(readFile(data / "ScanConfig" / "tav.xml"), "<tavdata>\r\n</tavdata>");
    EXPECT_EQ(readFile(data / "FaxConfig" / "tav.xml"), "<tavdata>\r\n</tavdata>");
    EXPECT_EQ(f.Control("FireStatus", {task, 1u}), S_OK);
    const std::vector<std::string> quiet = runs.next();
    EXPECT_FALSE(quiet.empty());
    EXPECT_FALSE(holds(quiet, "[Tav_QVR_SYS] : Start : ScanToPCMonitor::StartScanToPCRegistration()"));

    // "client_u" deletes the task and stores 0; again, the file is left as it is.
    run("client_u");
    EXPECT_EQ(storedId(folder / "splTask.xml"), "0");
    EXPECT_EQ(f.Control("Fire", {task, 0x1u}), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    const std::string zero = readFile(folder / "splTask.xml");
    const auto stamp = fs::last_write_time(folder / "splTask.xml");
    run("client_u");
    EXPECT_EQ(readFile(folder / "splTask.xml"), zero);
    EXPECT_EQ(fs::last_write_time(folder / "splTask.xml"), stamp);

    // "/UnregServer": the class's keys and file go, the classes root's CLSID key stays.
    run("/UnregServer");
    EXPECT_NE(key.open(HKEY_LOCAL_MACHINE, kClassKey), ERROR_SUCCESS);
    EXPECT_NE(key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CTandry.CTandry_CALDER"), ERROR_SUCCESS);
    EXPECT_EQ(key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID"), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(activation));
    ::unsetenv("QVR_TRACE");
}
