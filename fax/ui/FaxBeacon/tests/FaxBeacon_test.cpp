// The fax tray as a user meets it: jobs handed over the tray pipe, a scripted fax server's journal
// giving their outcomes, the balloons, the menu and the journal, the store between runs, the idle
// end, the icon on a desktop bus, and the program itself.
#include "CPipeManagerWindow.h"
#include "CTrayManagerWindow.h"
#include "FaxBeaconRecords.h"
#include "TrackedJobs.h"

#include "CFaxRelayModule.h"
#include "fax_agents.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PipeServer.h>
#include <faxcommon/RegistryUtil.h>

#include <faxcore/TelvoLib.h>

#include <plat/clock.h>
#include <plat/com_registration.h>
#include <plat/folders.h>
#include <plat/library.h>
#include <plat/msgloop.h>
#include <plat/msgwindow.h>
#include <plat/pipe.h>
#include <plat/registry.h>
#include <plat/system.h>
#include <plat/text.h>

#include <platbus/bus.h>
#include <qvrtest/child.h>
#include <qvrtest/cupslab.h>
#include <qvrtest/fakeclock.h>
#include <qvrtest/loopback.h>
#include <qvrtest/notificationservice.h>
#include <qvrtest/notifieritem.h>
#include <qvrtest/privatebus.h>
#include <qvrtest/qtapp.h>
#include <qvrtest/required.h>
#include <qvrtest/smallfs.h>
#include <qvrtest/statusnotifierwatcher.h>
#include <qvrtest/xserver.h>

#include <QAction>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace faxbeacon;

// The notification area of the tests: what the tray showed, and the icon's events on demand.
class RecordingIcon final : public ITrayIconShell {
public:
    struct Record {
        bool added = false, deleted = false;
        QString tip;
        std::vector<QString> balloons;
        QMenu* menu = nullptr;
        Notify notify;
    };
    explicit RecordingIcon(std::shared_ptr<Record> r) : r_(std::move(r)) {}
    bool Add(Notify notify) override
    {
        r_->added = true;
        r_->notify = std::move(notify);
        return true;
    }
    void SetIcon(const QIcon&) override {}
    void SetTip(const QString& tip) override { r_->tip = tip; }
    void SetMenu(QMenu* menu) override { r_->menu = menu; }
    void ShowBalloon(const QString&, const QString& text) override
    {
        r_->balloons.push_back(text);
        r_->notify(NIN_BALLOONSHOW);
    }
    void Delete() override { r_->deleted = true; }

private:
    std::shared_ptr<Record> r_;
};

// Serves the window messages and the GUI loop until `done` or five seconds passed.
template <typename F> bool spinUntil(F done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        plat::dispatchMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}
void spin()
{
    for (int i = 0; i < 5; ++i) {
        plat::dispatchMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A journal entry of the server.
FaxJournalEntry Entry(std::uint32_t job, std::uint32_t state, const std::wstring& recipient = L"0891234567")
{
    FaxJournalEntry e{};
    e.JobID = job;
    e.JobState = state;
    e.Time = {2026, 12, 1, 28, 10, 30, 45, 0};
    SetFieldText(e.Recipient, recipient);
    return e;
}

// The fax server of the tests on this computer: the journal of each port as the test sets it. A
// held server takes each request and answers only once let go.
class ScriptedServer {
public:
    explicit ScriptedServer(bool answer = true)
        : core_("ScriptedServer",
                [this, answer](const faxpipe::PipeCaller&, std::string& request, faxpipe::PipeReply& reply) {
                    std::unique_lock<std::mutex> l(lock_);
                    const std::wstring port = faxpipe::GetText16(request, 12, 4096);
                    requests_.push_back(port);
                    letGo_.wait(l, [this] { return !held_; });
                    if (!answer) {
                        // Taken and never answered: the reply is held until the server ends.
                        unanswered_.push_back(reply.defer());
                        return S_OK;
                    }
                    std::string out(4, '\0');
                    faxpipe::PutU32(out, 0, entrySize_);
                    for (const FaxJournalEntry& e : journal_[port]) {
                        out.append(reinterpret_cast<const char*>(&e), sizeof e);
                        out.append(entrySize_ - sizeof e, '\0');
                    }
                    reply.set(out);
                    return S_OK;
                })
    {
        started_ = SUCCEEDED(core_.Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)));
    }
    ~ScriptedServer()
    {
        Hold(false);
        core_.Stop();
    }
    bool started() const { return started_; }
    void Hold(bool held)
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            held_ = held;
        }
        letGo_.notify_all();
    }
    void Set(const std::wstring& port, std::vector<FaxJournalEntry> entries)
    {
        std::lock_guard<std::mutex> l(lock_);
        journal_[port] = std::move(entries);
    }
    void SetEntrySize(std::uint32_t size)
    {
        std::lock_guard<std::mutex> l(lock_);
        entrySize_ = size;
    }
    std::vector<std::wstring> Requests()
    {
        std::lock_guard<std::mutex> l(lock_);
        return requests_;
    }

private:
    std::mutex lock_;
    std::condition_variable letGo_;
    bool held_ = false;
    std::map<std::wstring, std::vector<FaxJournalEntry>> journal_;
    std::vector<std::wstring> requests_;
    std::uint32_t entrySize_ = 860;
    std::vector<std::shared_ptr<faxpipe::DeferredReply>> unanswered_;
    faxpipe::PipeServerCore core_;
    bool started_ = false;
};

// The printers the journal library was opened for, and what runs while it is open.
std::vector<std::wstring> g_journals;
std::function<void()> g_whileJournalOpen;
void JournalOpened(const wchar_t* printer)
{
    g_journals.emplace_back(printer);
    if (g_whileJournalOpen)
        g_whileJournalOpen();
}

// An add-job request.
std::string AddJob(std::uint32_t job, const std::wstring& printer, std::uint32_t command = kAddJobsCommand)
{
    FaxBeaconRequest r{};
    r.Command = command;
    r.JobID = job;
    SetFieldText(r.Text, printer);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// One exchange on the tray pipe: the result and the reply.
HRESULT Send(const std::string& request, std::string& reply)
{
    reply.assign(faxpipe::kRequestSize + 16, '\0');
    DWORD length = 0;
    const HRESULT hr = faxpipe::SendMessageReceiveReply(CPipeManagerWindow::PipeName(), request.data(),
                                                        static_cast<DWORD>(request.size()), reply.data(),
                                                        static_cast<DWORD>(reply.size()), &length, 10000);
    reply.resize(SUCCEEDED(hr) ? length : 0);
    return hr;
}

// A private scheduler whose fax queues take jobs.
qvrtest::CupsLab::Options FaxLab()
{
    qvrtest::CupsLab::Options o;
    o.defaultPpd = FAX_PPD;
    o.faxFilter = FAX_FILTER;
    o.faxBackend = FAX_BACKEND;
    return o;
}

void SetTraceJobs(DWORD on)
{
    faxutil::RegWriteDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CALDER\\PC Fax\\FaxBeacon", L"TraceJobs", on);
}

// The tray of one test, on the GUI thread with a recording notification area and the test's journal.
class FaxBeaconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        RegisterFaxBeaconResources();
        icon_ = std::make_shared<RecordingIcon::Record>();
        CTrayManagerWindow::SetTrayIconFactory([r = icon_] { return std::make_unique<RecordingIcon>(r); });
        CTrayManagerWindow::SetJournalLibrary(TEST_JOURNAL);
        journal_.load(TEST_JOURNAL);
        journal_.function<void (*)(void (*)(const wchar_t*))>("SetJournalHook")(&JournalOpened);
        g_journals.clear();
        g_whileJournalOpen = nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override
    {
        window_.reset();
        CTrayManagerWindow::SetTrayIconFactory(nullptr);
        CTrayManagerWindow::SetMenuRunner(nullptr);
        CTrayManagerWindow::SetJournalLibrary({});
        ::unsetenv("TZ");
        ::tzset();
    }
    // The program's windows, made as the program makes them, and (unless told not to wait) their
    // first read of the fax printers the menus show.
    CPipeManagerWindow& Start(bool waitForPrinters = true)
    {
        window_ = std::make_unique<CPipeManagerWindow>([this] { ++quits_; });
        window_->create();
        if (waitForPrinters) {
            EXPECT_TRUE(spinUntil([&] { return !Tray().ReadingPrinters(); }, 60000))
                << "the printers were not read";
        }
        return *window_;
    }
    CTrayManagerWindow& Tray() { return *window_->Tray(); }
    // Hands over the job and waits until the window took it: it is listed, or a round of the
    // window's own timer has already ended a job (the count of jobs alone can stay the same then).
    void Hand(std::uint32_t job, const std::wstring& printer)
    {
        const std::size_t told = Tray().Notifications().size();
        std::string reply;
        ASSERT_EQ(Send(AddJob(job, printer), reply), S_OK);
        const auto listed = [&] {
            const TrackedJobList& jobs = Tray().Jobs();
            return std::any_of(jobs.begin(), jobs.end(),
                               [&](const auto& j) { return j.second.JobID == job; });
        };
        ASSERT_TRUE(spinUntil([&] { return listed() || Tray().Notifications().size() > told; }, 30000));
    }
    // One tick and the round of the journals it started, then the balloon events it caused. A round
    // the window's own timer started (a slow run passes its 3 s) ends first, so this one asks for
    // every job handed over.
    void Tick()
    {
        ASSERT_TRUE(spinUntil([&] { return !Tray().Polling(); }, 60000)) << "the timer's round did not end";
        window_->OnTimer();
        ASSERT_TRUE(spinUntil([&] { return !Tray().Polling(); }, 60000)) << "the round did not end";
        spin();
    }

    plat::QtMessageLoop loop_;
    std::shared_ptr<RecordingIcon::Record> icon_;
    plat::SharedLibrary journal_;
    std::unique_ptr<CPipeManagerWindow> window_;
    int quits_ = 0;
};

std::vector<TrackedJob> JobsOf(const TrackedJobList& list)
{
    std::vector<TrackedJob> out;
    for (const auto& [server, job] : list)
        out.push_back(job);
    return out;
}

} // namespace

TEST(FaxBeaconRecords, AddJobRequestAndJournalReply)
{
    struct Case {
        const char* what;
        std::string message;
        bool taken;
        std::uint32_t job;
        std::wstring printer;
    };
    std::string noEnd = AddJob(7, L"");
    for (std::size_t i = 12; i < noEnd.size(); i += 2)
        noEnd[i] = 'A';
    const std::vector<Case> cases = {
        {"whole", AddJob(5, L"CALDER PC Fax"), true, 5, L"CALDER PC Fax"},
        {"other command", AddJob(5, L"x", kGetJournalCommand), false, 0, L""},
        {"short", AddJob(5, L"x").substr(0, 8203), false, 0, L""},
        {"name without end", noEnd, true, 7, std::wstring(4096, L'A')},
        {"longer", AddJob(9, L"\U0001F4E0 fax") + "tail", true, 9, L"\U0001F4E0 fax"},
    };
    for (const Case& c : cases) {
        std::uint32_t job = 0;
        std::wstring printer;
        EXPECT_EQ(ReadAddJobRequest(c.message, job, printer), c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(job, c.job) << c.what;
            EXPECT_EQ(printer, c.printer) << c.what;
        }
    }

    const FaxJournalEntry e = Entry(5, 24, L"Ann");
    std::string reply(4, '\0');
    faxpipe::PutU32(reply, 0, 900);
    reply.append(reinterpret_cast<const char*>(&e), sizeof e).append(40, '\0');
    reply.append(reinterpret_cast<const char*>(&e), sizeof e).append(10, '\0'); // a part entry is left out
    std::vector<FaxJournalEntry> entries;
    ASSERT_TRUE(ReadJournalReply(reply, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].JobID, 5u);
    EXPECT_EQ(FieldText(entries[0].Recipient), L"Ann");
    faxpipe::PutU32(reply, 0, 859);
    EXPECT_FALSE(ReadJournalReply(reply, entries));
    EXPECT_TRUE(ReadJournalReply(std::string("\x5c\x03\0\0", 4), entries)) << "an empty journal";
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(ReadJournalReply(std::string("\x5c\x03\0", 3), entries));
    EXPECT_EQ(faxpipe::GetU32(BuildJournalRequest(L"Port 1"), 0), 10u);
    EXPECT_EQ(faxpipe::GetText16(BuildJournalRequest(L"Port 1"), 12, 4096), L"Port 1");
}

TEST(FaxBeaconStore, LoadsUpToTheFirstGapAndSavesRenumbered)
{
    const auto put = [](const wchar_t* name, DWORD job, bool message, bool textStatus = false) {
        const std::wstring key = std::wstring(kTrackJobsKey) + L"\\" + name;
        faxutil::RegWriteDword(HKEY_CURRENT_USER, key.c_str(), L"JobID", job);
        if (textStatus)
            faxutil::RegWriteString(HKEY_CURRENT_USER, key.c_str(), L"JobStatus", L"23");
        else
            faxutil::RegWriteDword(HKEY_CURRENT_USER, key.c_str(), L"JobStatus", 23);
        faxutil::RegWriteString(HKEY_CURRENT_USER, key.c_str(), L"ServerName", L"\\\\.");
        faxutil::RegWriteString(HKEY_CURRENT_USER, key.c_str(), L"PrinterName", L"fax");
        faxutil::RegWriteString(HKEY_CURRENT_USER, key.c_str(), L"PortName", L"Port");
        if (message)
            faxutil::RegWriteString(HKEY_CURRENT_USER, key.c_str(), L"Message", L"a\nb");
    };
    put(L"00", 1, true);
    put(L"01", 2, true, true);
    put(L"03", 4, true);
    TrackedJobList list;
    LoadTrackedJobs(list);
    auto jobs = JobsOf(list);
    ASSERT_EQ(jobs.size(), 2u) << "\"03\" is never read";
    EXPECT_EQ(jobs[0].JobID, 1u);
    EXPECT_EQ(jobs[0].Message, L"a\nb");
    EXPECT_EQ(jobs[0].PortName, L"Port");
    EXPECT_EQ(jobs[1].JobStatus, 0u) << "a text state loads as 0";

    // A save renumbers and leaves out the completed job.
    TrackedJobList three;
    for (std::uint32_t id : {10u, 11u, 12u})
        three.emplace(L"\\\\.", TrackedJob(id, L"fax", L"", L""));
    std::next(three.begin())->second.JobStatus = 24;
    SaveTrackedJobs(three);
    LoadTrackedJobs(list);
    jobs = JobsOf(list);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].JobID, 10u);
    EXPECT_EQ(jobs[1].JobID, 12u);
    EXPECT_EQ(jobs[1].PortName, kDefaultPort);
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, std::wstring(kTrackJobsKey) + L"\\02"), ERROR_FILE_NOT_FOUND);

    // An empty list leaves the key, empty.
    SaveTrackedJobs({});
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, kTrackJobsKey), ERROR_SUCCESS);
    std::wstring name;
    EXPECT_EQ(plat::regEnumKey(key.handle(), 0, name), ERROR_NO_MORE_ITEMS);

    // Server and port pairs of the jobs still followed.
    TrackedJobList ports;
    ports.emplace(L"\\\\.", TrackedJob(1, L"a", L"", L"P1"));
    ports.emplace(L"\\\\.", TrackedJob(2, L"b", L"", L"P2"));
    ports.emplace(L"\\\\.", TrackedJob(3, L"c", L"", L"P1"));
    ports.emplace(L"\\\\srv", TrackedJob(4, L"d", L"\\\\srv", L"P1"));
    TrackedJob done(5, L"e", L"\\\\done", L"P9");
    done.JobStatus = 27;
    ports.emplace(done.ServerName, done);
    ServerPortList pairs;
    ASSERT_TRUE(CollectServerPorts(ports, pairs));
    EXPECT_EQ(pairs, (ServerPortList{{L"\\\\.", L"P1"}, {L"\\\\.", L"P2"}, {L"\\\\srv", L"P1"}}));
    EXPECT_EQ(FindTrackedJob(ports, L"\\\\.", 3)->second.PrinterName, L"c");
    EXPECT_EQ(FindTrackedJob(ports, L"\\\\srv", 3), ports.end());
}

// On a full disk a save says it failed and the jobs saved before stay whole.
TEST(FaxBeaconStore, AFullDiskKeepsTheListSavedBefore)
{
    qvrtest::SmallFolder small(plat::userConfigDir() / "qvr" / "registry", 64 * 1024);
    if (!small.mounted())
        QVRTEST_SKIP_UNLESS_CI(small.why());
    TrackedJobList first;
    first.emplace(L"\\\\.", TrackedJob(7, L"fax", L"", L""));
    ASSERT_TRUE(SaveTrackedJobs(first));
    ASSERT_TRUE(small.fill());
    TrackedJobList more = first;
    for (std::uint32_t id = 8; id < 200; ++id)
        more.emplace(L"\\\\.", TrackedJob(id, L"fax with a longer printer name to fill the store", L"", L""));
    EXPECT_FALSE(SaveTrackedJobs(more));
    TrackedJobList saved;
    LoadTrackedJobs(saved);
    const auto jobs = JobsOf(saved);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].JobID, 7u);
}

TEST(FaxBeaconStore, StateClasses)
{
    TrackedJob job(1, L"", L"", L"");
    EXPECT_EQ(job.PrinterName, kDefaultPrinter);
    EXPECT_EQ(job.ServerName, kLocalServer);
    EXPECT_FALSE(IsJobCompleted(job));
    job.JobStatus = 0x119;
    EXPECT_FALSE(IsJobCompleted(job)) << "a job tried again is followed to its outcome";
}

TEST_F(FaxBeaconTest, PipeRequestsAreEchoedAndTracked)
{
    qvrtest::CupsLab lab(FaxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port")) << lab.log();
    Start();
    ASSERT_TRUE(icon_->added);
    EXPECT_EQ(icon_->tip, QString::fromWCharArray(kFaxTitle));

    struct Case {
        const char* what;
        std::string request;
        std::size_t tracked; // jobs tracked after it
    };
    std::string noEnd = AddJob(8, L"");
    for (std::size_t i = 12; i < noEnd.size(); i += 2)
        noEnd[i] = 'B';
    const std::vector<Case> cases = {
        {"job 5", AddJob(5, L"fax"), 1},
        {"job 5 again", AddJob(5, L"fax"), 2},
        {"job 0 with a name", AddJob(0, L"Other fax"), 3},
        {"command 10", AddJob(6, L"CALDER PC Fax", kGetJournalCommand), 3},
        {"short", AddJob(6, L"CALDER PC Fax").substr(0, 100), 3},
        {"name without end", noEnd, 4},
    };
    for (const Case& c : cases) {
        std::string reply;
        ASSERT_EQ(Send(c.request, reply), S_OK) << c.what;
        EXPECT_EQ(reply, c.request) << c.what << ": echoed byte for byte";
        EXPECT_TRUE(spinUntil([&] { return Tray().Jobs().size() == c.tracked; })) << c.what;
    }
    const auto jobs = JobsOf(Tray().Jobs());
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].JobID, 5u);
    EXPECT_EQ(jobs[0].ServerName, L"\\\\.");
    EXPECT_EQ(jobs[0].PortName, L"CALDER PC Fax Port") << "the queue's port";
    EXPECT_EQ(jobs[0].JobStatus, 23u);
    EXPECT_EQ(jobs[2].PrinterName, L"Other fax");
    EXPECT_EQ(jobs[2].PortName, kDefaultPort) << "a printer the spooler does not know";
    EXPECT_EQ(jobs[3].PrinterName, std::wstring(4096, L'B')) << "cut at the end of the request";
    EXPECT_EQ(quits_, 0);

    // A request of another user is refused, takes no job and does not count as activity.
    {
        qvrtest::ScopedFakeClock clock;
        const std::uint32_t before = window_->LastActivity();
        clock->advance(5000);
        std::string request = AddJob(12, L"fax");
        faxpipe::PipeReply reply;
        faxpipe::PipeCaller other;
        other.uid = ::geteuid() + 1;
        EXPECT_EQ(window_->OnMessage(other, request, reply), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        EXPECT_EQ(reply.kind, faxpipe::PipeReply::Kind::None);
        spin();
        EXPECT_EQ(Tray().Jobs().size(), 4u);
        EXPECT_EQ(window_->LastActivity(), before);
    }

    // A second copy ends at once and shows no icon; the first goes on.
    auto second = std::make_shared<RecordingIcon::Record>();
    CTrayManagerWindow::SetTrayIconFactory([second] { return std::make_unique<RecordingIcon>(second); });
    int secondQuits = 0;
    {
        CPipeManagerWindow copy([&] { ++secondQuits; });
        copy.create();
        EXPECT_EQ(secondQuits, 1);
        EXPECT_FALSE(second->added);
    }
    std::string reply;
    EXPECT_EQ(Send(AddJob(0, L""), reply), S_OK) << "the first still serves";
    ASSERT_TRUE(spinUntil([&] { return quits_ == 1; })) << "job 0 without a name ends the program";
    EXPECT_TRUE(icon_->deleted);
    TrackedJobList stored;
    LoadTrackedJobs(stored);
    EXPECT_EQ(stored.size(), 4u) << "the list is saved on the way out";
}

TEST_F(FaxBeaconTest, PollsTellOutcomes)
{
    ScriptedServer server;
    ASSERT_TRUE(server.started());
    Start();
    for (std::uint32_t id : {24u, 25u, 26u, 27u})
        Hand(id, L"fax");
    Tick();
    EXPECT_EQ(Tray().Jobs().size(), 0u) << "jobs the journal does not list vanish";
    for (std::uint32_t id : {1u, 2u, 3u, 4u})
        Hand(id, L"fax");
    server.Set(kDefaultPort, {Entry(1, 24), Entry(2, 0x119), Entry(3, 0x11B, L"Bob"), Entry(4, 23, L"Cy")});
    Tick();
    const auto& n = Tray().Notifications();
    ASSERT_EQ(n.size(), 4u);
    const std::wstring more = L"\nPlease, click here to see the full list of sent faxes.";
    EXPECT_EQ(n[0], L"0891234567 Sent. 10:30" + more);
    EXPECT_EQ(n[1], L"0891234567 Error. Retrying ..." + more);
    EXPECT_EQ(n[2], L"Bob Stop pressed. 10:30" + more) << "27 is final even with the retry bit";
    EXPECT_EQ(n[3], L"Cy Checking status ..." + more);
    auto jobs = JobsOf(Tray().Jobs());
    ASSERT_EQ(jobs.size(), 2u) << "the sent and the stopped job leave";
    EXPECT_EQ(jobs[0].JobID, 2u) << "a job tried again stays followed";
    EXPECT_EQ(jobs[1].JobID, 4u);
    EXPECT_EQ(icon_->tip, QStringLiteral("CALDER PC Fax\nProcessing 2 message(s)"));
    ASSERT_EQ(icon_->balloons.size(), 1u);
    EXPECT_EQ(icon_->balloons[0], QString::fromStdWString(n[0]));

    // The same state twice queues one balloon; the retried job's outcome comes later.
    server.Set(kDefaultPort, {Entry(2, 24), Entry(4, 23, L"Cy")});
    icon_->notify(NIN_BALLOONTIMEOUT);
    spin();
    Tick();
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[4], L"0891234567 Sent. 10:30" + more);
    ASSERT_EQ(icon_->balloons.size(), 2u) << "one balloon a tick, the next one not yet shown";
    EXPECT_EQ(icon_->balloons[1], QString::fromStdWString(n[1]));
    ASSERT_EQ(Tray().Jobs().size(), 1u);

    // With the trace switch the balloon names the job and the tooltip lists each job.
    SetTraceJobs(1);
    Hand(9, L"fax");
    server.Set(kDefaultPort, {Entry(4, 23, L"Cy"), Entry(9, 23, L"Di")});
    Tick();
    ASSERT_EQ(n.size(), 7u);
    EXPECT_EQ(n[5].rfind(L"JobID=4 Cy Checking status ...", 0), 0u) << plat::toUtf8(n[5]);
    EXPECT_EQ(n[6].rfind(L"JobID=9 Di", 0), 0u);
    EXPECT_EQ(icon_->tip, QStringLiteral("CALDER PC Fax\nProcessing 2 message(s)\n  JobID=4 State=0017h =>= "
                                         "23\n  JobID=9 State=0017h =>= 23")
                              .left(127));
    SetTraceJobs(0);
    EXPECT_EQ(server.Requests().size(), 4u) << "one request a tick for the one server and port";
}

// A send that failed, was cancelled or refused at the device tells its end as a sent one does.
TEST_F(FaxBeaconTest, EveryEndOfASendIsTold)
{
    ScriptedServer server;
    ASSERT_TRUE(server.started());
    Start();
    const std::pair<std::uint32_t, const wchar_t*> ends[] = {
        {25, L"Error."},          {26, L"Cancelled."},     {30, L"No memory."},      {31, L"Line busy."},
        {32, L"Logon failed."},   {33, L"No permission."}, {34, L"Exceeded quota."}, {35, L"Permission fail."},
    };
    std::vector<FaxJournalEntry> entries;
    for (const auto& [state, text] : ends) {
        Hand(state, L"fax");
        entries.push_back(Entry(state, state));
    }
    server.Set(kDefaultPort, entries);
    Tick();
    const auto& n = Tray().Notifications();
    ASSERT_EQ(n.size(), std::size(ends));
    for (std::size_t i = 0; i < n.size(); ++i)
        EXPECT_EQ(n[i], L"0891234567 " + std::wstring(ends[i].second) +
                            L" 10:30\nPlease, click here to see the full list of sent faxes.");
    EXPECT_TRUE(Tray().Jobs().empty()) << "each end leaves the list";
}

// The fax port's pipe as the fax server asks it before a send: the device's address and community.
struct DevicePort {
    static constexpr const char* kPipeOwnerName = "FaxPort";
    std::wstring address;
    HRESULT OnMessage(const faxpipe::PipeCaller&, std::string& request, faxpipe::PipeReply& reply)
    {
        faxpipe::PutText16(request, 12, 520,
                           faxpipe::GetU32(request, 0) == faxpipe::FAXWATCH_CMD_GET_PORT_INFO ? address : L"public");
        reply.useRequest();
        return S_OK;
    }
};

// The simulated device as a program, told by its description to report the faxes it takes as sent,
// not answered, busy, refused (the number) and with a result of no state of its own in turn: the fax
// server sends a fax for each there, its track list reads the device's notify table, and the journal
// and the tray's balloons tell each final outcome.
TEST_F(FaxBeaconTest, EveryDeviceResultReachesTheJournalAndTheTray)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false), S_OK);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, false), S_OK);
    qvrtest::LoopbackAddress address;
    const std::filesystem::path config = plat::tempDir() / "outcomes.xml";
    {
        std::ofstream xml(config);
        xml << R"(<device model="QVR F100"><fax caps="0x00" fax3="true">)"
            << R"(<outcome result="sent"/><outcome result="noanswer"/><outcome result="busy"/>)"
            << R"(<outcome result="refused"/><outcome result="99"/></fax><snmp>)";
        for (const devsim::SnmpValue& v : faxtest::FaxAgentSnmp("MFG:Calder;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;").values)
            xml << "<value oid=\"" << v.oid << "\" type=\"" << v.type << "\" value=\"" << v.value << "\"/>";
        xml << "</snmp></device>";
    }
    qvrtest::Child device;
    ASSERT_TRUE(device.start(DEVSIM_PROGRAM, {"--config", config.string(), "--ip", address.ip()}));
    ASSERT_TRUE(device.waitForOutput("devsim: ready", 20000)) << device.output();

    DevicePort owner{plat::fromUtf8(address.ip())};
    faxpipe::CPipeServerT<DevicePort> port{owner};
    ASSERT_EQ(port.Start(L"\\\\.\\pipe\\CALDER PC Fax Port"), S_OK);
    faxrelay::CFaxRelayModule relay;
    ASSERT_EQ(relay.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    const auto exchange = [](std::string& r) {
        std::string reply(faxpipe::kRequestSize, '\0');
        const HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, r.data(), reply.data(), 600000);
        r = reply;
        return hr;
    };
    // A one-page print job: a white page with a black band.
    const std::uint32_t w = 1678, h = 200, row = (w + 3) & ~3u;
    const std::uint32_t header[5] = {0x70616765, 20, row * h, w, h};
    std::string page(reinterpret_cast<const char*>(header), sizeof header);
    std::string pixels(std::size_t(row) * h, '\xFF');
    std::fill(pixels.begin() + row * 80, pixels.begin() + row * 120, '\0');
    page += pixels;
    const std::filesystem::path data = plat::tempDir() / "page.prn";

    Start();
    std::vector<std::uint32_t> jobs;
    {
        // The engine's waits after each device query and the track list's 20 s pass on this clock.
        qvrtest::ScopedFakeClock clock;
        for (int n = 0; n < 5; ++n) {
            std::ofstream(data, std::ios::binary) << page;
            std::string intake(faxpipe::kRequestSize, '\0');
            faxpipe::PutU32(intake, 0, faxpipe::FAXWATCH_CMD_PROCESS_JOB);
            faxpipe::PutU32(intake, 12, 2608);
            faxpipe::PutText16(intake, 20, 520, plat::fromUtf8(data.string()));
            faxpipe::PutText16(intake, 1060, 520, plat::fromUtf8(plat::userNameOf(::getuid())));
            ASSERT_EQ(exchange(intake), S_OK);
            const std::uint32_t fax = faxpipe::GetU32(intake, 4);
            ASSERT_NE(fax, 0u);
            std::string send(faxpipe::kRequestSize, '\0');
            faxpipe::PutU32(send, 0, faxpipe::FAXWATCH_CMD_FAX_START_SEND);
            faxpipe::PutU32(send, 4, fax);
            faxpipe::PutU32(send, 12, 2408);
            faxpipe::PutText16(send, 16, 520, L"CALDER PC Fax Port");
            faxpipe::PutText16(send, 536, 20, L"0123");
            ASSERT_EQ(exchange(send), S_OK);
            const std::uint32_t task = faxpipe::GetU32(send, 4);
            ASSERT_EQ(relay.SendTask(relay.TakeNextTask()), S_FE_FINISHED) << n;
            jobs.push_back(static_cast<std::uint32_t>(std::wcstoul(relay.GetTaskCopy(task).JobList.c_str(), nullptr, 10)));
            ASSERT_NE(jobs.back(), 0u);
        }
        ASSERT_EQ(relay.TrackListCopy().size(), 5u);
        // The device ends each job in its own time: its journal is asked again, each time past the
        // next query, until it has told every job's end.
        for (int round = 0; round < 100 && !relay.TrackListCopy().empty(); ++round) {
            if (round > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            clock->advance(61000);
            relay.UpdateTrackList();
        }
        EXPECT_TRUE(relay.TrackListCopy().empty()) << "the device told every job's end";
    }
    std::vector<FaxJournalEntry> journal;
    ASSERT_EQ(relay.BuildJournal(journal), S_OK);
    std::map<std::uint32_t, std::uint32_t> states;
    for (const FaxJournalEntry& e : journal)
        states[e.JobID] = e.JobState;
    EXPECT_EQ(states, (std::map<std::uint32_t, std::uint32_t>{
                          {jobs[0], 24}, {jobs[1], 28}, {jobs[2], 31}, {jobs[3], 39}, {jobs[4], 25}}));

    for (std::uint32_t job : jobs)
        Hand(job, L"fax");
    Tick();
    const auto& n = Tray().Notifications();
    ASSERT_EQ(n.size(), 5u);
    // The result of no state of its own tells its code.
    const wchar_t* told[] = {L" Sent. ", L" No answer. ", L" Line busy. ", L" Permission fail. ",
                             L" Error (device result 99). "};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(n[i].rfind(L"0123", 0), 0u) << plat::toUtf8(n[i]);
    std::vector<std::wstring> lines(n.begin(), n.end());
    for (const wchar_t* text : told)
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::wstring& l) { return l.find(text) != std::wstring::npos; }),
                  1)
            << plat::toUtf8(text);
    EXPECT_TRUE(Tray().Jobs().empty());
    port.Stop();
    relay.pipeServer().Stop();
}

// A fax server that does not answer, or is not there, keeps the jobs followed: once it has been away
// for a while the user is told once that their outcomes wait for it, the tray does not end by
// itself, the jobs are saved when it ends, and its next start tells the outcome once the server
// answers again.
TEST_F(FaxBeaconTest, ServersThatDoNotAnswerAndTwoPorts)
{
    qvrtest::ScopedFakeClock clock;
    Start();
    Hand(1, L"fax");
    EXPECT_EQ(icon_->tip, QStringLiteral("CALDER PC Fax\nProcessing 1 message(s)"))
        << "counted as it was added";
    // No fax server at all: the jobs are kept while it may come back.
    Tick();
    ASSERT_EQ(Tray().Jobs().size(), 1u);
    clock->advance(kServerGoneMs / 2);
    Tick();
    ASSERT_EQ(Tray().Jobs().size(), 1u);
    EXPECT_TRUE(Tray().Notifications().empty()) << "not away for long yet";
    const std::wstring away = L"The fax server does not answer. Your faxes are still followed: their outcome "
                              L"will show when it is back.";
    {
        // A server that takes the request and never answers.
        ScriptedServer silent(false);
        ASSERT_TRUE(silent.started());
        Tick();
        ASSERT_EQ(Tray().Jobs().size(), 1u);
        clock->advance(kServerGoneMs);
        Tick();
        EXPECT_EQ(Tray().Jobs().size(), 1u) << "followed on while the server is away";
        ASSERT_EQ(Tray().Notifications().size(), 1u);
        EXPECT_EQ(Tray().Notifications()[0], away);
        ASSERT_FALSE(icon_->balloons.empty());
        EXPECT_EQ(icon_->balloons.back().toStdWString(), away);
        icon_->notify(NIN_BALLOONTIMEOUT);
        clock->advance(kServerGoneMs);
        Tick();
        EXPECT_EQ(Tray().Notifications().size(), 1u) << "told once";
        EXPECT_EQ(Tray().Jobs().size(), 1u);
        EXPECT_FALSE(Tray().CanQuit());
        clock->advance(kIdleMs);
        window_->OnTimer();
        EXPECT_EQ(quits_, 0) << "no idle end while jobs are followed";
        spinUntil([&] { return !Tray().Polling(); }, 60000);
    }
    window_.reset();
    TrackedJobList stored;
    LoadTrackedJobs(stored);
    ASSERT_EQ(stored.size(), 1u) << "saved at the tray's end";
    EXPECT_EQ(stored.begin()->second.JobID, 1u);

    // The server back at the tray's next start: the outcome is told.
    ScriptedServer server;
    ASSERT_TRUE(server.started());
    server.Set(kDefaultPort, {Entry(1, 24, L"Ann")});
    Start();
    ASSERT_EQ(Tray().Jobs().size(), 1u);
    EXPECT_EQ(icon_->tip, QStringLiteral("CALDER PC Fax\nProcessing 1 message(s)"))
        << "the saved job counted";
    Tick();
    EXPECT_TRUE(Tray().Jobs().empty());
    ASSERT_EQ(Tray().Notifications().size(), 1u);
    EXPECT_EQ(Tray().Notifications()[0].rfind(L"Ann Sent.", 0), 0u);

    // Two ports of one server: one request each, and each job once.
    window_.reset();
    {
        TrackedJobList two;
        two.emplace(L"\\\\.", TrackedJob(1, L"a", L"", L"P1"));
        two.emplace(L"\\\\.", TrackedJob(2, L"b", L"", L"P2"));
        SaveTrackedJobs(two);
    }
    Start();
    ASSERT_EQ(Tray().Jobs().size(), 2u) << "jobs survive a restart";
    const std::vector<FaxJournalEntry> both = {Entry(1, 23), Entry(2, 23)};
    server.Set(L"P1", both);
    server.Set(L"P2", both);
    Tick();
    EXPECT_EQ(server.Requests(), (std::vector<std::wstring>{kDefaultPort, L"P1", L"P2"}));
    EXPECT_EQ(Tray().Jobs().size(), 2u);
    EXPECT_EQ(icon_->tip, QStringLiteral("CALDER PC Fax\nProcessing 2 message(s)"));
    // A server of another computer can never answer: its jobs go at once.
    window_.reset();
    {
        TrackedJobList remote;
        remote.emplace(L"\\\\print1", TrackedJob(3, L"\\\\print1\\fax", L"\\\\print1", L"P1"));
        SaveTrackedJobs(remote);
    }
    Start();
    ASSERT_EQ(Tray().Jobs().size(), 1u);
    Tick();
    EXPECT_EQ(Tray().Jobs().size(), 0u);
}

// The fax server refusing its damaged store answers the journal with that failure: the tray keeps
// following both faxes and says so once, never taking the refusal for an empty journal.
TEST_F(FaxBeaconTest, AJournalTheServerRefusesKeepsTheFaxesFollowedAndIsToldOnce)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false), S_OK);
    const std::filesystem::path data = plat::userDataDir() / "CALDER" / "PC Fax" / "FaxData";
    std::filesystem::create_directories(data);
    std::string torn(24 + 100, '\x55');
    faxpipe::PutU32(torn, 0, 24);
    faxpipe::PutU32(torn, 4, 7);
    faxpipe::PutU32(torn, 24, 4); // a first record of four bytes: no layout of the store
    std::ofstream(data / "JobRecs.bin", std::ios::binary) << torn;
    faxrelay::CFaxRelayModule relay;
    ASSERT_EQ(relay.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    {
        TrackedJobList two;
        two.emplace(L"\\\\.", TrackedJob(1, L"fax", L"", kDefaultPort));
        two.emplace(L"\\\\.", TrackedJob(2, L"fax", L"", kDefaultPort));
        SaveTrackedJobs(two);
    }
    Start();
    ASSERT_EQ(Tray().Jobs().size(), 2u);
    const std::wstring refused =
        L"The fax server could not read its journal (error 80405001h). Your faxes are still "
        L"followed: their outcome will show once it can.";
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        Tick();
        EXPECT_EQ(Tray().Jobs().size(), 2u) << "followed on";
        ASSERT_EQ(Tray().Notifications().size(), 1u) << "told once";
        EXPECT_EQ(Tray().Notifications()[0], refused);
    }
    ASSERT_FALSE(icon_->balloons.empty());
    EXPECT_EQ(icon_->balloons.front().toStdWString(), refused);
    window_.reset();
    relay.pipeServer().Stop();
}

// The desktop's icon shows each balloon as a notification of the desktop's service with its
// "default" action, so a click on it (the service's ActionInvoked) opens the fax journal, as its
// text says; a click on another notification, or another action, opens nothing.
TEST_F(FaxBeaconTest, AClickOnTheDesktopsBalloonOpensTheJournal)
{
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::NotificationService notifications;
    ASSERT_TRUE(notifications.started());
    CTrayManagerWindow::SetTrayIconFactory([] { return MakeDesktopTrayIcon(); });
    ScriptedServer server;
    ASSERT_TRUE(server.started());
    server.Set(kDefaultPort, {Entry(1, 24, L"Ann")});
    Start();
    Hand(1, L"fax");
    Tick();
    std::vector<qvrtest::NotificationService::Shown> shown;
    ASSERT_TRUE(spinUntil([&] { return !(shown = notifications.shown()).empty(); }, 10000));
    EXPECT_EQ(shown[0].body.toStdWString().rfind(L"Ann Sent.", 0), 0u);
    ASSERT_EQ(shown[0].actions.size(), 2);
    EXPECT_EQ(shown[0].actions[0], QStringLiteral("default"));
    spin();
    ASSERT_TRUE(notifications.invoke(shown[0].id + 1, QStringLiteral("default")));
    ASSERT_TRUE(notifications.invoke(shown[0].id, QStringLiteral("other")));
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(g_journals.empty()) << "another notification's click";
    ASSERT_TRUE(notifications.invoke(shown[0].id, QStringLiteral("default")));
    EXPECT_TRUE(spinUntil([] { return !g_journals.empty(); }, 10000)) << "the click opened no journal";
    EXPECT_EQ(g_journals.size(), 1u);
}

// A server that takes the journal request and holds its answer freezes nothing: the tick returns at
// while the server still holds it, the menu and the balloons are served, a new fax's job is taken,
// and no second round starts. The answer, when it comes, tells the jobs asked for; the job added
// meanwhile waits for the next round. Closing the tray during a held round waits for no server.
TEST_F(FaxBeaconTest, AServerHoldingItsAnswerFreezesNeitherTheTrayNorItsPipe)
{
    using std::chrono::steady_clock;
    ScriptedServer server;
    ASSERT_TRUE(server.started());
    Start();
    Hand(1, L"fax");
    server.Set(kDefaultPort, {Entry(1, 23, L"Ann")});
    Tick();
    ASSERT_EQ(Tray().Notifications().size(), 1u);
    icon_->notify(NIN_BALLOONTIMEOUT);
    spin();

    server.Hold(true);
    window_->OnTimer();
    EXPECT_TRUE(Tray().Polling()) << "the tick returned with the round in flight";
    ASSERT_TRUE(spinUntil([&] { return server.Requests().size() == 2; }));

    std::vector<std::string> shown;
    CTrayManagerWindow::SetMenuRunner([&](QMenu& popup) -> QAction* {
        for (QAction* a : popup.actions())
            shown.push_back(a->objectName().toStdString());
        return popup.actions().front(); // show the last message
    });
    icon_->notify(WM_CONTEXTMENU);
    spin();
    EXPECT_FALSE(shown.empty()) << "the menu opened";
    ASSERT_EQ(icon_->balloons.size(), 2u) << "the last message shown again";
    Hand(2, L"fax");
    EXPECT_EQ(icon_->tip, QStringLiteral("CALDER PC Fax\nProcessing 2 message(s)"))
        << "counted as it was added";
    window_->OnTimer();
    spin();
    EXPECT_EQ(server.Requests().size(), 2u) << "no second round while one is in flight";

    server.Set(kDefaultPort, {Entry(1, 24, L"Ann"), Entry(2, 24, L"Bo")});
    server.Hold(false);
    ASSERT_TRUE(spinUntil([&] { return !Tray().Polling(); }, 60000));
    spin();
    ASSERT_EQ(Tray().Notifications().size(), 2u);
    EXPECT_EQ(Tray().Notifications()[1].rfind(L"Ann Sent.", 0), 0u);
    auto jobs = JobsOf(Tray().Jobs());
    ASSERT_EQ(jobs.size(), 1u) << "the job asked for is sent; the one added meanwhile stays";
    EXPECT_EQ(jobs[0].JobID, 2u);
    EXPECT_EQ(jobs[0].JobStatus, 23u) << "not read from an answer it was not asked for";
    EXPECT_EQ(icon_->tip, QStringLiteral("CALDER PC Fax\nProcessing 1 message(s)"));
    Tick();
    EXPECT_TRUE(Tray().Jobs().empty()) << "the next round tells it";

    Hand(3, L"fax");
    server.Hold(true);
    window_->OnTimer();
    ASSERT_TRUE(spinUntil([&] { return server.Requests().size() == 4; }));
    const auto t0 = steady_clock::now();
    window_.reset();
    EXPECT_LT(steady_clock::now() - t0, std::chrono::seconds(1))
        << "the end waited for the server's exchange";
    TrackedJobList stored;
    LoadTrackedJobs(stored);
    ASSERT_EQ(stored.size(), 1u) << "the job of the round given up is kept";
    EXPECT_EQ(stored.begin()->second.JobID, 3u);
}

// A scheduler that takes each connection and answers nothing until let go; then it closes them
// all, and every later one at once.
class HeldScheduler {
public:
    HeldScheduler()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address_.ip().c_str(), &a.sin_addr);
        socklen_t length = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        ::setenv("CUPS_SERVER", (address_.ip() + ":" + std::to_string(ntohs(a.sin_port))).c_str(), 1);
        serving_ = std::thread([this] { Serve(); });
    }
    ~HeldScheduler()
    {
        stop_ = true;
        if (serving_.joinable())
            serving_.join();
        for (int c : connections_)
            ::close(c);
        if (listener_ >= 0)
            ::close(listener_);
        ::unsetenv("CUPS_SERVER");
    }
    bool started() const { return serving_.joinable(); }
    // Requests whose bytes came in.
    int Asked() const { return asked_; }
    void LetGo() { letGo_ = true; }

private:
    void Serve()
    {
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (int c : connections_)
                fds.push_back({c, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) > 0) {
                for (std::size_t i = 1; i < fds.size(); ++i) {
                    char buffer[4096];
                    if ((fds[i].revents & POLLIN) && ::read(fds[i].fd, buffer, sizeof buffer) > 0)
                        ++asked_;
                }
                if (fds[0].revents & POLLIN)
                    if (const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); c >= 0)
                        connections_.push_back(c);
            }
            if (letGo_) {
                for (int c : connections_)
                    ::close(c);
                connections_.clear();
            }
        }
    }

    qvrtest::LoopbackAddress address_;
    int listener_ = -1;
    std::vector<int> connections_;
    std::atomic<int> asked_{0};
    std::atomic<bool> letGo_{false}, stop_{false};
    std::thread serving_;
};

// A thread that asks the tray's pipe every 50 ms, for up to 30 s, until no tray serves it (then
// `freed`), and then lets the scheduler answer.
std::thread LetGoOnceThePipeIsGone(HeldScheduler& scheduler, std::atomic<bool>& freed)
{
    return std::thread([&scheduler, &freed] {
        for (int i = 0; i < 600 && !freed; ++i) {
            std::string probe;
            if (FAILED(Send(AddJob(6, L"x", kGetJournalCommand), probe)))
                freed = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        scheduler.LetGo();
    });
}

// While the spooler holds its answers, the tray starts, its menu opens, the pipe answers each
// request at once and the window serves on; once it answers, the jobs are listed in the order they
// came.
TEST_F(FaxBeaconTest, ASpoolerHoldingItsAnswersFreezesNeitherTheTrayNorItsPipe)
{
    HeldScheduler scheduler;
    ASSERT_TRUE(scheduler.started());
    Start(false);
    ASSERT_TRUE(icon_->added) << "the icon shows while the printers are read";
    ASSERT_TRUE(spinUntil([&] { return scheduler.Asked() > 0; }, 30000)) << "the printers were not asked for";
    std::string reply;
    ASSERT_EQ(Send(AddJob(1, L"fax"), reply), S_OK) << "the pipe answers while the spooler is asked";
    ASSERT_EQ(Send(AddJob(2, L"fax"), reply), S_OK);
    std::vector<std::string> shown;
    CTrayManagerWindow::SetMenuRunner([&](QMenu& popup) -> QAction* {
        for (QAction* a : popup.actions())
            shown.push_back(a->objectName().toStdString());
        return nullptr;
    });
    icon_->notify(WM_CONTEXTMENU);
    icon_->notify(NIN_BALLOONUSERCLICK);
    window_->OnTimer();
    spin();
    EXPECT_EQ(shown, (std::vector<std::string>{"20000", "20001", "", "20010"})) << "the menu opened";
    EXPECT_EQ(g_journals.size(), 1u) << "the balloon's click opened the journal";
    EXPECT_TRUE(Tray().Jobs().empty()) << "the window does not wait for the spooler";
    EXPECT_TRUE(Tray().ReadingPrinters());

    scheduler.LetGo();
    ASSERT_TRUE(spinUntil([&] { return Tray().Jobs().size() == 2 && !Tray().ReadingPrinters(); }, 60000));
    const auto jobs = JobsOf(Tray().Jobs());
    EXPECT_EQ(jobs[0].JobID, 1u) << "in the order they came";
    EXPECT_EQ(jobs[1].JobID, 2u);
    EXPECT_EQ(jobs[0].PortName, kDefaultPort) << "a spooler that did not answer names no port";
    EXPECT_EQ(icon_->tip, QStringLiteral("CALDER PC Fax\nProcessing 2 message(s)"));
    window_.reset();
}

// The end gives the pipe up before it waits for a spooler question still in flight, so the next
// start of the tray serves the next jobs meanwhile.
TEST_F(FaxBeaconTest, AnEndThatWaitsForTheSpoolerHasAlreadyGivenUpThePipe)
{
    HeldScheduler scheduler;
    ASSERT_TRUE(scheduler.started());
    Start(false);
    ASSERT_TRUE(spinUntil([&] { return scheduler.Asked() > 0; }, 30000)) << "the printers were not asked for";
    std::string reply;
    ASSERT_EQ(Send(AddJob(0, L""), reply), S_OK);
    // The end waits on this thread for the read in flight; another looks for the pipe meanwhile.
    std::atomic<bool> freed{false};
    std::thread looker = LetGoOnceThePipeIsGone(scheduler, freed);
    const bool ended = spinUntil([&] { return quits_ == 1; }, 60000);
    looker.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(freed) << "the pipe was still served while the end waited for the spooler";
    EXPECT_TRUE(icon_->deleted);
    window_.reset();
}

// The jobs whose printer the spooler is still asked about, or still to be asked about, when the
// program ends are saved with the list, and the pipe is given up first.
TEST_F(FaxBeaconTest, JobsStillAskedAboutAtTheEndAreSaved)
{
    HeldScheduler scheduler;
    ASSERT_TRUE(scheduler.started());
    Start(false);
    std::string reply;
    ASSERT_EQ(Send(AddJob(5, L"fax"), reply), S_OK);
    ASSERT_EQ(Send(AddJob(7, L"fax"), reply), S_OK);
    std::atomic<bool> freed{false};
    std::thread looker = LetGoOnceThePipeIsGone(scheduler, freed);
    window_.reset();
    looker.join();
    EXPECT_TRUE(freed) << "the pipe was still served while the end waited for the spooler";
    TrackedJobList stored;
    LoadTrackedJobs(stored);
    const auto jobs = JobsOf(stored);
    ASSERT_EQ(jobs.size(), 2u) << "the jobs handed over before the end are kept";
    EXPECT_EQ(jobs[0].JobID, 5u);
    EXPECT_EQ(jobs[1].JobID, 7u);
    EXPECT_EQ(jobs[0].PortName, kDefaultPort);
}

TEST_F(FaxBeaconTest, MenuAndJournal)
{
    qvrtest::CupsLab::Options options = FaxLab();
    options.defaultPpd.clear();
    qvrtest::CupsLab lab(options);
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("A", "cdrfax:/PA", FAX_PPD)) << lab.log();
    ASSERT_TRUE(lab.add("plain", "socket://127.0.0.1:9")) << lab.log();
    ASSERT_TRUE(lab.add("B", "cdrfax:/PB", FAX_PPD)) << lab.log();
    ScriptedServer server;
    ASSERT_TRUE(server.started());
    qvrtest::ScopedFakeClock clock;
    Start();

    // Two fax queues: a submenu of 20001 and 20002 under the journal item; B opens B's journal.
    QStringList shown;
    std::string pick;
    CTrayManagerWindow::SetMenuRunner([&](QMenu& popup) -> QAction* {
        if (pick == "20002") {
            fs::create_directories(QVR_SCREENSHOTS);
            popup.adjustSize();
            popup.grab().save(QStringLiteral(QVR_SCREENSHOTS "/faxbeacon-menu.png"));
        }
        shown.clear();
        QAction* chosen = nullptr;
        for (QAction* a : popup.actions()) {
            shown << (a->isSeparator() ? QStringLiteral("-")
                                       : a->objectName() + QLatin1Char(' ') + a->text());
            if (QMenu* sub = a->menu())
                for (QAction* s : sub->actions()) {
                    shown << QStringLiteral("  ") + s->objectName() + QLatin1Char(' ') + s->text();
                    if (s->objectName().toStdString() == pick)
                        chosen = s;
                }
            else if (a->objectName().toStdString() == pick)
                chosen = a;
        }
        return chosen;
    });
    pick = "20002";
    icon_->notify(WM_CONTEXTMENU);
    spin();
    EXPECT_EQ(shown, (QStringList{"20000 Show the last &message", " &Show fax journal", "  20001 A",
                                  "  20002 B", "-", "20010 E&xit"}));
    EXPECT_EQ(g_journals, (std::vector<std::wstring>{L"B"}));

    // The desktop's own menu of the icon has the same items.
    ASSERT_NE(icon_->menu, nullptr);
    ASSERT_GE(icon_->menu->actions().size(), 4);
    ASSERT_NE(icon_->menu->actions().at(1)->menu(), nullptr);
    EXPECT_EQ(icon_->menu->actions().at(1)->menu()->actions().size(), 2);

    // 20000 does nothing before any notice; after three it shows the third again.
    pick = "20000";
    icon_->notify(WM_CONTEXTMENU);
    spin();
    EXPECT_TRUE(icon_->balloons.empty());
    for (std::uint32_t id : {1u, 2u, 3u})
        Hand(id, L"A");
    server.Set(kDefaultPort, {Entry(1, 24, L"one"), Entry(2, 24, L"two"), Entry(3, 24, L"three")});
    server.Set(L"PA", {Entry(1, 24, L"one"), Entry(2, 24, L"two"), Entry(3, 24, L"three")});
    Tick();
    ASSERT_EQ(Tray().Notifications().size(), 3u);
    for (int i = 0; i < 2; ++i) {
        icon_->notify(NIN_BALLOONHIDE);
        spin();
        Tick();
    }
    ASSERT_EQ(icon_->balloons.size(), 3u);
    icon_->notify(NIN_BALLOONTIMEOUT);
    spin();
    icon_->notify(WM_CONTEXTMENU);
    spin();
    ASSERT_EQ(icon_->balloons.size(), 4u);
    EXPECT_TRUE(icon_->balloons[3].startsWith(QStringLiteral("three Sent.")));

    // A balloon click clears the flag before the journal opens (for the last job's printer); while it
    // is open the program outlives the idle time, and the next balloon can show.
    EXPECT_TRUE(Tray().BalloonVisible());
    bool visibleInJournal = true, canQuitInJournal = true;
    g_whileJournalOpen = [&] {
        visibleInJournal = Tray().BalloonVisible();
        canQuitInJournal = Tray().CanQuit();
        clock->advance(kIdleMs + 1);
        window_->OnTimer();
    };
    icon_->notify(NIN_BALLOONUSERCLICK);
    spin();
    EXPECT_FALSE(visibleInJournal);
    EXPECT_FALSE(canQuitInJournal);
    EXPECT_EQ(quits_, 0);
    EXPECT_EQ(g_journals.back(), L"CALDER PC Fax") << "no job left: the default printer";
    g_whileJournalOpen = nullptr;
    // A double-click opens it too; Exit ends the program.
    icon_->notify(WM_LBUTTONDBLCLK);
    spin();
    EXPECT_EQ(g_journals.size(), 3u);
    pick = "20010";
    icon_->notify(WM_CONTEXTMENU);
    spin();
    EXPECT_EQ(quits_, 1);
}

TEST_F(FaxBeaconTest, OneFaxQueueAndTenQueues)
{
    qvrtest::CupsLab lab(FaxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("Only", "cdrfax:/P")) << lab.log();
    Start();
    std::vector<std::string> commands;
    CTrayManagerWindow::SetMenuRunner([&](QMenu& popup) -> QAction* {
        commands.clear();
        for (QAction* a : popup.actions())
            commands.push_back(a->objectName().toStdString());
        return popup.actions().at(1);
    });
    icon_->notify(WM_CONTEXTMENU);
    spin();
    EXPECT_EQ(commands, (std::vector<std::string>{"20000", "20001", "", "20010"}));
    EXPECT_EQ(g_journals, (std::vector<std::wstring>{L"Only"}));

    // A queue added since: the open menu shows the printers last read, and then the fresh read.
    ASSERT_TRUE(lab.add("Second", "cdrfax:/P2")) << lab.log();
    std::vector<int> journalItems;
    CTrayManagerWindow::SetMenuRunner([&](QMenu& popup) -> QAction* {
        const auto items = [&] {
            QMenu* sub = popup.actions().at(1)->menu();
            return sub ? static_cast<int>(sub->actions().size()) : 1;
        };
        journalItems.push_back(items());
        spinUntil([&] { return !Tray().ReadingPrinters(); }, 30000);
        journalItems.push_back(items());
        return nullptr;
    });
    icon_->notify(WM_CONTEXTMENU);
    spin();
    EXPECT_EQ(journalItems, (std::vector<int>{1, 2}));
    ASSERT_NE(icon_->menu, nullptr);
    ASSERT_NE(icon_->menu->actions().at(1)->menu(), nullptr) << "the desktop's menu too";
    EXPECT_EQ(icon_->menu->actions().at(1)->menu()->actions().size(), 2);

    // The tenth printer has a command of its own, never Exit's.
    std::vector<std::wstring> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(L"F" + std::to_wstring(i));
    EXPECT_EQ(CTrayManagerWindow::JournalCommand(8), 20009u);
    EXPECT_NE(CTrayManagerWindow::JournalCommand(9), ID_EXIT);
    Tray().RunCommand(CTrayManagerWindow::JournalCommand(9), ten);
    EXPECT_EQ(g_journals.back(), L"F9");
    EXPECT_EQ(quits_, 0);
    // A missing journal library: nothing happens.
    CTrayManagerWindow::SetJournalLibrary(plat::tempDir() / "none" / "FaxDialogs.so");
    icon_->notify(WM_LBUTTONDBLCLK);
    spin();
    EXPECT_EQ(g_journals.size(), 2u);
    EXPECT_FALSE(Tray().JournalOpen());
}

// Two followed faxes, the server silent for ten minutes then back with both sent: each gets its
// balloon before the idle tray ends, the last one shown for a while first.
TEST_F(FaxBeaconTest, AfterALongSilenceEachFaxGetsItsBalloonBeforeTheEnd)
{
    qvrtest::ScopedFakeClock clock;
    quits_ = 0;
    Start();
    Hand(1, L"fax");
    Hand(2, L"fax");
    for (int minute = 0; minute < 10; ++minute) {
        clock->advance(60000);
        Tick();
    }
    EXPECT_EQ(quits_, 0);
    icon_->notify(NIN_BALLOONTIMEOUT);
    spin();
    ScriptedServer server;
    ASSERT_TRUE(server.started());
    server.Set(kDefaultPort, {Entry(1, 24, L"Ann"), Entry(2, 24, L"Bob")});
    const std::size_t before = icon_->balloons.size();
    Tick();
    EXPECT_TRUE(Tray().Jobs().empty());
    for (int tick = 0; tick < 30 && quits_ == 0; ++tick) {
        icon_->notify(NIN_BALLOONTIMEOUT);
        spin();
        clock->advance(1000);
        window_->OnTimer();
        spin();
    }
    EXPECT_EQ(quits_, 1) << "the idle tray ends once both were told";
    ASSERT_EQ(icon_->balloons.size(), before + 2);
    EXPECT_TRUE(icon_->balloons[before].startsWith(QStringLiteral("Ann Sent.")));
    EXPECT_TRUE(icon_->balloons[before + 1].startsWith(QStringLiteral("Bob Sent.")));
}

TEST_F(FaxBeaconTest, IdleEnd)
{
    struct Case {
        const char* what;
        std::uint64_t start;
    };
    for (const Case& c : {Case{"plain", 1'000'000}, Case{"across the 32-bit wrap", 0xFFFFFFFFull - 1000}}) {
        qvrtest::ScopedFakeClock clock(c.start);
        quits_ = 0;
        Start();
        clock->advance(kIdleMs);
        window_->OnTimer();
        EXPECT_EQ(quits_, 0) << c.what << ": not yet";
        // A request restarts the count.
        std::string reply;
        ASSERT_EQ(Send(AddJob(6, L"x", kGetJournalCommand), reply), S_OK);
        // The exchange's own waits move the clock on.
        clock->advance(kIdleMs - (plat::tickCount() - window_->LastActivity()));
        window_->OnTimer();
        EXPECT_EQ(quits_, 0) << c.what;
        clock->advance(1);
        window_->OnTimer();
        EXPECT_EQ(quits_, 1) << c.what << ": just over the idle time";
        window_.reset();
    }
    // A followed job keeps it running.
    qvrtest::ScopedFakeClock clock;
    quits_ = 0;
    Start();
    Hand(1, L"fax");
    clock->advance(kIdleMs + 1);
    window_->OnTimer();
    EXPECT_EQ(quits_, 0);
}

TEST(FaxBeaconProgram, SecondStartEndsAndAKilledOneIsReplaced)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto serving = [] {
        std::string reply;
        for (int i = 0; i < 250; ++i) {
            if (SUCCEEDED(Send(AddJob(9, L"x", kGetJournalCommand), reply)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    {
        qvrtest::Child first;
        ASSERT_TRUE(first.start(FAXBEACON_PROGRAM, {}));
        ASSERT_TRUE(serving());
        const qvrtest::ChildResult second = qvrtest::runChild(FAXBEACON_PROGRAM, {}, {}, 10000);
        EXPECT_TRUE(second.started && !second.timedOut && second.exitCode == 0) << second.describe();
        first.kill();
    }
    // After a killed instance the next start serves, and job 0 without a name ends it.
    qvrtest::Child next;
    ASSERT_TRUE(next.start(FAXBEACON_PROGRAM, {}));
    ASSERT_TRUE(serving());
    std::string reply;
    EXPECT_EQ(Send(AddJob(0, L""), reply), S_OK);
    const qvrtest::ChildResult r = next.finish(10000);
    EXPECT_TRUE(r.started && !r.timedOut && r.exitCode == 0) << r.describe();
}

// A tray the session's end terminates ends as its exit does: a job handed over just before is saved
// for its next start, not lost with the process. A second signal during its end changes nothing.
TEST(FaxBeaconProgram, ATerminatedTraySavesTheJobsItWasHanded)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    SaveTrackedJobs(TrackedJobList{});
    qvrtest::Child tray;
    ASSERT_TRUE(tray.start(FAXBEACON_PROGRAM, {}));
    std::string reply;
    bool serving = false;
    for (int i = 0; i < 250 && !serving; ++i) {
        serving = SUCCEEDED(Send(AddJob(9, L"x", kGetJournalCommand), reply));
        if (!serving)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(serving);
    ASSERT_EQ(Send(AddJob(5, L"fax"), reply), S_OK);
    ASSERT_EQ(::kill(tray.pid(), SIGTERM), 0);
    ::kill(tray.pid(), SIGTERM);
    const qvrtest::ChildResult r = tray.finish(70000);
    EXPECT_TRUE(r.started && !r.timedOut && r.exitCode == 0) << r.describe();
    TrackedJobList saved;
    LoadTrackedJobs(saved);
    EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const auto& e) { return e.second.JobID == 5; }))
        << saved.size() << " saved";
}

namespace {

// A call on the private session bus.
QDBusMessage SessionCall(const QString& service, const QString& path, const QString& interface,
                         const QString& member, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, member);
    m.setArguments(args);
    HRESULT hr = S_OK;
    return plat::bus::call(plat::bus::connection(plat::bus::Bus::Session), m, hr);
}

QVariantMap ItemProperties(const QString& service, const QString& path)
{
    return qvrtest::itemProperties(service + path);
}

// Waits up to the time (in 50 ms steps) for the condition.
template <typename F> bool WaitFor(F done, int ms = 10000)
{
    for (int i = 0; i < ms / 50 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

} // namespace

// The program on a desktop: its item at the watcher with tooltip and menu, a job handed over, the
// journal's outcome in its balloon, and its end.
TEST(FaxBeaconProgram, ItemOnTheSessionBusTellsTheOutcome)
{
    qvrtest::XServer display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    display.UseForQt();
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.started()) << watcher.error();
    ScriptedServer server;
    ASSERT_TRUE(server.started());
    server.Set(kDefaultPort, {Entry(5, 23)});

    qvrtest::Child tray;
    ASSERT_TRUE(tray.start(FAXBEACON_PROGRAM, {}));
    ASSERT_TRUE(WaitFor([&] { return !watcher.items().isEmpty(); })) << "no item registered";
    const QString item = watcher.items().front();
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    ASSERT_GT(slash, 0);
    const QString service = item.left(slash), path = item.mid(slash);
    QVariantMap properties = ItemProperties(service, path);
    EXPECT_EQ(qvrtest::toolTipOf(properties.value(QStringLiteral("ToolTip"))).first,
              QStringLiteral("CALDER PC Fax"));
    EXPECT_GT(qvrtest::wholePixmaps(properties.value(QStringLiteral("IconPixmap")).value<QDBusArgument>()),
              0);
    const QString menu = qdbus_cast<QDBusObjectPath>(properties.value(QStringLiteral("Menu"))).path();
    ASSERT_FALSE(menu.isEmpty() || menu == QLatin1String("/"));
    const QStringList labels = qvrtest::menuLabelsOf(
        SessionCall(service, menu, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"),
                    {0, -1, QStringList{QStringLiteral("label")}}));
    EXPECT_TRUE(labels.join(QLatin1Char(',')).contains(QStringLiteral("how fax journal")))
        << labels.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(labels.join(QLatin1Char(',')).contains(QStringLiteral("xit")));

    // A job handed over is counted in the tooltip at the next tick, then its outcome is told.
    std::string reply;
    ASSERT_EQ(Send(AddJob(5, L"fax"), reply), S_OK);
    const auto tip = [&] {
        return qvrtest::toolTipOf(ItemProperties(service, path).value(QStringLiteral("ToolTip")));
    };
    EXPECT_TRUE(WaitFor([&] {
        return tip().first.contains(QStringLiteral("Processing 1 message(s)")) ||
               tip().second.contains(QStringLiteral("Checking status"));
    })) << tip().first.toStdString()
        << " / " << tip().second.toStdString();
    server.Set(kDefaultPort, {Entry(5, 24)});
    // The balloon shown stays 10 s; the next one comes at the tick after.
    EXPECT_TRUE(WaitFor([&] { return tip().second.contains(QStringLiteral("Sent.")); }, 25000))
        << tip().first.toStdString() << " / " << tip().second.toStdString();

    ASSERT_EQ(Send(AddJob(0, L""), reply), S_OK);
    const qvrtest::ChildResult r = tray.finish(10000);
    EXPECT_TRUE(r.started && !r.timedOut && r.exitCode == 0) << r.describe();
}

// The child side: a request on the tray pipe of the parent's runtime folder, sent as another user.
TEST(FaxBeaconChild, DISABLED_SendsAsAnotherUser)
{
    ASSERT_EQ(qvrtest::childRole(), "other");
    std::string reply;
    const HRESULT hr = Send(AddJob(12, L"fax"), reply);
    std::printf("result %08X\n", static_cast<unsigned>(hr));
    ASSERT_EQ(hr, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
}

TEST_F(FaxBeaconTest, AnotherUsersRequestIsRefused)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "another user's request needs root and setpriv";
    Start();
    // The other user reaches the pipe (open to all, as it always is) through a link in a runtime
    // folder of its own, which is also its home: the user's runtime folder stays the user's alone.
    std::string base = "/tmp/qvr-beacon-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    ::chmod(base.c_str(), 0711);
    const fs::path runtime = fs::path(base) / "theirs";
    ASSERT_TRUE(fs::create_directory(runtime));
    ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
    ::chmod(runtime.c_str(), 0700);
    const fs::path pipe = plat::namedPipeSocket(CPipeManagerWindow::PipeName());
    ASSERT_EQ(::link(pipe.c_str(), (runtime / pipe.filename()).c_str()), 0) << pipe;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    qvrtest::Child other;
    ASSERT_TRUE(other.start("/usr/bin/setpriv",
                            {"--reuid=65534", "--regid=65534", "--clear-groups", self.string(),
                             "--gtest_filter=FaxBeaconChild.DISABLED_SendsAsAnotherUser",
                             "--gtest_also_run_disabled_tests", "--gtest_color=no"},
                            {{"QVR_CHILD_ROLE", "other"},
                             {"QVR_CHILD_OF_TEST", "1"},
                             {"QVR_PARENT_HOME_XDG_RUNTIME_DIR", runtime.string()},
                             {"QVR_PARENT_HOME_HOME", runtime.string()},
                             // Its own test home where that user may write, below any the run names.
                             {"QVR_TEST_TMP", "/tmp"},
                             {"TMPDIR", "/tmp"}}));
    // Serve while the child asks.
    ASSERT_TRUE(spinUntil([&] { return other.output().find("result ") != std::string::npos; }))
        << other.output();
    const qvrtest::ChildResult r = other.finish(10000);
    EXPECT_EQ(r.exitCode, 0) << r.describe() << other.output();
    spin();
    EXPECT_TRUE(Tray().Jobs().empty()) << "another user's job is not taken";
    fs::remove_all(base, ec);
}
