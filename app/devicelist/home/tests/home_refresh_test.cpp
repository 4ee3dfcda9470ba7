// The home page's refresh of the selected device: the groups read it off the window's thread and
// the end comes back to the page by a queued call, for a device that answers and one that does not.
#include "home/WexHomeCodeCntrl.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIManager.h"
#include "ViewHost.h"
#include "common/FileUtil.h"
#include "details/WorkerPark.h"
#include "devicelist/DeviceList.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "home/CHomeMainFrm.h"
#include "home/CHomeView.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"
#include "uimanager/HtmlView.h"

namespace fs = std::filesystem;

namespace {

// Records the main view's script calls with their arguments, "name(a,b)".
class RecordingView : public IHtmlView {
public:
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT*) override
    {
        std::wstring call = method + L"(";
        for (UINT i = params != nullptr ? params->cArgs : 0; i > 0; --i) {
            const VARIANT& v = params->rgvarg[i - 1];
            call += (v.vt == VT_BSTR ? v.bstrVal.str() : std::wstring(L"?")) + (i > 1 ? L"," : L"");
        }
        calls.push_back(call + L")");
        return ScriptCall::Done;
    }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
    std::vector<std::wstring> calls;
};

// A simulated network device on its own loopback address, with the page set's layout and OID
// table where the groups read them.
struct Device {
    Device()
    {
        const fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
        fs::create_directories(scripts / "WexHomeUI");
        const fs::path pages = fs::path(QVR_PAGE_FIXTURES);
        fs::copy_file(pages / "OID.xml", scripts / "OID.xml", fs::copy_options::overwrite_existing);
        fs::copy_file(pages / "WexHomeUI" / "HomeUIInfo.xml", scripts / "WexHomeUI" / "HomeUIInfo.xml",
                      fs::copy_options::overwrite_existing);
        const std::string xml = "<device model=\"QL-100\"><snmp><status>01 00 00 05 50 32 0A 00</status>"
                                "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"QL-100\"/>"
                                "</snmp></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.rawPort = 0;
        o.snmpResponder = true;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, QVR_DEVSIM_FIXTURES), o);
        device->start();
    }
    ~Device() { device->stop(); }
    PrinterInfo entry() const
    {
        PrinterInfo p;
        p.uniqueid = 4;
        p.ipaddress = plat::fromUtf8(address.ip());
        p.fullmodelname = L"QL-100";
        p.modelname = L"QL-100";
        p.isinfoavailable = 1;
        p.isqvrsupported = 1;
        p.status = 2; // it answered the last status pass
        return p;
    }
    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
};

// A page event's answer, or "<untouched>".
std::wstring send(ILogicClass& logic, const wchar_t* event)
{
    std::vector<wchar_t> buffer(10240, 0);
    std::wcscpy(buffer.data(), L"<untouched>");
    logic.OnEvent(L"WexHomeCodeCntrl", event, L"", buffer.data());
    return buffer.data();
}

} // namespace

// A device that stopped answering: the refresh answers "reading" at once, the window's thread
// serves its events while the groups wait on the device, and the page hears the end once it
// answers again.
TEST(HomeCodeControl, PageRefreshReadsOffTheWindowsThreadAndTellsThePageItsEnd)
{
    qvrtest::qtApp();
    DeviceList::DeleteInstance();
    Device dev;
    RecordingView view;
    UIManager* ui = UIManager::Instance();
    ui->EnterUIMode(2);
    ui->RegisterHtmlView(&view);
    std::optional<QVR::UI::HOME::WexHomeCodeCntrl> code;
    code.emplace();
    code->initLogicClass(ui);
    DeviceList::CreateInstance()->AssignSelectedPrinter(dev.entry());

    const auto ended = [&] {
        return !view.calls.empty() && view.calls.back().rfind(L"pageRefreshed", 0) == 0;
    };
    const std::vector<std::wstring> loaded = {L"loadSummaryAndDetailInfo(false)", L"pageRefreshed(4,true)"};
    // Silent: the window's thread serves a timer and the page's events while the groups wait.
    const auto asked = [&dev, before = dev.device->snmpResponder()->requestCount()] {
        return dev.device->snmpResponder()->requestCount() > before;
    };
    dev.device->snmpResponder()->dropNext(1000000);
    EXPECT_EQ(send(*code, L"PAGE_REFRESH"), L"reading");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return ticks >= 30 && asked(); }, 20));
    EXPECT_EQ(send(*code, L"GET_STATUS"), L"<untouched>"); // no status monitor here
    EXPECT_TRUE(view.calls.empty());                      // the device has not answered yet
    // The device answers again: the read ends and the page hears it.
    dev.device->snmpResponder()->dropNext(0);
    EXPECT_TRUE(qvrtest::PumpUntil(ended, 25));
    timer.stop();
    EXPECT_EQ(view.calls, loaded);
    // A device that answers at once.
    view.calls.clear();
    EXPECT_EQ(send(*code, L"PAGE_REFRESH"), L"reading");
    EXPECT_TRUE(qvrtest::PumpUntil(ended, 25));
    EXPECT_EQ(view.calls, loaded);

    // A refresh that a newer one overtook tells the page nothing; the newer one's end is told.
    dev.device->snmpResponder()->dropNext(1000000);
    view.calls.clear();
    const int requests = dev.device->snmpResponder()->requestCount();
    EXPECT_EQ(send(*code, L"PAGE_REFRESH"), L"reading");
    EXPECT_TRUE(
        qvrtest::PumpUntil([&] { return dev.device->snmpResponder()->requestCount() > requests; }, 20));
    dev.device->snmpResponder()->dropNext(0);
    EXPECT_EQ(send(*code, L"PAGE_REFRESH"), L"reading");
    EXPECT_TRUE(qvrtest::PumpUntil(ended, 25));
    qvrtest::PumpUntil([] { return false; }, 0);
    EXPECT_EQ(view.calls, loaded);

    // Leaving drops the end of a read still running.
    view.calls.clear();
    EXPECT_EQ(send(*code, L"PAGE_REFRESH"), L"reading");
    code->unInitLogicClass();
    qvrtest::PumpUntil([] { return false; }, 0);
    EXPECT_TRUE(view.calls.empty());
    code.reset(); // its read ends before the device list it reads goes
    ui->EnterUIMode(1);
    DeviceList::DeleteInstance();
}

// The home frame closed while its page refresh waits on a device that drops every request: the
// window's thread is back well within one SNMP time-out, the read stops and ends on the worker
// park, and its end reaches no page.
TEST(HomeCodeControl, ClosingTheHomeWhileASilentDeviceIsReadDoesNotWaitOnIt)
{
    qvrtest::qtApp();
    DeviceList::DeleteInstance();
    Device dev;
    RecordingView page;
    UIManager* ui = UIManager::Instance();
    const fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
    ASSERT_TRUE(ViewHost::Instance()->Start(scripts, {scripts}));
    DeviceList::CreateInstance()->AssignSelectedPrinter(dev.entry());
    auto frame = std::make_unique<CHomeMainFrm>();
    auto* view = frame->findChild<CHomeView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->CodeControl(), nullptr);
    ui->RegisterHtmlView(&page);

    dev.device->snmpResponder()->dropNext(1000000);
    const int before = dev.device->snmpResponder()->requestCount();
    EXPECT_EQ(send(*view->CodeControl(), L"PAGE_REFRESH"), L"reading");
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return dev.device->snmpResponder()->requestCount() > before; }, 20));
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_TRUE(frame->close());
    frame.reset();
    const auto closed = std::chrono::steady_clock::now() - closing;
    EXPECT_LT(closed, std::chrono::milliseconds(500)) // one SNMP time-out is 1000 ms
        << std::chrono::duration_cast<std::chrono::milliseconds>(closed).count() << " ms";
    // The read was told to stop: once the device answers again it ends the command it is in and
    // reads nothing more (a whole load asks the device far more often).
    const int atClose = dev.device->snmpResponder()->requestCount();
    dev.device->snmpResponder()->dropNext(0);
    QVR::DetailInfo::WorkerPark::JoinAll();
    EXPECT_LT(dev.device->snmpResponder()->requestCount() - atClose, 8);
    qvrtest::PumpUntil([] { return false; }, 0);
    EXPECT_TRUE(page.calls.empty());
    ui->RegisterHtmlView(nullptr);
    ui->EnterUIMode(1);
    ViewHost::DestroyInstance();
    DeviceList::DeleteInstance();
}
