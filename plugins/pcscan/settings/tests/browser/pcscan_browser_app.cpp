// The program the scan-to-PC settings browser test drives: the settings logic and its pages behind
// the bridge, a simulated network device that serves its capabilities and takes this PC's
// registration, the device-task server's stand-in daemon on private buses, and the Scan ID
// dialog's hook typing an id and a PIN; the watermark dialog opens as a bridge popup, the folder,
// file and colour dialogs take the test's choices. It prints each registration the device took,
// each task the daemon holds and each message box as one line (a question answered Yes), and runs
// until stdin closes; the line "restart" makes the settings logic again, which reads its profiles
// from their file as at the program's start.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>

#include "PCScanSettingsLogic.h"
#include "PCScanWatermarkLogic.h"
#include "TavBusFixture.h"
#include "UIManager.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeView.h"
#include "common/FileUtil.h"
#include "common/TavTaskManager.h"
#include "controls/CNoPasteEdit.h"
#include "controls/CScanIDDlg.h"
#include "controls/DialogHook.h"
#include "controls/QVRCommonInputDlg.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/bridgepopup.h"
#include "qvrtest/loopback.h"
#include "qvrtest/stdinlines.h"
#include "tavbus/TavProxies.h"
#include "uimanager/Dispatch.h"

namespace fs = std::filesystem;

namespace {

// Prints one record line for the test, line breaks as blanks.
void record(const std::string& kind, std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::cout << kind << ": " << text << std::endl;
}

// A narrow zero-ended field of a record.
std::string narrowAt(const std::vector<BYTE>& r, std::size_t at)
{
    return at < r.size() ? std::string(reinterpret_cast<const char*>(r.data() + at)) : std::string();
}

// The tasks the daemon holds for this user that were not printed yet.
void printNewTasks(std::set<ULONG>& printed)
{
    ComPtr<ITavTaskManager> server;
    if (FAILED(CreateTavTaskManager(server)) || !server)
        return;
    ULONG ids[64] = {};
    ULONG count = 0;
    if (FAILED(server->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, 64, ids, &count)))
        return;
    for (ULONG i = 0; i < count; ++i) {
        if (printed.count(ids[i]) != 0)
            continue;
        ComPtr<ITavTaskInfo> info;
        if (FAILED(server->GetTaskInfo(ids[i], info.put())))
            continue;
        std::vector<BYTE> monitor(4096, 0);
        ULONG size = 0;
        if (FAILED(info->GetMonitor(4096, monitor.data(), &size)))
            continue;
        monitor.resize(size);
        printed.insert(ids[i]);
        record("task", std::to_string(ids[i]) + " " + std::to_string(size) + " " + narrowAt(monitor, 56) +
                           " " + narrowAt(monitor, 316) + " " + narrowAt(monitor, 464));
    }
}

} // namespace

// A desktop entry "Fixture Viewer" as the desktop's default application for PDF files.
void installViewer()
{
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path dataHome =
        data != nullptr ? fs::path(data) : fs::path(home != nullptr ? home : "/tmp") / ".local/share";
    const fs::path configHome =
        config != nullptr ? fs::path(config) : fs::path(home != nullptr ? home : "/tmp") / ".config";
    fs::create_directories(dataHome / "applications");
    fs::create_directories(configHome);
    std::ofstream(dataHome / "applications" / "fixtureviewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fixture Viewer\nExec=/bin/true "
           "%f\nMimeType=application/pdf;\n";
    std::ofstream(configHome / "mimeapps.list")
        << "[Default Applications]\napplication/pdf=fixtureviewer.desktop\n";
}

// Runs until stdin closes or two minutes pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const char* pages = std::getenv("QVR_PCSCAN_PAGES");
    const char* fixtures = std::getenv("QVR_DEVSIM_FIXTURES");
    if (pages == nullptr || fixtures == nullptr)
        return 2;
    installViewer();
    RegisterTavProxies();
    tavtest::TavBusFixture bus;
    if (!bus.started()) {
        record("error", bus.error());
        return 4;
    }

    // The device: its capabilities and a registration that answers with its instance id.
    qvrtest::LoopbackAddress address;
    devsim::Options o = devsim::Options::at(address.ip());
    o.rawPort = 0;
    o.snmpResponder = true;
    std::string answer = "<answer status=\"200\" body=\"&lt;root&gt;&lt;S2PC_Regi Result=&quot;OK&quot; "
                         "InstanceID=&quot;41&quot;/&gt;&lt;/root&gt;\"/>";
    const std::string description =
        "<device model=\"QVR M5521cdn\"><http>"
        "<path name=\"/QVR/CAP.XML\" file=\"CAP.XML\" type=\"text/xml\"/>"
        "<path name=\"/QVR/ScanFaxToPC.cgi\" method=\"POST\">" +
        answer + answer + answer + answer +
        "</path></http><snmp><firmware>V1_2.34</firmware><uptime>100</uptime></snmp></device>";
    devsim::Device device(devsim::parseDescription(description, fixtures), o);
    device.start();

    UIManager* ui = UIManager::Instance();
    fs::path program = fs::temp_directory_path() / "program";
    fs::create_directories(program / "HTML Layouts");
    std::ofstream(program / "HTML Layouts" / "index.html") << "page";
    ui->SetProgramFolder(program);
    if (ui->Initialize(0) != 1)
        return 3;
    ui->SetMessageBoxTestHook([](const std::wstring& text, unsigned style) {
        record("message", plat::toUtf8(text));
        const unsigned buttons = style & 0xF;
        return buttons == 3 || buttons == 4 ? UIManager::kIdYes : UIManager::kIdOk;
    });
    // The folder of the profile's scans, the watermark's picture and colour; the application list
    // confirmed as it is.
    const fs::path chosenFolder = fs::temp_directory_path() / "chosen-scans";
    const fs::path chosenPicture = fs::temp_directory_path() / "stamp.png";
    fs::create_directories(chosenFolder);
    std::ofstream(chosenPicture) << "png";
    ui->SetModalDlgTestHook([&](const std::wstring& id, QDialog& d) {
        record("dialog", plat::toUtf8(id));
        if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            files->selectFile(
                QString::fromStdString((id == L"FOLDER_OPEN" ? chosenFolder : chosenPicture).string()));
            d.done(QDialog::Accepted);
        } else if (auto* colours = qobject_cast<QColorDialog*>(&d)) {
            colours->setCurrentColor(QColor(0, 0, 255));
            d.accept();
        } else if (id == L"APPLIST_DLG") {
            d.accept();
        }
    });
    // The activation's Scan ID is ME, a change's YOU.
    int scanIds = 0;
    CScanIDDlg::SetTestHook([&scanIds](CScanIDDlg& d) {
        record("scanid", "asked");
        d.ScanIdField()->setText(scanIds++ == 0 ? "ME" : "YOU");
        d.PinField()->setText("1234");
        d.ConfirmField()->setText("1234");
        d.OkButton()->click();
    });
    // The add dialog's name.
    DialogHook<QVRCommonInputDlg>::Set([](QVRCommonInputDlg& d) {
        record("input", "asked");
        d.Field1()->setText("Receipts");
        return 1;
    });
    DeviceData selected;
    selected.uniqueid = 7;
    selected.status = 2;
    selected.isusb = 0;
    selected.isqvrsupported = 1;
    selected.ipaddress = plat::fromUtf8(address.ip());
    selected.printername = L"QVR M5521cdn";
    selected.modelname = L"QVR M5521cdn";
    selected.fullmodelname = L"QVR M5521cdn";
    selected.deviceid = L"MFG:QVR;MDL:QVR M5521cdn;";
    selected.devicecaps.bisscanner = 1;
    selected.devicecaps.scan2pc = 1;
    ui->SetSelectedDevice(selected);
    bool renewed = false;
    if (ui->GetDeviceData(selected, L"CAP", &renewed, false).empty())
        return 5;

    const fs::path scripts = plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts";
    fs::create_directories(scripts);
    for (const auto& f : fs::directory_iterator(pages))
        fs::copy_file(f.path(), scripts / f.path().filename(), fs::copy_options::overwrite_existing);
    auto logic = std::make_unique<PCScanSettingsLogic>();
    logic->initLogicClass(ui);
    auto watermark = std::make_unique<PCScanWatermarkLogic>();
    watermark->initLogicClass(ui);
    std::vector<wchar_t> page(PluginFrame::kPagePathChars, 0);
    if (logic->initialize(L"pcscansettings", page.data()) != 1)
        return 6;

    BridgeServer server(scripts, {scripts});
    if (!server.Start())
        return 1;
    ui->SetPopupFactory([&server](UIManager& m, const CQVRPopupArgs& a) -> std::unique_ptr<CQVRPopupDlg> {
        return std::make_unique<qvrtest::BridgePopup>(m, a, server);
    });
    BridgeView view(server, "main");
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = ui->GetDispatch();
    hooks.takeNavigation = [ui] { return ui->TakeNavigationPermission(); };
    server.RegisterView("main", hooks);
    ui->RegisterHtmlView(&view);
    ui->NaviageToUrl(L"pcscansettings.xml");

    // Each registration the device took and each task of the daemon, once.
    std::size_t reported = 0;
    std::set<ULONG> printed;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto posts = device.records().httpTo("/QVR/ScanFaxToPC.cgi");
        for (; reported < posts.size(); ++reported)
            record("registered", posts[reported].parts.empty() ? "" : posts[reported].parts[0].content);
        printNewTasks(printed);
    });
    poll.start(100);
    auto input = qvrtest::onStdinLines(app, [&](const std::string& line) {
        if (line != "restart")
            return;
        // The logic classes go as at the program's end and come again as at its start.
        logic->unInitLogicClass();
        watermark->unInitLogicClass();
        logic = std::make_unique<PCScanSettingsLogic>();
        logic->initLogicClass(ui);
        watermark = std::make_unique<PCScanWatermarkLogic>();
        watermark->initLogicClass(ui);
        std::fill(page.begin(), page.end(), 0);
        record("restarted", logic->initialize(L"pcscansettings", page.data()) == 1 ? "yes" : "no");
        ui->NaviageToUrl(L"pcscansettings.xml");
    });
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QCoreApplication::quit);
    int rc = app.exec();
    poll.stop();
    ui->RegisterHtmlView(nullptr);
    ui->SetPopupFactory({});
    logic->unInitLogicClass();
    watermark->unInitLogicClass();
    ui->SetModalDlgTestHook({});
    ui->SetMessageBoxTestHook({});
    CScanIDDlg::SetTestHook(nullptr);
    DialogHook<QVRCommonInputDlg>::Set({});
    ui->UnInitialize(0);
    device.stop();
    UIManager::DestroyInstance();
    return rc;
}
