// The program the detail screens' browser test drives: a simulated device on a loopback address of
// its own as the selected device (with the argument "silent", an address of its own where nothing
// listens; with "slow", a device answering each SNMP request half a second late until the line
// "fast"), the UI manager with the page set, the main view on the detailed information screen and
// the summary popup on request. Lines on stdin: "status <hex>" changes the device's status bytes,
// "summary" opens the summary as the header's link does ("summary closed" once it ended), "stop"
// clicks the open loading dialog's Stop (each loading dialog is named once up).
#include "details_fixture.h"

#include "BridgePopupPage.h"
#include "ViewHost.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeView.h"
#include "devicelist/DeviceList.h"
#include "devicelist/DeviceRecord.h"
#include "qvrtest/loadingstop.h"
#include "qvrtest/stdinlines.h"
#include "uimanager/CQVRPopupWindow.h"
#include "uimanager/Dispatch.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Three trays of the device.
std::string trays()
{
    const char* names[] = {"Tray 1", "MP Tray", "Tray 2"};
    const char* sizes[] = {"A4", "LT", "LG"};
    std::string s;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        s += "<value oid=\"1.3.6.1.2.1.43.8.2.1.13.1." + n + "\" type=\"string\" value=\"" + names[i] +
             "\"/><value oid=\"1.3.6.1.2.1.43.8.2.1.12.1." + n + "\" type=\"string\" value=\"" + sizes[i] +
             "\"/><value oid=\"1.3.6.1.2.1.43.8.2.1.21.1." + n + "\" type=\"string\" value=\"Plain\"/>";
    }
    return s;
}

} // namespace

// Runs until stdin closes or two minutes pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const char* layouts = std::getenv("QVR_DETAIL_LAYOUTS"); // the folder holding "HTML Layouts"
    if (!layouts)
        return 2;
    const bool silent = argc > 1 && std::string(argv[1]) == "silent";
    std::unique_ptr<detailstest::NetworkDevice> dev;
    qvrtest::LoopbackAddress quiet;
    DeviceData record;
    if (silent) {
        detailstest::installOidTable();
        record.modelname = L"QVR M5521cdn";
        record.fullmodelname = L"QVR M5521cdn";
        record.ipaddress = plat::fromUtf8(quiet.ip());
        record.status = 2;
        record.uniqueid = 7;
    } else {
        dev = std::make_unique<detailstest::NetworkDevice>(trays());
        record = dev->record();
        if (argc > 1 && std::string(argv[1]) == "slow")
            dev->dev->snmpResponder()->delayAnswers(500);
    }
    UIManager* ui = UIManager::Instance();
    ui->SetProgramFolder(layouts);
    if (ui->Initialize(0) != 1)
        return 3;
    const fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
    if (!ViewHost::Instance()->Start(scripts, {scripts}))
        return 1;
    BridgeServer& server = *ViewHost::Instance()->Server();
    CQVRPopupWindow::Install(
        *ui, [](const std::wstring& screenId) { return std::make_unique<BridgePopupPage>(screenId); });
    BridgeView view(server, "main");
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = ui->GetDispatch();
    hooks.takeNavigation = [ui] { return ui->TakeNavigationPermission(); };
    server.RegisterView("main", hooks);
    ui->RegisterHtmlView(&view);

    DeviceList::CreateInstance()->SetActiveDeviceList({ToPrinterInfo(record)});
    ui->SetSelectedDevice(record);
    wchar_t page[260] = {};
    if (ui->initializeScreen(L"DetailedInfo", page) != 1)
        return 4;
    ui->NaviageToUrl(page);

    qvrtest::LoadingStop loading;
    auto input = qvrtest::onStdinLines(app, [&](const std::string& line) {
        if (loading.Handle(line))
            return;
        if (line == "fast" && dev)
            dev->dev->snmpResponder()->delayAnswers(0);
        if (line.rfind("status ", 0) == 0 && dev) {
            dev->set(devsim::snmpoid::kStatus, "hex", line.substr(7));
        } else if (line == "summary") {
            QTimer::singleShot(0, &app, [ui] {
                wchar_t result[1024] = {};
                ui->ShowDHtmlDialog(L"", L"<dlgdata><screenid>SummaryInfo</screenid></dlgdata>", result, true);
                std::printf("summary closed\n");
                std::fflush(stdout);
            });
        }
    });
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QApplication::quit);
    int rc = app.exec();
    ui->UnInitialize(0);
    ViewHost::DestroyInstance();
    UIManager::DestroyInstance();
    dev.reset();
    return rc;
}
