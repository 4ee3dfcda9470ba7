// The program the alert program's end-to-end browser test drives: private system and session
// buses with the device-task server's stand-in and its per-user face, a devsim network device, a
// private CUPS queue to it holding one job, and Calder.Alert registered and started by the bus for
// the queue's task event, with warning and error alerts on. Lines on stdin: "status <hex>" changes
// the device's status, "cancel" cancels the job, "list" fires the tray menu's command 4, "tick"
// fires the device's status task with a warning and then the DeviceAlert timer. At the
// end of stdin it tells Calder.Alert to quit and lets the buses go.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cups/cups.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TavBusFixture.h"
#include "common/FileUtil.h"
#include "common/TavTaskManager.h"
#include "common/TavTaskNotifyCallback.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/process.h"
#include "platbus/bus.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/stdinlines.h"
#include "tavbus/TavProxies.h"
#include "tavrecords/TavRecords.h"

namespace fs = std::filesystem;

namespace {

// A task of the record naming the alert program; its number (0 on failure).
ULONG CreateTask(ITavTaskManager* manager, const std::vector<BYTE>& record)
{
    std::vector<BYTE> action(64, 0);
    ULONG size = 64;
    TavRecords::FillInvokeAction(action.data(), &size);
    ULONG id = 0;
    manager->CreateTask(128, static_cast<ULONG>(record.size()), record.data(), size, action.data(), &id);
    return id;
}

} // namespace

// Runs until stdin closes or three minutes pass.
int main(int argc, char** argv)
{
    qvrtest::TempHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(argc, argv);
    const char* pages = std::getenv("QVR_ALERT_PAGES");
    const char* sm = std::getenv("QVR_DEVSIM_SM_XML");
    if (pages == nullptr || sm == nullptr)
        return 2;
    const fs::path data = plat::toPath(FileUtil::GetAllUsersFolder());
    fs::create_directories(data / "UIScripts");
    fs::copy(pages, data / "UIScripts", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(data / "AlertSetting");
    std::ofstream(data / "AlertSetting" / "alertsettings.xml")
        << "<alertsettings><printeralert><when><printing>1</printing><errorcancontinue>1</errorcancontinue>"
           "<onerror><enabled>1</enabled></onerror></when></printeralert></alertsettings>";

    qvrtest::LoopbackAddress address;
    const fs::path dir = home.tmp() / "device";
    fs::create_directories(dir);
    fs::copy_file(sm, dir / "sm.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(pages) / "images" / "alert_icon.png", dir / "t100.png",
                  fs::copy_options::overwrite_existing);
    devsim::Options o = devsim::Options::at(address.ip());
    o.snmpResponder = true;
    devsim::Device device(
        devsim::parseDescription(
            "<device model=\"QVR T100\"><http><path name=\"/Glintpad/sm.xml\"><answer status=\"200\" "
            "file=\"sm.xml\"/></path><path name=\"/images/t100.png\"><answer status=\"200\" file=\"t100.png\" "
            "type=\"image/png\"/></path></http><snmp community=\"public\"><status>02 00 00 05 0A 14 1E 28</status>"
            "<value oid=\"1.3.6.1.4.1.236.11.5.11.64.1.2.1.9.1\" type=\"string\" value=\"t100.png\"/>"
            "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"Calder QVR T100\"/>"
            "<value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\" type=\"string\" value=\"MFG:Calder;MDL:QVR T100;\"/>"
            "<value oid=\"1.3.6.1.4.1.236.11.5.1.12.14.1.0\" type=\"string\" value=\"\"/></snmp></device>",
            dir),
        o);
    device.start();
    qvrtest::CupsLab lab;
    if (!lab.started() || !lab.add("t100", "socket://" + address.ip()) || !lab.stop("t100"))
        return 4;
    std::ofstream(dir / "job.txt") << "a page\n";
    const int jobId = cupsPrintFile("t100", (dir / "job.txt").c_str(), "held", 0, nullptr);
    if (jobId <= 0)
        return 5;

    // The timer monitor of the DeviceAlert task, registered as an install does.
    plat::SharedLibrary tickwell(TICKWELL_LIBRARY);
    if (!tickwell.loaded() || tickwell.function<HRESULT (*)()>("DllRegisterServer")() != S_OK)
        return 3;
    // The buses start with this environment: the program they start sees the same folders.
    tavtest::TavBusFixture f;
    if (!f.started())
        return 6;
    plat::Process reg;
    if (!reg.start(CALDER_ALERT_PROGRAM, {"/RegServer"}) || reg.wait(30000) != plat::Process::WaitResult::Exited ||
        reg.exitCode() != 0 || !f.StartFace())
        return 7;
    plat::com::ComPtr<ITavTaskManager> manager;
    if (CreateTavTaskManager(manager) != S_OK)
        return 8;
    std::vector<BYTE> spooler(4096, 0);
    ULONG size = 4096;
    TavRecords::FillSpoolerMonitor(spooler.data(), &size, 0x100, L"t100", L"driver", L"");
    spooler.resize(size);
    std::vector<BYTE> menu(4096, 0);
    size = 4096;
    TavRecords::FillTrayMonitor(menu.data(), &size, 0x50001, 0, 0, L"", L"", L"key");
    menu.resize(size);
    std::vector<BYTE> snmp(4096, 0);
    size = 4096;
    TavRecords::FillSNMPAgentMonitor(snmp.data(), &size, address.ip(), "public", 0x06);
    snmp.resize(size);
    std::vector<BYTE> timer(4096, 0);
    size = 4096;
    TavRecords::FillCustomMonitor(timer.data(), &size, 0xFF0003, 60000);
    timer.resize(size);
    const ULONG job = CreateTask(manager.get(), spooler);
    const ULONG tray = CreateTask(manager.get(), menu);
    const ULONG status = CreateTask(manager.get(), snmp);
    const ULONG tick = CreateTask(manager.get(), timer);
    if (job == 0 || tray == 0 || status == 0 || tick == 0)
        return 9;
    // The job was added: the program starts and opens the device's window.
    f.Control("Fire", {static_cast<uint>(job), 0x100u});

    auto input = qvrtest::onStdinLines(app, [&](const std::string& line) {
        if (line.rfind("status ", 0) == 0)
            device.snmpResponder()->set({devsim::snmpoid::kStatus, "hex", line.substr(7)});
        else if (line == "cancel")
            cupsCancelJob("t100", jobId);
        else if (line == "list")
            f.Control("Fire", {static_cast<uint>(tray), 4u});
        else if (line == "tick") {
            f.Control("FireData", {static_cast<uint>(status), 0u, QByteArray("\x02\x00\x00\x05\x0A\x14\x1E\x28", 8)});
            f.Control("Fire", {static_cast<uint>(tick), 0u});
        }
    });
    QTimer::singleShot(qvrtest::browserTestMs(180000), &app, &QCoreApplication::quit);
    const int rc = app.exec();

    // The program told to quit through the face, and waited for.
    RegisterTavProxies();
    plat::com::ComPtr<ITavTaskNotifyCallback> alert;
    if (CoCreateInstance(CLSID_QVRAlert, nullptr, CLSCTX_LOCAL_SERVER, alert) == S_OK)
        alert->OnStatusNotify(0, 0xFF0006, nullptr);
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    for (int i = 0; i < 300 && !plat::bus::nameOwner(session, plat::bus::serviceName(CLSID_QVRAlert)).isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return rc;
}
