// The callback's print-job events against a private CUPS queue of a devsim network device: which
// switches of the alert settings open the device's alert window for which of its states.
#include "AlertThread.h"
#include "CAlertWindow.h"
#include "CQVRAlertApp.h"
#include "CTavTaskNotifyCallback.h"
#include "alertcore/StatusInfoDecoder.h"

#include "AlertAppTestSupport.h"
#include "FakeTask.h"
#include "common/FileUtil.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/clock.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "tavrecords/TavRecords.h"

#include <QApplication>

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace Alert;

namespace fs = std::filesystem;

namespace {

// The three switches of the alert settings file.
void writeSettings(bool printing, bool warnings, bool errors)
{
    const fs::path file = plat::toPath(FileUtil::GetAllUsersFolder()) / "AlertSetting" / "alertsettings.xml";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<alertsettings><printeralert><when><printing>" << (printing ? 1 : 0)
                        << "</printing><errorcancontinue>" << (warnings ? 1 : 0)
                        << "</errorcancontinue><onerror><enabled>" << (errors ? 1 : 0)
                        << "</enabled></onerror></when></printeralert></alertsettings>";
}

// A task whose record is the monitor record the fill gives (a 4096-byte buffer cut to its size).
template <class Fill> void taskOf(alerttest::FakeTask& task, Fill fill)
{
    task.record.assign(4096, 0);
    ULONG got = 4096;
    ASSERT_TRUE(fill(task.record.data(), &got));
    task.record.resize(got);
}

// The spooler task of the queue "t100".
void spoolerTask(alerttest::FakeTask& task)
{
    taskOf(task, [](BYTE* r, ULONG* size) {
        return TavRecords::FillSpoolerMonitor(r, size, 0x100, L"t100", L"driver", L"");
    });
}

} // namespace

TEST(AlertProgramSpooler, SwitchesChooseTheStatesThatOpenTheWindow)
{
    alertapptest::useOffscreenApplication();
    auto previous = plat::setClock(std::make_shared<alertapptest::QuickClock>());
    alertapptest::installPage("StatusInfo.xml");
    qvrtest::LoopbackAddress address;
    auto device = alertapptest::networkDevice(address.ip(), "00 00 00 00 00 00 00 00");
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("t100", "socket://" + address.ip()));

    CQVRAlertApp& app = CQVRAlertApp::Instance();
    app.SetQuit([] {});
    app.InitUIMgr();
    alerttest::FakeTask task;
    spoolerTask(task);
    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();

    struct Case {
        const char* what;
        bool printing, warnings, errors;
        const char* status;
        ULONG data;
        bool window;
    } cases[] = {
        {"warnings wanted, a warning", true, true, false, "02 00 00 05 00 00 00 00", 0x100, true},
        {"errors only, a warning", true, false, true, "02 00 00 05 00 00 00 00", 0x100, false},
        {"errors only, an error", true, false, true, "04 10 00 00 00 00 00 00", 0x100, true},
        {"both, an error", true, true, true, "04 10 00 00 00 00 00 00", 0x100, true},
        {"no job added", true, true, true, "04 10 00 00 00 00 00 00", 0x200, false},
        {"printing switch off", false, true, true, "04 10 00 00 00 00 00 00", 0x100, false},
        // Neither kind wanted: the information state still shows.
        {"neither, information", true, false, false, "01 00 00 01 00 00 00 00", 0x100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.printing, c.warnings, c.errors);
        device->snmpResponder()->set({devsim::snmpoid::kStatus, "hex", c.status});
        EXPECT_EQ(callback->OnEventNotify(1, c.data, &task), S_OK);
        {
            std::lock_guard<std::mutex> l(app.registry);
            EXPECT_EQ(app.windowThreads.count(plat::fromUtf8(address.ip())), c.window ? 1u : 0u);
        }
        app.EndAllThreads(10000);
    }
    app.ExitInstance();
    plat::setClock(previous);
}

TEST(AlertProgramSpooler, WindowChecksRewriteOnChangeAndEndAfterTheJob)
{
    alertapptest::useOffscreenApplication();
    alertapptest::installPage("StatusInfo.xml");
    alertapptest::installPage("AlertWindow.xml");
    qvrtest::LoopbackAddress address;
    auto device = alertapptest::networkDevice(address.ip(), "02 00 00 05 00 00 00 00", alertapptest::kNoJobs);
    const fs::path dir = qvrtest::currentHome().tmp() / "device";
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("t100", "socket://" + address.ip()));
    ASSERT_TRUE(lab.stop("t100"));
    const fs::path job = dir / "job.txt";
    std::ofstream(job) << "a page\n";
    const int jobId = cupsPrintFile("t100", job.c_str(), "held", 0, nullptr);
    ASSERT_GT(jobId, 0);

    CQVRAlertApp& app = CQVRAlertApp::Instance();
    alerttest::FakeTask task;
    spoolerTask(task);
    EventExecutive::Event ev;
    ASSERT_TRUE(ev.Initialize(&task, 1, 0x100));

    struct Seen {
        std::wstring text;
        bool rewritten = false;
    };
    std::vector<Seen> seen;
    int completedAfterFirst = -1;
    unsigned afterSecond = 0;
    AlertThread thread([&](AlertThread& self) {
        CAlertWindow window;
        window.Initialize(ev, &self);
        const fs::path page = plat::toUtf8(window.PagePath());
        // One check with the page file removed first: its answer and whether the page came back.
        auto check = [&] {
            fs::remove(page);
            Seen s;
            s.text = window.OnUpdateStatus();
            s.rewritten = fs::exists(page);
            seen.push_back(s);
        };
        app.showWarnings = false;
        check(); // a warning not shown: answered, not rewritten
        app.showWarnings = true;
        check(); // shown now: rewritten
        check(); // the same bytes: not rewritten again
        cupsCancelJob("t100", jobId);
        check(); // the job is done: first check
        completedAfterFirst = window.CompletedChecks();
        check(); // second check ends the window
        self.Post(WM_QUIT_THREAD); // behind what the checks posted
        afterSecond = self.Get().message;
    });
    // The window's view goes on the GUI thread, which is served while the thread runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!thread.Ended() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.Join();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].text, L"Toner low (Black)");
    EXPECT_FALSE(seen[0].rewritten);
    EXPECT_EQ(seen[1].text, L"Toner low (Black)");
    EXPECT_TRUE(seen[1].rewritten);
    EXPECT_FALSE(seen[2].rewritten);
    EXPECT_EQ(seen[3].text, L"Print Job Completed");
    EXPECT_EQ(completedAfterFirst, 1);
    EXPECT_EQ(seen[4].text, L"Print Job Completed");
    EXPECT_EQ(afterSecond, WM_THREAD_EXIT);
}

// The DeviceAlert tick that sees no change keeps the program, and so the device's alert window,
// while the device's queue holds this user's job; the first tick after the job left ends it. The
// device (devsim's own) has no job table object, which holds no job.
TEST(AlertProgramSpooler, TheTickKeepsTheWindowWhileItsJobIsQueued)
{
    alertapptest::useOffscreenApplication();
    auto previous = plat::setClock(std::make_shared<alertapptest::QuickClock>());
    alertapptest::installPage("StatusInfo.xml");
    alertapptest::installPage("AlertWindow.xml");
    qvrtest::LoopbackAddress address;
    auto device = alertapptest::networkDevice(address.ip(), "02 00 00 05 00 00 00 00");
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("t100", "socket://" + address.ip()));
    ASSERT_TRUE(lab.stop("t100"));
    const fs::path job = qvrtest::currentHome().tmp() / "job.txt";
    std::ofstream(job) << "a page\n";
    const int jobId = cupsPrintFile("t100", job.c_str(), "held", 0, nullptr);
    ASSERT_GT(jobId, 0);
    writeSettings(true, true, false);

    CQVRAlertApp& app = CQVRAlertApp::Instance();
    app.SetQuit([] {});
    app.InitUIMgr();
    alerttest::FakeTask spooler;
    spoolerTask(spooler);
    alerttest::FakeTask tick;
    taskOf(tick, [](BYTE* r, ULONG* size) { return TavRecords::FillCustomMonitor(r, size, 0xFF0003, 60000); });
    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();
    auto windowOpen = [&] {
        std::lock_guard<std::mutex> l(app.registry);
        return app.windowThreads.count(plat::fromUtf8(address.ip())) == 1;
    };

    EXPECT_EQ(callback->OnEventNotify(1, 0x100, &spooler), S_OK);
    ASSERT_TRUE(windowOpen());
    const int quits = app.QuitCount();
    EXPECT_EQ(callback->OnEventNotify(2, 0, &tick), S_OK);
    EXPECT_EQ(app.QuitCount(), quits) << "the job is still queued";
    EXPECT_TRUE(windowOpen());

    cupsCancelJob("t100", jobId);
    EXPECT_EQ(callback->OnEventNotify(2, 0, &tick), S_OK);
    EXPECT_GT(app.QuitCount(), quits) << "the queue is empty: the program ends, and its window";
    app.EndAllThreads(10000);
    app.ExitInstance();
    plat::setClock(previous);
}
