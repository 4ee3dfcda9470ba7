// The program the home page's browser test drives: three simulated network devices on loopback
// addresses of their own (answering, answering with a renamed model, silent) saved as the device
// list, the UI manager with the page set and the home frame, whose page the browser opens.
// Lines on stdin: "warn" turns the second device to a warning, "jam" the first to a paper jam, "move X Y" moves the frame,
// "restart" closes the frame and opens a new one, "refresh" sends WM_USER+2.
#include "qvrtest/cupslab.h"

#include "UIConfigMgr.h"
#include "UIManager.h"
#include "ViewHost.h"
#include "common/FileUtil.h"
#include "controls/CQVRLoadingDlg.h"
#include "devicelist/DeviceList.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "home/CHomeMainFrm.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/stdinlines.h"
#include "uimanager/MainWindowEvent.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// A simulated network device; its capabilities name `capsModel`.
struct Device {
    Device(const std::string& status, const std::string& capsModel)
    {
        served = qvrtest::currentHome().root() / ("served-" + address.ip());
        fs::create_directories(served);
        std::ofstream(served / "CAP.XML")
            << "<?xml version=\"1.0\"?><DeviceCapability><ProductInfo><ModelName>" << capsModel
            << "</ModelName></ProductInfo></DeviceCapability>";
        // The status-monitor document that names the toners of the status bytes' levels.
        fs::copy_file(fs::path(QVR_DEVSIM_FIXTURES) / "sm.xml", served / "sm.xml",
                      fs::copy_options::overwrite_existing);
        const std::string xml =
            "<device model=\"QL-100\"><http><path name=\"/QVR/CAP.XML\" file=\"CAP.XML\" "
            "type=\"text/xml\"/><path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" type=\"text/xml\"/></http>"
            "<snmp><status>" +
            status +
            "</status><firmware>V1.00</firmware><uptime>100</uptime>"
            "<value oid=\"1.3.6.1.4.1.236.11.5.11.53.33.4.1.2.1.1\" type=\"string\" value=\"QVR;SCR\"/>"
            "<value oid=\"1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1\" type=\"string\" "
            "value=\"MFG:Calder;MDL:QL-100;\"/>"
            "<value oid=\"1.3.6.1.2.1.43.5.1.1.17.1\" type=\"string\" value=\"SN0001\"/></snmp></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.rawPort = 0;
        o.snmpResponder = true;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, served), o);
        device->start();
    }
    ~Device() { device->stop(); }
    // The saved entry of the device.
    PrinterInfo entry(int id, const wchar_t* model) const
    {
        PrinterInfo p;
        p.uniqueid = id;
        p.ipaddress = plat::fromUtf8(address.ip());
        p.hostname = L"dev" + std::to_wstring(id);
        p.fullmodelname = model;
        p.modelname = L"QL-100";
        p.isinfoavailable = 1;
        p.isqvrsupported = 1;
        p.extdevid = L"QVR;SCR";
        p.status = 2;
        return p;
    }
    qvrtest::LoopbackAddress address;
    fs::path served;
    std::unique_ptr<devsim::Device> device;
};

// Prints a line for the test and flushes it.
void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Tells the test each time a loading dialog is shown.
class LoadingWatch : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && dynamic_cast<CQVRLoadingDlg*>(object) != nullptr)
            say("loading dialog shown");
        return false;
    }
};

// A new home frame, made the main window and shown.
std::unique_ptr<CHomeMainFrm> openFrame()
{
    auto frame = std::make_unique<CHomeMainFrm>();
    UIManager::Instance()->SetMainWindow(frame.get());
    frame->show();
    say("position " + std::to_string(frame->Rect().left) + " " + std::to_string(frame->Rect().top));
    return frame;
}

} // namespace

// Runs until stdin closes or two minutes pass.
int main(int argc, char** argv)
{
    qvrtest::TempHome home;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const char* layouts = std::getenv("QVR_HOME_LAYOUTS"); // the folder holding "HTML Layouts"
    if (!layouts)
        return 2;
    qvrtest::CupsLab cups(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd"); // an empty spooler of the program's own
    Device answering("01 00 00 05 50 32 0A 00", "QVR A100");
    Device renamed("01 00 00 00 00 00 00 00", "QVR W200 Renamed");
    Device silent("01 00 00 00 00 00 00 00", "QVR S300");
    silent.device->snmpResponder()->dropNext(1000000);
    std::vector<PrinterInfo> saved = {answering.entry(1, L"QVR A100"), renamed.entry(2, L"QVR W200"),
                                      silent.entry(3, L"QVR S300")};
    std::wstring list = DeviceList::CreateInstance()->BuildDeviceListXml(saved, {});
    UIConfigMgr::Instance()->SetConfigDataEx(1, L"UI", L"devicelist", list);
    // Two direct functions and one built-in function shown on the home screen.
    std::wstring direct =
        L"<directfunctions><function id=\"DF_SCAN\" name=\"pcscan\" icon=\"scan.png\" "
        L"desc=\"Scan\"/><function id=\"DF_FAX\" name=\"rador\" icon=\"fax.png\" desc=\"Fax\"/>"
        L"</directfunctions>";
    UIConfigMgr::Instance()->SetConfigDataEx(0, L"UI", L"directfunctions", direct);
    // Order Supplies as the program's configuration has it.
    std::wstring common =
        L"<commonfunctions><function id=\"ORDER_SUPPLY\" name=\"Order Supplies\" desc=\"d\" "
        L"icon=\"order.bmp\" showinhome=\"1\"><actions><actioninfo><action type=\"MethodInvoke\">"
        L"<logicclass>OrderSupplies</logicclass><methodname>openorderurl</methodname></action>"
        L"</actioninfo></actions></function></commonfunctions>";
    UIConfigMgr::Instance()->SetConfigDataEx(0, L"UI", L"commonfunctions", common);

    // The program folder: the page layouts, and the launch probe as the supplies program.
    const fs::path program = home.tmp() / "program";
    fs::create_directories(program);
    fs::create_directory_symlink(fs::path(layouts) / "HTML Layouts", program / "HTML Layouts");
    fs::create_symlink(QVR_LAUNCHPROBE, program / "Calder.OrderSupplies.exe");
    UIManager* ui = UIManager::Instance();
    ui->SetProgramFolder(program);
    if (ui->Initialize(0) != 1)
        return 3;
    const fs::path data = plat::toUtf8(FileUtil::GetAllUsersFolder());
    if (!ViewHost::Instance()->Start(data / "UIScripts",
                                     {data / "UIScripts", data / "CommonApps" / "images"}))
        return 1;
    LoadingWatch watch;
    app.installEventFilter(&watch);
    std::unique_ptr<CHomeMainFrm> frame = openFrame();

    auto input = qvrtest::onStdinLines(app, [&](const std::string& line) {
        if (line == "warn") {
            devsim::SnmpValue v;
            v.oid = devsim::snmpoid::kStatus;
            v.type = "hex";
            v.value = "02 00 00 00 00 00 00 00";
            renamed.device->snmpResponder()->set(v);
        } else if (line == "jam") {
            devsim::SnmpValue v;
            v.oid = devsim::snmpoid::kStatus;
            v.type = "hex";
            v.value = "04 10 00 00 64 32 0A 00";
            answering.device->snmpResponder()->set(v);
        } else if (line.rfind("move ", 0) == 0) {
            int x = 0, y = 0;
            std::sscanf(line.c_str() + 5, "%d %d", &x, &y);
            frame->move(x, y);
            say("moved");
        } else if (line == "restart") {
            QTimer::singleShot(0, &app, [&] {
                frame->close();
                frame.reset();
                frame = openFrame();
            });
        } else if (line == "refresh") {
            MainWindowEvent e(CHomeMainFrm::kRefreshDeviceList, 0, 0);
            QCoreApplication::sendEvent(frame.get(), &e);
        }
    });
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QApplication::quit);
    int rc = app.exec();
    frame.reset();
    ui->UnInitialize(0);
    ViewHost::DestroyInstance();
    UIManager::DestroyInstance();
    DeviceList::DeleteInstance();
    return rc;
}
