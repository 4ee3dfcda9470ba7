// The program the settings screen's browser test drives: the settings manager and its pages behind
// the bridge, with a simulated device on the network ("network"), on USB with the configuration
// document ("usb") or on USB with the older settings frames ("legacy"); "emulation" is the network
// device with its PJL side and the emulation page's dialogs shown as bridge popups; "refusing" the
// network device answering each save with a failure; "silent" the network device that never
// answers its document. It prints each message box, log-in, loading dialog and document the device
// accepted as one line, clicks the open loading dialog's Stop on the line "stop", and runs until
// stdin closes.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "UIManager.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeView.h"
#include "common/FileUtil.h"
#include "controls/CDevSettingLoginDlg.h"
#include "controls/Cconfirmation.h"
#include "controls/DialogHook.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/bridgepopup.h"
#include "qvrtest/devicelogin.h"
#include "qvrtest/loadingstop.h"
#include "qvrtest/loopback.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/stdinlines.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/EmulationMemoryLogic.h"
#include "settings/SolutionSettingsMgr.h"
#include "uimanager/Dispatch.h"

namespace fs = std::filesystem;

namespace {

// Prints one record line for the test.
void record(const std::string& kind, const std::string& text)
{
    std::cout << kind << ": " << text << std::endl;
}

} // namespace

// Runs until stdin closes or two minutes pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The log-in dialog is this program's only window: its close must not end the program.
    app.setQuitOnLastWindowClosed(false);
    // "refusing" is the network device that answers every save with a failure and takes nothing.
    // "refusing_lower", "refusing_code" and "refusing_plain" spell the failure in the other forms
    // devices use.
    const bool refusing = argc > 1 && std::string(argv[1]).rfind("refusing", 0) == 0;
    const std::string form = refusing ? std::string(argv[1]).substr(8) : "";
    const std::string refusal = form == "_lower"  ? "&lt;result&gt;fail&lt;/result&gt;"
                                : form == "_code" ? "&lt;Result Code=&quot;1&quot;&gt;FAIL&lt;/Result&gt;"
                                : form == "_plain" ? "FAIL"
                                                   : "&lt;root&gt;&lt;Result&gt;FAIL&lt;/Result&gt;&lt;/root&gt;";
    const bool silent = argc > 1 && std::string(argv[1]) == "silent";
    const std::string mode = refusing || silent ? "network" : argc > 1 ? argv[1] : "network";
    const char* pages = std::getenv("QVR_SETTINGS_PAGES");
    const char* fixtures = std::getenv("QVR_SETTINGS_FIXTURES");
    if (pages == nullptr || fixtures == nullptr)
        return 2;

    // The simulated device with its configuration state. "emulation" runs on a fake clock, so each
    // list print's wait for the device passes at once.
    std::optional<qvrtest::ScopedFakeClock> fast;
    if (mode == "emulation")
        fast.emplace();
    const bool emulation = mode == "emulation";
    const bool usb = mode != "network" && !emulation;
    // A second argument names the device's configuration document among the fixtures.
    const std::string state = argc > 2 ? argv[2] : mode == "legacy" ? "settings.xml" : "QVR.XML";
    std::unique_ptr<qvrtest::LoopbackAddress> address;
    devsim::Options o;
    if (!emulation)
        o.rawPort = 0;
    if (usb) {
        o.httpPort = 0;
        o.usbSocket = fs::temp_directory_path() / "settings-devsim.usb";
        ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    } else {
        address = std::make_unique<qvrtest::LoopbackAddress>();
        o.ip = address->ip();
    }
    // The device's clock for the fax page's time, on the device's own address.
    const std::string clock = state == "fax.xml" && !usb
                                  ? "<snmp><value oid=\"1.3.6.1.2.1.25.1.2.0\" "
                                    "type=\"string\" value=\"7 234 12 19 10 15 0 0\"/></snmp>"
                                  : "";
    const std::string description =
        "<device model=\"QVR T100\"><user id=\"admin\" password=\"secret\"/><http>"
        "<path name=\"/QVR/QVR.XML\" method=\"GET\" type=\"text/xml\"" +
        std::string(silent ? " serve=\"silent\"" : "") + "/>"
        "<path name=\"/QVR/StoreQVR.cgi\" method=\"POST\" auth=\"basic\" type=\"text/html\">" +
        (refusing ? "<answer status=\"200\" refuse=\"true\" type=\"text/xml\" body=\"" + refusal + "\"/>"
                  : std::string()) +
        "</path></http>"
        "<usb vendor=\"0x1A2B\" product=\"0x3C4D\" deviceid=\"MFG:QVR;MDL:QVR T100;\"/>" +
        clock +
        std::string(emulation
                        ? "<pjl enabledmacro=\"7\" dimmtotal=\"16384\" dimmfree=\"12000\"><macro id=\"5\"/>"
                          "<macro id=\"7\"/><font id=\"3\" typeface=\"Courier\" symbolset=\"10U\"/>"
                          "<psform name=\"Invoice\" size=\"1200\"/><psfont name=\"Courier\" size=\"35000\"/>"
                          "</pjl>"
                        : "") +
        "<configuration file=\"" + state + "\"/><solution file=\"solution.xml\"/></device>";
    devsim::Device device(devsim::parseDescription(description, fixtures), o);
    device.start();
    record("mode", refusing ? "refusing" : silent ? "silent" : mode);

    // The UI manager with a page layout, the hooks standing in for the boxes, the settings manager.
    UIManager* ui = UIManager::Instance();
    fs::path program = fs::temp_directory_path() / "program";
    fs::create_directories(program / "HTML Layouts");
    std::ofstream(program / "HTML Layouts" / "index.html") << "page";
    ui->SetProgramFolder(program);
    if (ui->Initialize(0) != 1)
        return 3;
    // Questions (Yes and No) are answered Yes.
    ui->SetMessageBoxTestHook([](const std::wstring& text, unsigned type) {
        record("message", plat::toUtf8(text));
        return (type & 0xF) == 4 ? UIManager::kIdYes : UIManager::kIdOk;
    });
    // A credential document to keep the log-in in.
    qvrtest::StoreDeviceLogin(*ui, L"", L"");
    // The fax pass code: 4321 typed into both fields.
    DialogHook<Cconfirmation>::Set([](Cconfirmation& d) {
        record("passcode", d.IsVerifying() ? "confirm" : "new");
        d.PassCodeField()->setText("4321");
        d.ConfirmField()->setText("4321");
        d.OnOK();
        return Cconfirmation::kIdCancel;
    });
    CDevSettingLoginDlg::SetTestHook([](CDevSettingLoginDlg& d) {
        record("login", "asked");
        d.IdField()->setText("admin");
        d.PasswordField()->setText("secret");
        d.LoginButton()->click();
    });
    const fs::path scripts = plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts";
    fs::create_directories(scripts);
    for (const auto& f : fs::directory_iterator(pages))
        fs::copy_file(f.path(), scripts / f.path().filename(), fs::copy_options::overwrite_existing);
    auto* mgr = QVR::DevSett::DeviceSettingsMgr::Instance();
    mgr->initLogicClass(ui);
    // The memory popup's screen, which the popups plug-in serves in the program.
    QVR::DevSett::PCLManagement::EmulationMemoryLogic memory;
    memory.initLogicClass(ui);

    DeviceData selected;
    selected.uniqueid = 7;
    selected.status = 2;
    selected.isusb = usb ? 1 : 0;
    selected.isqvrsupported = mode == "legacy" ? 0 : 1;
    selected.ipaddress = usb ? L"" : plat::fromUtf8(o.ip);
    selected.portname = L"USB001";
    selected.vendorid = 0x1A2B;
    selected.productid = 0x3C4D;
    selected.modelname = L"QVR T100";
    // A device that says how long it restarts: a removal waits for it once, not a minute.
    selected.devicecaps.rebootafterupdate = 0;
    selected.devicecaps.rebootmaxtimeout = 30000;
    ui->SetSelectedDevice(selected);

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
    // The solution-settings screen ("solution") has a manager of its own.
    const bool solution = mode == "solution";
    auto* solutions = QVR::SolSett::SolutionSettingsMgr::Instance();
    solutions->initLogicClass(ui);
    ui->NaviageToUrl(solution ? L"SolnSettings.htm" : L"DeviceSettings.htm");

    // Each accepted document once, as the device took it.
    std::size_t reported = 0;
    QTimer saves;
    QObject::connect(&saves, &QTimer::timeout, [&] {
        auto all = (solution ? device.solution() : device.configuration())->saves();
        for (; reported < all.size(); ++reported)
            record("saved", all[reported]);
    });
    saves.start(50);
    // The loading dialog runs as it would, named once it is up; "stop" clicks its Stop.
    qvrtest::LoadingStop loading;
    auto input = qvrtest::onStdinLines(app, [&loading](const std::string& line) { loading.Handle(line); });
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QCoreApplication::quit);
    int rc = app.exec();
    ui->ForgetHtmlView(&view);
    ui->SetPopupFactory({});
    solutions->unInitLogicClass();
    QVR::SolSett::SolutionSettingsMgr::DestroyInstance();
    memory.unInitLogicClass();
    mgr->unInitLogicClass();
    QVR::DevSett::DeviceSettingsMgr::DestroyInstance();
    ui->SetMessageBoxTestHook({});
    CDevSettingLoginDlg::SetTestHook(nullptr);
    DialogHook<Cconfirmation>::Set({});
    ui->UnInitialize(0);
    device.stop();
    UIManager::DestroyInstance();
    return rc;
}
