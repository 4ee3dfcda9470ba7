// The alert program's threads and callback in one process under the offscreen platform: one
// alert window per device, the ending window's device free for a new one at once, a quit that
// joins open windows, the alert list from the tray, and the events and statuses that end the
// program.
#include "AlertThread.h"
#include "CAlertWindow.h"
#include "CQVRAlertApp.h"
#include "CTavTaskNotifyCallback.h"
#include "alertcore/AlertListLogicClass.h"
#include "alertcore/CQVRPopupDlg.h"
#include "alertcore/UIManager.h"

#include "AlertAppTestSupport.h"
#include "FakeTask.h"
#include "alertcore/SortedAlertList.h"
#include "common/FileUtil.h"
#include "plat/clock.h"
#include "plat/path.h"
#include "plat/xml.h"
#include "tavrecords/TavRecords.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace Alert;
using alerttest::FakeTask;

namespace {

// Serves the GUI thread until the condition holds (at most 20 s).
bool serveUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The alert windows on screen.
int alertWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("popup:alert.")))
            ++n;
    return n;
}

// A spooler task's record for a printer and port.
void spoolerTask(FakeTask& task, const wchar_t* printer, const wchar_t* port)
{
    task.record.assign(4096, 0);
    ULONG got = 4096;
    ASSERT_TRUE(TavRecords::FillSpoolerMonitor(task.record.data(), &got, 0x100, printer, L"driver", port));
    task.record.resize(got);
}

class AlertProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        alertapptest::useOffscreenApplication();
        previous_ = plat::setClock(std::make_shared<alertapptest::QuickClock>());
        app().SetQuit([this] { ++quits; });
    }
    void TearDown() override
    {
        app().ExitInstance();
        serveUntil([] { return alertWindows() == 0; });
        plat::setClock(previous_);
    }
    static CQVRAlertApp& app() { return CQVRAlertApp::Instance(); }
    // Opens (or wakes) the window of a printer on a USB port through the program's executive.
    void showWindow(const wchar_t* printer, const wchar_t* port)
    {
        FakeTask task;
        spoolerTask(task, printer, port);
        EventExecutive::Event ev;
        ASSERT_TRUE(ev.Initialize(&task, 1, 0x100));
        app().m_evnt_mgr.Initialize(ev, true);
        app().m_evnt_mgr.ShowEventWindow();
    }
    std::size_t windowsListed()
    {
        std::lock_guard<std::mutex> l(app().registry);
        return app().windowThreads.size();
    }

    std::atomic<int> quits{0};
    std::shared_ptr<plat::Clock> previous_;
};

} // namespace

TEST_F(AlertProgram, OneWindowPerDeviceAndAQuitJoinsThem)
{
    // The identity-only executive keys the spooler device by its address, empty here: the
    // device key comes from the port once the kind is known, so give each printer its own port.
    showWindow(L"first", L"USB005");
    EXPECT_EQ(windowsListed(), 1u);
    showWindow(L"first", L"USB005");
    EXPECT_EQ(windowsListed(), 1u);
    ASSERT_TRUE(serveUntil([] { return alertWindows() == 1; }));
    EXPECT_TRUE(app().m_evnt_mgr.HideEventWindow());

    // An ending window leaves the map at once: a new event for its device opens a new one.
    std::shared_ptr<AlertThread> ending;
    {
        std::lock_guard<std::mutex> l(app().registry);
        ending = app().windowThreads.begin()->second;
    }
    ending->Post(WM_THREAD_EXIT);
    ASSERT_TRUE(serveUntil([this] { return windowsListed() == 0; }));
    ASSERT_TRUE(serveUntil([&ending] { return ending->Ended(); }));
    ending.reset();
    EXPECT_EQ(quits.load(), 1); // the last window went while no list and no callback ran
    EXPECT_FALSE(app().m_evnt_mgr.HideEventWindow());
    showWindow(L"first", L"USB005");
    EXPECT_EQ(windowsListed(), 1u);
    ASSERT_TRUE(serveUntil([] { return alertWindows() == 1; }));

    // A quit with the window open ends and joins its thread.
    app().EndAllThreads(10000);
    EXPECT_EQ(windowsListed(), 0u);
    ASSERT_TRUE(serveUntil([] { return alertWindows() == 0; }));
}

TEST_F(AlertProgram, AlertListFromTheTrayKeepsTheProgram)
{
    app().InitUIMgr();
    // The list's page file missing: it is written from its template when the list opens.
    std::error_code ec;
    std::filesystem::remove(SortedAlertList::DefaultFile(), ec);
    app().m_evnt_mgr.ShowAlertList(1, 0, 0);
    UIManager* ui = UIManager::Instance();
    ASSERT_TRUE(serveUntil([ui] { return ui->ModelessPopup() != nullptr; }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(ui->ModelessPopup()->isVisible());
    plat::xml::ParseResult page = plat::xml::parseFile(SortedAlertList::DefaultFile());
    ASSERT_TRUE(page.doc);
    EXPECT_NE(plat::xml::selectSingle(page.doc.get(), "/AlertList/sortedlist"), nullptr);
    EXPECT_NE(plat::xml::serializeNode(reinterpret_cast<xmlNode*>(page.doc.get())).find("AlertList.xslt"),
              std::string::npos);
    app().m_evnt_mgr.ShowAlertList(1, 0, 1);
    ASSERT_TRUE(serveUntil([ui] { return ui->ModelessPopup() != nullptr && ui->ModelessPopup()->isVisible(); }));
    {
        std::lock_guard<std::mutex> l(app().registry);
        EXPECT_TRUE(app().listThread != nullptr);
    }
    EXPECT_EQ(quits.load(), 0);

    // Shown from the tray right after its close, while its thread still ends: the list opens
    // again and the program goes on.
    std::weak_ptr<AlertThread> closed;
    {
        std::lock_guard<std::mutex> l(app().registry);
        closed = app().listThread;
    }
    ui->SendMessageToScreen(UIManager::kAlertListScreen, CQVRPopupDlg::kCancel, 0, 0);
    app().m_evnt_mgr.ShowAlertList(1, 0, 1);
    ASSERT_TRUE(serveUntil([&closed, ui] {
        const std::shared_ptr<AlertThread> old = closed.lock();
        std::lock_guard<std::mutex> l(app().registry);
        return (!old || old->Ended()) && app().listThread && app().listThread != old &&
               ui->ModelessPopup() != nullptr && ui->ModelessPopup()->isVisible();
    }));
    EXPECT_EQ(quits.load(), 0);

    // The popup's cancel ends the list; with no window the program ends.
    ui->SendMessageToScreen(UIManager::kAlertListScreen, CQVRPopupDlg::kCancel, 0, 0);
    ASSERT_TRUE(serveUntil([] {
        std::lock_guard<std::mutex> l(app().registry);
        return !app().listThread;
    }));
    ASSERT_TRUE(serveUntil([this] { return quits.load() == 1; }));
}

TEST_F(AlertProgram, EventsAndStatusesThatEndTheProgram)
{
    app().InitUIMgr();
    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();
    FakeTask menu;
    menu.record.assign(4096, 0);
    ULONG got = 4096;
    ASSERT_TRUE(TavRecords::FillTrayMonitor(menu.record.data(), &got, 0x50001, 0, 0, L"", L"", L"key"));
    menu.record.resize(got);
    FakeTask timer;
    timer.record.assign(4096, 0);
    got = 4096;
    ASSERT_TRUE(TavRecords::FillCustomMonitor(timer.record.data(), &got, 0xFF0003, 60000));
    timer.record.resize(got);
    FakeTask snmp;
    snmp.record.assign(4096, 0);
    got = 4096;
    ASSERT_TRUE(TavRecords::FillSNMPAgentMonitor(snmp.record.data(), &got, "127.0.0.1", "public", 0x06));
    snmp.record.resize(got);

    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        int quits;
    } cases[] = {
        // A tray command other than 4 does nothing; nothing is open, so the program ends.
        {"menu 3", [&] { return callback->OnEventNotify(1, 3, &menu); }, 1},
        // A DeviceAlert tick without states ends it (auto-close) and so does the call's end.
        {"device alert", [&] { return callback->OnEventNotify(2, 0, &timer); }, 2},
        {"quit", [&] { return callback->OnStatusNotify(0, 0xFF0006, nullptr); }, 1},
        // A removed task's device leaves an empty alert list: the program ends.
        {"removed", [&] { return callback->OnStatusNotify(3, 0xFF0005, &snmp); }, 1},
        {"class 3", [&] { return callback->OnStatusNotify(3, 0x30001, &snmp); }, 1},
        {"removed without task", [&] { return callback->OnStatusNotify(3, 0xFF0005, nullptr); }, 0},
        {"other status", [&] { return callback->OnStatusNotify(3, 0x10001, &snmp); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = quits.load();
        EXPECT_EQ(c.call(), S_OK);
        EXPECT_EQ(quits.load() - before, c.quits);
    }

    // Tray command 4 shows the list: the program keeps running.
    const int before = quits.load();
    EXPECT_EQ(callback->OnEventNotify(1, 4, &menu), S_OK);
    EXPECT_EQ(quits.load(), before);
    {
        std::lock_guard<std::mutex> l(app().registry);
        EXPECT_TRUE(app().listThread != nullptr);
    }
    ASSERT_TRUE(serveUntil([] {
        UIManager* ui = UIManager::Instance();
        return ui->ModelessPopup() != nullptr && ui->ModelessPopup()->isVisible();
    }));
    // While the list is shown, a device leaving it (its task removed, its state information only)
    // ends nothing: the list stays until the user closes it.
    EXPECT_EQ(callback->OnStatusNotify(3, 0xFF0005, &snmp), S_OK);
    EXPECT_EQ(callback->OnStatusNotify(3, 0x30001, &snmp), S_OK);
    EXPECT_EQ(quits.load(), before);
    EXPECT_TRUE(UIManager::Instance()->ModelessPopup() != nullptr);
}

TEST_F(AlertProgram, QuitStatusSavesTheDeviceStatesWhenErrorsAreOn)
{
    namespace fs = std::filesystem;
    const fs::path settings =
        plat::toPath(FileUtil::GetAllUsersFolder()) / "AlertSetting" / "alertsettings.xml";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "<alertsettings><printeralert><when><onerror><enabled>1</enabled></onerror>"
                               "</when></printeralert></alertsettings>";
    // The UI manager lays out the page folder first (the layout's own AlertList.xml among its files),
    // so the saved list goes in after it.
    app().InitUIMgr();
    const fs::path list = SortedAlertList::DefaultFile();
    fs::create_directories(list.parent_path());
    std::ofstream(list) << "<AlertList><sortedlist ticks=\"3\"/><DevStates timestamp=\"\" autoclose=\"false\">"
                           "<device name=\"USB001\"><state id=\"0\" value=\"0410000000000000\" descr=\"Jam\"/>"
                           "</device></DevStates></AlertList>";
    StateControl& states = AlertListLogicClass::Instance()->m_state_mgr;
    ASSERT_EQ(states.LoadSortedList(), S_OK);
    EXPECT_FALSE(states.AutoClose());

    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();
    EXPECT_EQ(callback->OnStatusNotify(0, 0xFF0006, nullptr), S_OK);
    EXPECT_EQ(quits.load(), 1);
    app().ExitInstance();
    plat::xml::ParseResult r = plat::xml::parseFile(list);
    ASSERT_TRUE(r.doc);
    xmlNode* saved = plat::xml::selectSingle(r.doc.get(), "/AlertList/DevStates");
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(plat::xml::attributeOr(saved, "timestamp"), "");
    EXPECT_EQ(plat::xml::attributeOr(saved, "autoclose"), "false");
    xmlNode* state = plat::xml::selectSingle(r.doc.get(), "/AlertList/DevStates/device[@name='USB001']/state");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(plat::xml::attributeOr(state, "value"), "0410000000000000");
}
