// The program the alert program's browser test drives: a simulated network device (devsim's SNMP
// responder and its status document) behind a private CUPS queue holding one job, the alert
// program's UI manager and pages on the bridge, the device's alert window opened for the job, and
// the alert list. Lines on stdin: "status <hex>" changes the device's status bytes, "cancel"
// cancels the job, "list" records the device's alert and shows the alert list as the tray does,
// "saved" saves the device in the device list and shows the alert list from the tray without an
// alert of it, "three" saves it and two more devices of its model under names of their own and
// shows the list with an alert of each, "silent" saves it beside a device that does not answer and
// shows the list. It prints "window closed" once the alert window has gone, and "guide: ..." for
// each call of its help guide, which has trouble-shooting for the model "QVR T100" only.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "CQVRAlertApp.h"
#include "Guidepost/IGuidepost2_CALDER.h"
#include "ViewHost.h"
#include "alertbase/UIConfigMgr.h"
#include "alertcore/AlertListLogicClass.h"
#include "alertcore/QVRDeviceFileMgr.h"
#include "alertcore/StatusInfoDecoder.h"
#include "alertcore/UIManager.h"
#include "common/FileUtil.h"
#include "common/TavTaskInfo.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/stdinlines.h"
#include "tavrecords/TavRecords.h"

namespace fs = std::filesystem;
using namespace Alert;

namespace {

// A spooler task of the queue, as the device-task server hands it over.
class SpoolerTask : public ITavTaskInfo {
public:
    explicit SpoolerTask(const std::wstring& printer)
    {
        record.assign(4096, 0);
        ULONG got = 4096;
        TavRecords::FillSpoolerMonitor(record.data(), &got, 0x100, printer, L"driver", L"");
        record.resize(got);
    }
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetMonitor(ULONG size, BYTE* buffer, ULONG* got) override
    {
        std::memcpy(buffer, record.data(), std::min<std::size_t>(size, record.size()));
        *got = static_cast<ULONG>(record.size());
        return S_OK;
    }
    HRESULT SetMonitor(ULONG, const BYTE*) override { return S_OK; }
    HRESULT GetData(ULONG, BYTE* buffer, ULONG* got) override
    {
        std::memset(buffer, 0, 8);
        *got = 8;
        return S_OK;
    }
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Save() override { return S_OK; }

    std::vector<BYTE> record;
};

// A help guide with trouble-shooting for the model "QVR T100" only, that prints each call it is asked.
struct GuideStandIn : plat::com::ComObject<IGuidepost2_CALDER> {
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Initialize(const BSTR& printer, unsigned char*) override
    {
        std::cout << "guide: Initialize " << plat::toUtf8(printer.str()) << std::endl;
        return S_OK;
    }
    HRESULT Execute() override
    {
        std::cout << "guide: Execute" << std::endl;
        return S_OK;
    }
    HRESULT LaunchHelp(LONG, const BSTR& model, const BSTR& node, int) override
    {
        std::cout << "guide: LaunchHelp " << plat::toUtf8(model.str()) << " " << plat::toUtf8(node.str())
                  << std::endl;
        return S_OK;
    }
    HRESULT IsTroubleShootGuideAvailable(const BSTR& model) override
    {
        return model.str() == L"QVR T100" ? S_OK : E_FAIL;
    }
};

} // namespace

// Runs until stdin closes or three minutes pass.
int main(int argc, char** argv)
{
    // Loopback addresses and folders of this run's own.
    qvrtest::TempHome home;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const char* pages = std::getenv("QVR_ALERT_PAGES");
    const char* sm = std::getenv("QVR_DEVSIM_SM_XML");
    if (pages == nullptr || sm == nullptr)
        return 2;
    const fs::path scripts = plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts";
    fs::create_directories(scripts);
    fs::copy(pages, scripts, fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    // The device, its picture and its status document.
    qvrtest::LoopbackAddress address;
    const fs::path dir = home.tmp() / "device";
    fs::create_directories(dir);
    fs::copy_file(sm, dir / "sm.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(pages) / "images" / "alert_icon.png", dir / "t100.png",
                  fs::copy_options::overwrite_existing);
    const std::string xml =
        "<device model=\"QVR T100\"><http><path name=\"/Glintpad/sm.xml\"><answer status=\"200\" "
        "file=\"sm.xml\"/></path><path name=\"/images/t100.png\"><answer status=\"200\" file=\"t100.png\" "
        "type=\"image/png\"/></path></http><snmp community=\"public\"><status>02 00 00 05 0A 14 1E 28</status>"
        "<value oid=\"1.3.6.1.4.1.236.11.5.11.64.1.2.1.9.1\" type=\"string\" value=\"t100.png\"/>"
        "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"Calder QVR T100\"/>"
        "<value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\" type=\"string\" value=\"MFG:Calder;MDL:QVR T100;\"/>"
        "<value oid=\"1.3.6.1.4.1.236.11.5.1.12.14.1.0\" type=\"string\" value=\"\"/>"
        "</snmp></device>";
    devsim::Options o = devsim::Options::at(address.ip());
    o.snmpResponder = true;
    devsim::Device device(devsim::parseDescription(xml, dir), o);
    device.start();
    // Two more devices of the model, their front covers open.
    std::string coverOpen = xml;
    coverOpen.replace(coverOpen.find("02 00 00 05"), 11, "04 20 00 00");
    qvrtest::LoopbackAddress otherAddresses[2];
    std::vector<std::unique_ptr<devsim::Device>> others;
    for (const qvrtest::LoopbackAddress& other : otherAddresses) {
        devsim::Options otherOptions = devsim::Options::at(other.ip());
        otherOptions.snmpResponder = true;
        others.push_back(std::make_unique<devsim::Device>(devsim::parseDescription(coverOpen, dir), otherOptions));
        others.back()->start();
    }

    // A saved device that does not answer: its SNMP port takes requests and answers none.
    qvrtest::LoopbackAddress quiet;
    const int quietSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in quietAt{};
    quietAt.sin_family = AF_INET;
    quietAt.sin_port = htons(161);
    ::inet_pton(AF_INET, quiet.ip().c_str(), &quietAt.sin_addr);
    if (quietSocket < 0 || ::bind(quietSocket, reinterpret_cast<sockaddr*>(&quietAt), sizeof quietAt) != 0)
        return 6;

    // The queue, stopped so that its job stays.
    qvrtest::CupsLab lab;
    if (!lab.started() || !lab.add("t100", "socket://" + address.ip()) || !lab.stop("t100"))
        return 4;
    const fs::path job = dir / "job.txt";
    std::ofstream(job) << "a page\n";
    int jobId = cupsPrintFile("t100", job.c_str(), "alert test", 0, nullptr);
    if (jobId <= 0)
        return 5;

    plat::com::ClassRegistrar<GuideStandIn> guide(CLSID_Guidepost2_CALDER);
    CQVRAlertApp& theApp = CQVRAlertApp::Instance();
    theApp.SetQuit([] {});
    theApp.InitUIMgr();
    const fs::path pictures = fs::path(plat::toUtf8(QVRDeviceFileMgr::Folder(L"IMG_DB"))).parent_path();
    fs::create_directories(pictures);
    if (!ViewHost::Instance()->Start(scripts, {pictures}))
        return 1;

    // The job's event: the window shows warnings.
    SpoolerTask task(L"t100");
    EventExecutive::Event ev;
    ev.Initialize(&task, 1, 0x100);
    theApp.showWarnings = true;
    theApp.showErrors = true;
    theApp.m_evnt_mgr.Initialize(ev, false);
    theApp.m_evnt_mgr.ShowEventWindow();
    QTimer watch;
    bool reported = false;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        std::lock_guard<std::mutex> l(theApp.registry);
        if (!reported && theApp.windowThreads.empty()) {
            reported = true;
            std::cout << "window closed" << std::endl;
        }
    });
    watch.start(100);

    auto input = qvrtest::onStdinLines(app, [&](const std::string& line) {
        if (line.rfind("status ", 0) == 0) {
            device.snmpResponder()->set({devsim::snmpoid::kStatus, "hex", line.substr(7)});
        } else if (line == "cancel") {
            cupsCancelJob("t100", jobId);
        } else if (line == "saved") {
            std::wstring saved = L"<devicelist><printerinfo printername=\"t100\" modelname=\"QVR T100\" ipaddress=\"" +
                                 plat::fromUtf8(address.ip()) + L"\" portname=\"IP_" +
                                 plat::fromUtf8(address.ip()) + L"\" isusb=\"0\"/></devicelist>";
            // The user's configuration file as the main program leaves it, then the saved list.
            const fs::path config = plat::toPath(FileUtil::GetAllUsersFolder()) / "Config.xml";
            if (!fs::exists(config))
                std::ofstream(config) << "<QVRConfig><section id=\"UI\"/></QVRConfig>";
            if (UIConfigMgr::Instance()->SetConfigData1(L"UI", L"devicelist", saved) != 0)
                std::cout << "the device list was not saved" << std::endl;
            theApp.m_evnt_mgr.ShowAlertList(1, 0, 1);
        } else if (line == "silent") {
            // The device and one that takes SNMP requests and answers none, saved.
            std::wstring list = L"<devicelist><printerinfo printername=\"quiet\" modelname=\"QVR T100\" "
                                L"ipaddress=\"" +
                                plat::fromUtf8(quiet.ip()) + L"\" portname=\"IP_" +
                                plat::fromUtf8(quiet.ip()) +
                                L"\" isusb=\"0\"/><printerinfo printername=\"t100\" "
                                L"modelname=\"QVR T100\" ipaddress=\"" +
                                plat::fromUtf8(address.ip()) + L"\" portname=\"IP_" +
                                plat::fromUtf8(address.ip()) + L"\" isusb=\"0\"/></devicelist>";
            if (UIConfigMgr::Instance()->SetConfigData1(L"UI", L"devicelist", list) != 0)
                std::cout << "the device list was not saved" << std::endl;
            theApp.m_evnt_mgr.ShowAlertList(1, 0, 1);
        } else if (line == "three") {
            // The three devices in alert, named by the saved list as the main program saves it.
            auto saved = [](const std::wstring& name, const std::string& ip) {
                return L"<printerinfo printername=\"" + name +
                       L"\" modelname=\"QVR T100\" fullmodelname=\"Calder QVR T100\" ipaddress=\"" +
                       plat::fromUtf8(ip) + L"\" portname=\"IP_" + plat::fromUtf8(ip) + L"\" isusb=\"0\"/>";
            };
            std::wstring list = L"<devicelist>" + saved(L"hq157", address.ip()) +
                                saved(L"hq158", otherAddresses[0].ip()) + saved(L"hq159", otherAddresses[1].ip()) +
                                L"</devicelist>";
            if (UIConfigMgr::Instance()->SetConfigData1(L"UI", L"devicelist", list) != 0)
                std::cout << "the device list was not saved" << std::endl;
            EventExecutive& exec = theApp.m_evnt_mgr;
            StateControl& states = AlertListLogicClass::Instance()->m_state_mgr;
            const unsigned char jam[8] = {0x04, 0x10, 0, 0, 0x0A, 0x14, 0x1E, 0x28};
            const unsigned char cover[8] = {0x04, 0x20, 0, 0, 0x0A, 0x14, 0x1E, 0x28};
            const struct {
                std::string ip;
                const unsigned char* status;
                const wchar_t* text;
            } alerts[] = {{address.ip(), jam, L"Paper jam in Tray 1"},
                          {otherAddresses[0].ip(), cover, L"Front cover open"},
                          {otherAddresses[1].ip(), cover, L"Front cover open"}};
            for (const auto& a : alerts) {
                DeviceStatusEntry entry;
                entry.device.ipAddress = entry.device.portName = entry.device.printerName = plat::fromUtf8(a.ip);
                entry.device.readCommunity = L"public";
                entry.device.modelName = L"QVR T100";
                std::memcpy(entry.status, a.status, sizeof entry.status);
                entry.statusText = a.text;
                exec.FillDisplayName(entry);
                states.Update(EventExecutive::DeviceKey(entry.device), entry.status, entry.statusText, entry);
            }
            states.updateAllStates();
            exec.ShowAlertList(1, 0, 1);
        } else if (line == "list") {
            EventExecutive& exec = theApp.m_evnt_mgr;
            DeviceStatusEntry entry;
            exec.GetAlertXMLNode(exec.CurrentEvent(), entry);
            std::wstring text;
            std::wstring level;
            exec.GetNewState(text, entry.status, level);
            entry.device = exec.Device();
            entry.statusText = text;
            entry.displayName = L"t100";
            entry.device.preferredModelName = L"Calder QVR T100";
            StateControl& states = AlertListLogicClass::Instance()->m_state_mgr;
            states.Update(EventExecutive::DeviceKey(entry.device), entry.status, text, entry);
            states.updateAllStates();
            exec.ShowAlertList(1, 0, 1);
        }
    });
    // exit() rather than quit(): a window may refuse quit().
    QTimer::singleShot(qvrtest::browserTestMs(180000), &app, [&app] { app.exit(0); });
    int rc = app.exec();
    theApp.ExitInstance();
    ViewHost::DestroyInstance();
    std::error_code ec;
    fs::remove_all(dir, ec);
    ::close(quietSocket);
    return rc;
}
