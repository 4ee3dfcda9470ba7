// The send progress window at a scripted fax server: the start request, polling, cancel, the
// result texts and the hand-off to the fax tray.
#include "CFaxSendDlg.h"
#include "FaxDialogsTestSupport.h"
#include "FaxRequests.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "controls/UserHook.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcore/FaxRecords.h>
#include <faxcore/TelvoTypes.h>

#include <plat/text.h>

#include <qvrtest/fakeclock.h>

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using faxtest::Progress;

namespace {

class FaxSendDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        faxtest::UsePrinter(L"FAX1");
        // The test's tray peer holds the tray pipe: the real tray program is not started.
        CFaxSendDlg::SetTrayStarter([this](const std::filesystem::path& program) { launched.push_back(program); });
        ASSERT_EQ(relay.Start(), S_OK);
        relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [](std::string& r) {
            faxpipe::PutU32(r, 4, 42);
            faxpipe::PutU32(r, 8, 0);
            return S_OK;
        });
    }
    void TearDown() override
    {
        UserHook<CFaxSendDlg>::Set({});
        SetFaxPrinterReader({});
        CFaxSendDlg::SetTrayStarter({});
        CFaxSendDlg::SetExchangeBound(0);
    }

    // Runs the window for the fax with the hook as its user, once the server answered the start.
    void Run(std::function<void(CFaxSendDlg&)> hook, bool notify = true, const wchar_t* user = L"",
             const wchar_t* password = L"")
    {
        UserHook<CFaxSendDlg>::Set([hook = std::move(hook)](CFaxSendDlg& d) {
            faxtest::WaitForExchange(d);
            hook(d);
        });
        CFaxSendDlg dlg(L"Fax Printer", 7, true, notify, L"0891234\0" L"0895678\0", user, password, false);
        EXPECT_EQ(dlg.DoModal(), 2);
    }
    static void Click(CFaxSendDlg& d)
    {
        d.findChild<QPushButton*>(QStringLiteral("1055"))->click();
        faxtest::Settle();
    }
    static QString Button(CFaxSendDlg& d) { return d.findChild<QPushButton*>(QStringLiteral("1055"))->text(); }

    qvrtest::ScopedFakeClock clock;
    faxtest::ScriptedRelay relay;
    std::vector<std::filesystem::path> launched;
};

} // namespace

TEST_F(FaxSendDlgTest, StartsTheSendWithTheFaxItsNumbersAndAccount)
{
    Run([](CFaxSendDlg& d) { EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending); }, true, L"office\\anna", L"s3cret");
    const auto starts = relay.Requests(faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    ASSERT_EQ(starts.size(), 1u);
    const std::string& r = starts[0];
    EXPECT_EQ(faxpipe::GetU32(r, 4), 7u);
    EXPECT_EQ(faxpipe::GetU32(r, 8), 1u);
    EXPECT_EQ(faxpipe::GetU32(r, 12), 2408u);
    EXPECT_EQ(faxpipe::GetText16(r, 16, 260), L"FAX1");
    EXPECT_EQ(faxpipe::GetText16(r, 536, 750), L"0891234");
    EXPECT_EQ(faxpipe::GetText16(r, 536 + 16, 750), L"0895678");
    EXPECT_EQ(faxpipe::GetU16(r, 536 + 32), 0);
    FaxCredentials record;
    std::memcpy(&record, r.data() + 2036, sizeof record);
    wchar_t account[260];
    wchar_t password[260];
    ASSERT_EQ(CFaxCredentials::GetAccountW(&record, account, 260, password, sizeof password), S_OK);
    EXPECT_EQ(std::wstring(account), L"office\\anna");
    EXPECT_EQ(std::wstring(password), L"s3cret");
    EXPECT_EQ(static_cast<unsigned char>(r[2419]), 0);
}

// A server that holds its answer to the start: the window runs at once and shows the transfer with
// Cancel offered, its close box asks whether to cancel ("No" keeps it), and once the answer came the
// send is polled to its end.
TEST_F(FaxSendDlgTest, TheWindowRunsWhileTheServerHoldsItsAnswerToTheStart)
{
    using Clock = std::chrono::steady_clock;
    faxtest::HeldAnswer held;
    relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, held.Then([](std::string& r) {
        faxpipe::PutU32(r, 4, 42);
        faxpipe::PutU32(r, 8, 0);
        return S_OK;
    }));
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(2, S_FE_FINISHED, L""));
    std::vector<std::wstring> asked;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        asked.push_back(box.text().toStdWString());
        return 7; // No
    });
    const Clock::time_point begun = Clock::now();
    bool ran = false;
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg& d) {
        ran = true;
        EXPECT_LT(Clock::now() - begun, std::chrono::seconds(1)) << "the window runs before the server answered";
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Starting);
        EXPECT_EQ(d.StatusText(), QStringLiteral("Transferring fax to MFP ..."));
        QPushButton* button = d.findChild<QPushButton*>(QStringLiteral("1055"));
        EXPECT_TRUE(button->isEnabled()) << "the cancel is offered at once";
        d.close();
        faxtest::Settle();
        EXPECT_TRUE(d.isVisible()) << "No keeps the window";
        EXPECT_EQ(asked.size(), 1u) << "the close box asks whether to cancel";
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Starting);
        held.Release();
        faxtest::WaitForExchange(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending);
        EXPECT_EQ(d.TaskId(), 42u);
        EXPECT_TRUE(button->isEnabled());
        faxtest::Poll(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle);
        EXPECT_EQ(d.StatusText(), QStringLiteral("Fax has been successfully downloaded to MFP."));
        Click(d);
        EXPECT_FALSE(d.isVisible());
    });
    {
        CFaxSendDlg dlg(L"Fax Printer", 7, true, false, L"0891234\0", L"", L"", false);
        EXPECT_EQ(dlg.DoModal(), 2);
        EXPECT_TRUE(dlg.SendBegan());
    }
    held.Release();
    EXPECT_TRUE(ran);
    DialogHook<QVRMessageBox>::Set({});
}

// A server silent on the start, through the window's own loop on the real clock: the window is
// served throughout, and Cancel, or the close box or Escape answered Yes, ends it within a second;
// "No" keeps it. The send never began for the caller; once the start's answer brings the send's id
// after all, that send is cancelled by the follow-up that outlives the window, whose end waits for
// nothing, and the fax's delete handed to it goes after; a start refused after all is cancelled by
// nothing.
TEST_F(FaxSendDlgTest, ACancelBeforeTheStartsAnswerEndsTheWindowAtOnce)
{
    using Clock = std::chrono::steady_clock;
    const std::shared_ptr<plat::Clock> fake = plat::setClock(nullptr);
    enum Action { CancelButton, CloseBox, Escape };
    struct Case {
        const char* what;
        Action action;
        bool refusedAfterAll;
    } cases[] = {
        {"Cancel", CancelButton, false},
        {"close box", CloseBox, false},
        {"Escape", Escape, false},
        {"Cancel, the start refused after all", CancelButton, true},
    };
    std::vector<int> answers;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        EXPECT_EQ(box.text().toStdWString(),
                  L"The fax is still being transferred to the MFP. Do you want to cancel the transfer?");
        const int answer = answers.empty() ? 7 : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    });
    std::uint32_t task = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++task;
        answers = {7, 6}; // No, then Yes
        faxtest::HeldAnswer held;
        relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, held.Then([&](std::string& r) {
            faxpipe::PutU32(r, 4, task);
            return c.refusedAfterAll ? E_FAIL : S_OK;
        }));
        const std::size_t cancels = relay.Requests(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND).size();
        Clock::time_point asked{};
        const auto act = [&](CFaxSendDlg& d) {
            switch (c.action) {
            case CancelButton:
                d.findChild<QPushButton*>(QStringLiteral("1055"))->click();
                break;
            case CloseBox:
                d.close();
                break;
            case Escape:
                QTest::keyClick(&d, Qt::Key_Escape);
                break;
            }
        };
        faxtest::ModalUser user;
        user.Then("104",
                  [&](QWidget& w) {
                      auto& d = static_cast<CFaxSendDlg&>(w);
                      return !relay.Requests(faxpipe::FAXWATCH_CMD_FAX_START_SEND).empty() &&
                             d.GetState() == CFaxSendDlg::Starting;
                  },
                  [&](QWidget& w) {
                      auto& d = static_cast<CFaxSendDlg&>(w);
                      EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("1055"))->isEnabled());
                      EXPECT_EQ(d.StatusText(), QStringLiteral("Transferring fax to MFP ..."));
                      if (&c == &cases[0])
                          faxtest::Screenshot(d, "FaxSendDlg-starting");
                      if (c.action == CancelButton)
                          answers.clear();
                      else
                          act(d); // "No"
                      EXPECT_TRUE(d.isVisible());
                      EXPECT_EQ(d.GetState(), CFaxSendDlg::Starting);
                  })
            .Then("104", [&](QWidget& w) {
                asked = Clock::now();
                user.StopTiming();
                act(static_cast<CFaxSendDlg&>(w));
            });
        user.Start();
        {
            CFaxSendDlg dlg(L"Fax Printer", 7, true, false, L"0891234\0", L"", L"", false);
            EXPECT_EQ(dlg.DoModal(), 2);
            EXPECT_TRUE(user.Done());
            EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1)) << "the window ended at once";
            EXPECT_LT(user.LongestPause(), std::chrono::milliseconds(100)) << "the window was served";
            EXPECT_FALSE(dlg.SendBegan());
            EXPECT_TRUE(dlg.FollowingUp()) << "the start's answer is still awaited";
        }
        EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1)) << "the window's end waited for the server";
        // The follow-up outlives the window; what comes after it (the fax's delete) waits for its end.
        const std::size_t deletes = relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size();
        EXPECT_TRUE(CFaxSendDlg::SendAfterFollowUp(7, CommandBlock(faxpipe::FAXWATCH_CMD_DELETE_FAX, 7)));
        EXPECT_FALSE(CFaxSendDlg::SendAfterFollowUp(8, CommandBlock(faxpipe::FAXWATCH_CMD_DELETE_FAX, 8)))
            << "no follow-up of another fax";
        held.Release();
        EXPECT_TRUE(faxtest::SpinUntil(
            [&] { return relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size() == deletes + 1; }));
        const auto commands = relay.Commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), faxpipe::FAXWATCH_CMD_DELETE_FAX) << "the delete comes after the follow-up";
        const auto sent = relay.Requests(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
        if (c.refusedAfterAll) {
            EXPECT_EQ(sent.size(), cancels) << "no send to cancel";
        } else {
            ASSERT_EQ(sent.size(), cancels + 1) << "the send the start began is cancelled";
            EXPECT_EQ(faxpipe::GetU32(sent.back(), 4), task);
        }
        EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS).empty());
    }
    DialogHook<QVRMessageBox>::Set({});
    plat::setClock(fake);
}

TEST_F(FaxSendDlgTest, PollsOnUntilTheSendEndsThenHandsItsJobsToTheTray)
{
    faxtest::TrayPeer tray;
    ASSERT_EQ(tray.Start(), S_OK);
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(1));
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(1));
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS,
                Progress(2, S_FE_FINISHED, L"101\t0891234\nnone\t0895678\n0x66\t0895679\n"));
    Run([&](CFaxSendDlg& d) {
        EXPECT_EQ(d.StatusText(), QStringLiteral("Transferring fax to MFP ..."));
        EXPECT_EQ(Button(d), QStringLiteral("Cancel"));
        faxtest::Poll(d);
        faxtest::Poll(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending) << "a running task is polled on";
        EXPECT_EQ(d.TaskId(), 42u);
        d.OnTimer(2); // another timer is no poll
        EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS).size(), 2u);
        faxtest::Poll(d);
        faxtest::Settle();
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle);
        EXPECT_EQ(d.StatusText(), QStringLiteral("Fax has been successfully downloaded to MFP."));
        EXPECT_EQ(Button(d), QStringLiteral("Close"));
        EXPECT_EQ(d.DeviceJobs(), (std::vector<int>{101, 0x66}));
        faxtest::Poll(d); // ended: no more polls
        faxtest::Screenshot(d, "FaxSendDlg-finished");
        Click(d);
        EXPECT_FALSE(d.isVisible());
    });
    for (const std::string& q : relay.Requests(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS))
        EXPECT_EQ(faxpipe::GetU32(q, 4), 42u);
    EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS).size(), 3u);
    const auto jobs = tray.Stop();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].jobId, 101u);
    EXPECT_EQ(jobs[0].printer, L"Fax Printer");
    EXPECT_EQ(jobs[1].jobId, 0x66u);
    ASSERT_EQ(launched.size(), 1u) << "the fax tray is started";
    EXPECT_EQ(launched[0].filename(), "FaxBeacon");
    const auto sleeps = clock->sleeps();
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 3000u), sleeps.end()) << "the tray gets 3000 ms for its pipe";
}

// The tray's program slow to come up: the send's outcome shows at once and the window stays
// served while the tray is started; the window's end waits for the hand-off, so the tray has the jobs.
TEST_F(FaxSendDlgTest, TheTraysStartFreezesNothingAndTheWindowsEndWaitsForTheHandOff)
{
    using Clock = std::chrono::steady_clock;
    faxtest::TrayPeer tray;
    ASSERT_EQ(tray.Start(), S_OK);
    std::mutex lock;
    std::condition_variable wake;
    bool open = false;
    CFaxSendDlg::SetTrayStarter([&](const std::filesystem::path&) {
        std::unique_lock<std::mutex> l(lock);
        wake.wait_for(l, std::chrono::seconds(5), [&] { return open; });
    });
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(2, S_FE_FINISHED, L"101\t0891234\n"));
    Run([&](CFaxSendDlg& d) {
        const Clock::time_point t0 = Clock::now();
        faxtest::Poll(d);
        faxtest::Settle();
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1)) << "the tray's start froze the window";
        EXPECT_EQ(d.StatusText(), QStringLiteral("Fax has been successfully downloaded to MFP."));
        {
            std::lock_guard<std::mutex> l(lock);
            open = true;
        }
        wake.notify_all();
        Click(d);
    });
    const auto jobs = tray.Stop();
    ASSERT_EQ(jobs.size(), 1u) << "the window's end waited for the hand-off";
    EXPECT_EQ(jobs[0].jobId, 101u);
}

TEST_F(FaxSendDlgTest, ACancelShowsItsTextAndTheTrayFollowsItsJobs)
{
    faxtest::TrayPeer tray;
    ASSERT_EQ(tray.Start(), S_OK);
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(1));
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(2, 1, L"5\tx\n"));
    Run([&](CFaxSendDlg& d) {
        Click(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::CancelRequested);
        EXPECT_EQ(d.StatusText(), QStringLiteral("Canceling transfer ..."));
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("1055"))->isEnabled());
        faxtest::Poll(d);
        faxtest::Poll(d);
        faxtest::Settle();
        EXPECT_EQ(d.StatusText(), QStringLiteral("Fax has been canceled."));
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("1055"))->isEnabled());
        faxtest::Screenshot(d, "FaxSendDlg-canceled");
    });
    const auto cancels = relay.Requests(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(faxpipe::GetU32(cancels[0], 4), 42u);
    const auto jobs = tray.Stop();
    ASSERT_EQ(jobs.size(), 1u) << "the tray says how the cancelled job ended";
    EXPECT_EQ(jobs[0].jobId, 5u);
}

TEST_F(FaxSendDlgTest, FinishedWithoutNotifyLeavesTheTrayAlone)
{
    faxtest::TrayPeer tray;
    ASSERT_EQ(tray.Start(), S_OK);
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(2, S_FE_FINISHED, L"8\tx\n"));
    Run(
        [&](CFaxSendDlg& d) {
            faxtest::Poll(d);
            faxtest::Settle();
            EXPECT_EQ(d.StatusText(), QStringLiteral("Fax has been successfully downloaded to MFP."));
        },
        false);
    EXPECT_TRUE(tray.Stop().empty());
}

// Escape or the close box mid-transfer asks whether to cancel: "No" keeps the window and the send,
// "Yes" cancels it, and while the cancel is under way closing does nothing; once the send ended the
// window closes, and its jobs went to the tray.
TEST_F(FaxSendDlgTest, ClosingMidTransferAsksWhetherToCancel)
{
    faxtest::TrayPeer tray;
    ASSERT_EQ(tray.Start(), S_OK);
    constexpr int kYes = 6, kNo = 7;
    std::vector<int> answers{kNo, kYes};
    std::vector<std::wstring> asked;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        asked.push_back(box.text().toStdWString());
        const int answer = answers.empty() ? kNo : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    });
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(1));
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(2, 1, L"9\tx\n"));
    Run([&](CFaxSendDlg& d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible()) << "No: the window stays";
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending);
        EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND).empty());
        d.close(); // the close box
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.GetState(), CFaxSendDlg::CancelRequested) << "Yes: the send is cancelled";
        EXPECT_EQ(d.StatusText(), QStringLiteral("Canceling transfer ..."));
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible()) << "the cancel under way ends by itself";
        faxtest::Poll(d);
        faxtest::Poll(d);
        faxtest::Settle();
        EXPECT_EQ(d.StatusText(), QStringLiteral("Fax has been canceled."));
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << "an ended send's window closes";
    });
    DialogHook<QVRMessageBox>::Set({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], L"The fax is still being transferred to the MFP. Do you want to cancel the transfer?");
    EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND).size(), 1u);
    const auto jobs = tray.Stop();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].jobId, 9u);
}

// The send ends while the question is open: the answer cancels nothing and the window stays with
// the send's outcome.
TEST_F(FaxSendDlgTest, ASendThatEndsWhileTheQuestionIsOpenShowsItsOutcome)
{
    faxtest::TrayPeer tray;
    ASSERT_EQ(tray.Start(), S_OK);
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(2, S_FE_FINISHED, L"12\tx\n"));
    CFaxSendDlg* shown = nullptr;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox&) {
        faxtest::Poll(*shown);
        faxtest::Settle();
        return 6; // Yes
    });
    Run([&](CFaxSendDlg& d) {
        shown = &d;
        QTest::keyClick(&d, Qt::Key_Escape);
        faxtest::Settle();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.StatusText(), QStringLiteral("Fax has been successfully downloaded to MFP."));
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << "the ended send's window closes";
    });
    DialogHook<QVRMessageBox>::Set({});
    EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND).empty());
    EXPECT_EQ(tray.Stop().size(), 1u);
}

// A server that takes the poll and holds its answer freezes nothing: the tick returns at once, and
// the close box's question and a queued click on Cancel are served while the server holds it; a
// window that ends meanwhile waits for no server (these on the real clock). An exchange that outlasts
// its bound counts as the server being silent: a cancel the server could not take gives the send
// back, and once the server has been silent long enough the window says so and closes.
TEST_F(FaxSendDlgTest, AServerHoldingItsAnswerFreezesNeitherTheWindowNorItsCancel)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kAtOnce = std::chrono::seconds(1);
    std::vector<std::wstring> asked;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        asked.push_back(box.text().toStdWString());
        return 7; // No
    });
    const auto takenPolls = [&] { return relay.Requests(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS).size(); };
    {
        const std::shared_ptr<plat::Clock> fake = plat::setClock(nullptr);
        CFaxSendDlg::SetExchangeBound(60000);
        faxtest::HeldAnswer held;
        relay.On(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, held.Then(Progress(1)));
        Clock::time_point ending;
        Run([&](CFaxSendDlg& d) {
            auto t0 = Clock::now();
            d.OnTimer(CFaxSendDlg::kPollTimer);
            EXPECT_LT(Clock::now() - t0, kAtOnce) << "the tick returned with the exchange in flight";
            EXPECT_TRUE(d.Exchanging());
            ASSERT_TRUE(faxtest::SpinUntil([&] { return takenPolls() == 1; }));
            d.OnTimer(CFaxSendDlg::kPollTimer);

            t0 = Clock::now();
            d.close();
            EXPECT_LT(Clock::now() - t0, kAtOnce);
            EXPECT_EQ(asked.size(), 1u) << "the close box asks whether to cancel";
            EXPECT_TRUE(d.isVisible());
            t0 = Clock::now();
            QMetaObject::invokeMethod(d.findChild<QPushButton*>(QStringLiteral("1055")), "click",
                                      Qt::QueuedConnection);
            ASSERT_TRUE(faxtest::SpinUntil([&] { return d.GetState() == CFaxSendDlg::CancelRequested; }));
            EXPECT_LT(Clock::now() - t0, kAtOnce) << "the click is served while the server holds its answer";
            EXPECT_EQ(d.StatusText(), QStringLiteral("Canceling transfer ..."));
            EXPECT_TRUE(d.Exchanging()) << "the server still holds its answer";
            ending = Clock::now();
        });
        EXPECT_LT(Clock::now() - ending, kAtOnce) << "the window's end waited for the server";
        held.Release();
        relay.Stop();
        ASSERT_EQ(relay.Start(), S_OK);
        plat::setClock(fake);
    }

    CFaxSendDlg::SetExchangeBound(300);
    faxtest::HeldAnswer held;
    relay.On(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, held.Then(Progress(1)));
    const std::size_t polls = takenPolls();
    Run([&](CFaxSendDlg& d) {
        d.OnTimer(CFaxSendDlg::kPollTimer);
        ASSERT_TRUE(faxtest::SpinUntil([&] { return takenPolls() == polls + 1; }));
        faxtest::WaitForExchange(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending) << "a server silent for a moment is waited for";
        Click(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::CancelRequested);
        faxtest::WaitForExchange(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending) << "a cancel the server did not take gives the send back";
        EXPECT_EQ(d.StatusText(), QStringLiteral("Transferring fax to MFP ..."));
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("1055"))->isEnabled());
        clock->advance(CFaxSendDlg::kServerGoneMs);
        faxtest::Poll(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle);
        EXPECT_EQ(d.StatusText().toStdWString(), L"The fax server does not answer. The fax journal shows the outcome "
                                                 L"of the fax once the server runs again.");
        EXPECT_EQ(Button(d), QStringLiteral("Close"));
        Click(d);
        EXPECT_FALSE(d.isVisible());
    });
    held.Release();
    relay.Stop();
    DialogHook<QVRMessageBox>::Set({});
}

// A server whose progress answers are well framed but never tell the end: bytes that are no progress
// answer count as no answer, so the window gives the server up as a silent one; one that says
// "running" every time is waited for, but once the user cancelled, the window ends within its bound
// whatever the server says, telling that the journal shows the outcome.
TEST_F(FaxSendDlgTest, AServerThatNeverTellsTheEndIsGivenUpAndACancelEndsWithinItsBound)
{
    relay.On(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, [](std::string& r) {
        r.assign(faxpipe::kRequestSize, '\x7F');
        return S_OK;
    });
    Run([&](CFaxSendDlg& d) {
        faxtest::Poll(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending);
        clock->advance(CFaxSendDlg::kServerGoneMs);
        faxtest::Poll(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle) << "junk is no answer";
        EXPECT_EQ(d.StatusText().toStdWString(),
                  L"The fax server does not answer. The fax journal shows the outcome "
                  L"of the fax once the server runs again.");
        Click(d);
        EXPECT_FALSE(d.isVisible());
    });
    relay.On(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(1));
    relay.On(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND, [](std::string&) { return S_OK; });
    Run([&](CFaxSendDlg& d) {
        clock->advance(CFaxSendDlg::kServerGoneMs);
        faxtest::Poll(d);
        clock->advance(CFaxSendDlg::kServerGoneMs);
        faxtest::Poll(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending) << "a send that runs long is followed";
        Click(d);
        faxtest::WaitForExchange(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::CancelRequested);
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("1055"))->isEnabled());
        faxtest::Poll(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::CancelRequested) << "the cancel's end is waited for a while";
        clock->advance(CFaxSendDlg::kCancelEndMs);
        faxtest::Poll(d);
        faxtest::Settle();
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle);
        EXPECT_EQ(d.StatusText().toStdWString(),
                  L"The fax server did not tell the end of the cancelled transfer. The "
                  L"fax journal shows the outcome of the fax.");
        EXPECT_EQ(Button(d), QStringLiteral("Close"));
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("1055"))->isEnabled());
        faxtest::Screenshot(d, "FaxSendDlg-cancel-not-confirmed");
        Click(d);
        EXPECT_FALSE(d.isVisible());
    });
}

// The server that took the send went away mid-transfer: while it is away the window asks again
// each second; the new one does not know the task, so its journal's jobs of the fax (7) tell the
// end, and the tray follows them; without a job of the fax the window says the fax was not sent; a
// server that stays away is given up. Each end lets the window close, also after a cancel.
TEST_F(FaxSendDlgTest, AServerRestartedMidTransferEndsTheWindowWithTheJournalsOutcome)
{
    struct Case {
        const char* what;
        bool cancel;
        std::vector<faxtest::JournalJob> journal;
        std::wstring text;
        std::vector<int> toTray;
    } cases[] = {
        {"sent", false, {{30, 6, 24}, {31, 7, 23}, {32, 7, 24}},
         L"Fax has been successfully downloaded to MFP.", {31, 32}},
        {"cancelled", true, {{33, 7, 26}}, L"Fax has been canceled.", {33}},
        {"refused", false, {{34, 7, 32}},
         L"You are not authenticated. Please check your user ID and password, and then try again.", {34}},
        {"not handed over", true, {{35, 6, 24}},
         L"The fax server was restarted before the fax reached the MFP. Please send the fax again.", {}},
        {"gone for good", false, {},
         L"The fax server does not answer. The fax journal shows the outcome of the fax once the server runs again.",
         {}},
    };
    for (const Case& c : cases) {
        faxtest::TrayPeer tray;
        ASSERT_EQ(tray.Start(), S_OK);
        const bool gone = std::string(c.what) == "gone for good";
        relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(1));
        relay.On(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(0));
        relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, faxtest::Journal(c.journal));
        Run([&](CFaxSendDlg& d) {
            faxtest::Poll(d);
            if (c.cancel)
                Click(d);
            relay.Stop();
            faxtest::Poll(d);
            clock->advance(5000);
            faxtest::Poll(d);
            EXPECT_NE(d.GetState(), CFaxSendDlg::Idle) << c.what << ": a server away for a while is waited for";
            if (gone) {
                clock->advance(CFaxSendDlg::kServerGoneMs);
            } else {
                ASSERT_EQ(relay.Start(), S_OK) << c.what;
            }
            faxtest::Poll(d);
            faxtest::Settle();
            EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle) << c.what;
            EXPECT_EQ(d.StatusText().toStdWString(), c.text) << c.what;
            EXPECT_EQ(Button(d), QStringLiteral("Close")) << c.what;
            EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("1055"))->isEnabled()) << c.what;
            faxtest::Screenshot(d, (std::string("FaxSendDlg-restarted-") + c.what).c_str());
            Click(d);
            EXPECT_FALSE(d.isVisible()) << c.what;
        });
        std::vector<int> handed;
        for (const CFaxBeacon::Job& j : tray.Stop())
            handed.push_back(static_cast<int>(j.jobId));
        EXPECT_EQ(handed, c.toTray) << c.what;
        if (gone) {
            ASSERT_EQ(relay.Start(), S_OK);
        }
        relay.On(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, {});
        relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, {});
    }
}

// A start the server did not answer in time may have been taken after all: the next window of the
// fax asks the journal first. A send of it under way is told and not started again (the send began,
// so the fax stays, and the tray follows its jobs); a journal that cannot be read starts nothing;
// with no job of the fax, the start goes as before.
TEST_F(FaxSendDlgTest, ASendAgainAfterAnUnansweredStartAsksTheJournalFirst)
{
    CFaxSendDlg::SetExchangeBound(300);
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [](std::string& r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        faxpipe::PutU32(r, 4, 42);
        return S_OK;
    });
    Run([&](CFaxSendDlg& d) {
        EXPECT_FALSE(d.SendBegan());
        Click(d);
    });
    ASSERT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_START_SEND).size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // the late answer went
    CFaxSendDlg::SetExchangeBound(0);
    struct Case {
        const char* what;
        faxtest::ScriptedRelay::Answer journal;
        const wchar_t* text;
        bool began;
        std::size_t starts;
    } cases[] = {
        {"a send under way", faxtest::Journal({{5, 7, JS_SENDING}, {6, 8, JS_SENDING}, {9, 7, JS_READY}}),
         L"A send of this fax is already under way: it is not sent again. The fax journal shows its outcome.",
         true, 1},
        {"no journal", [](std::string&) { return E_FE_DATA_DAMAGED; },
         L"The fax server could not tell whether this fax is already being sent: it is not sent again now. "
         L"Please "
         L"try again later.",
         false, 1},
        {"no send of it", faxtest::Journal({{6, 8, JS_SENDING}, {9, 7, JS_READY}}), nullptr, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, c.journal);
        Run([&](CFaxSendDlg& d) {
            if (c.text) {
                EXPECT_EQ(d.StatusText().toStdWString(), c.text);
                EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle);
                EXPECT_EQ(Button(d), QStringLiteral("Close"));
            } else {
                EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending);
                relay.On(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS,
                         Progress(2, S_FE_FINISHED, L"5\t0891234\r\n"));
                faxtest::Poll(d);
            }
            EXPECT_EQ(d.SendBegan(), c.began);
            if (c.text && c.began) {
                EXPECT_EQ(d.DeviceJobs(), std::vector<int>{5});
            }
            Click(d);
        });
        EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_START_SEND).size(), c.starts);
    }
}

TEST_F(FaxSendDlgTest, AFailedStartSaysSoAndTheButtonCloses)
{
    relay.On(faxpipe::FAXWATCH_CMD_FAX_START_SEND, [](std::string&) { return E_ACCESSDENIED; });
    Run([&](CFaxSendDlg& d) {
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle);
        EXPECT_EQ(d.StatusText(), QStringLiteral("Unknown Fax error (80070005h)."));
        EXPECT_EQ(Button(d), QStringLiteral("Close"));
        faxtest::Screenshot(d, "FaxSendDlg-start-failed");
        Click(d);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(relay.Requests(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS).empty());
}

TEST_F(FaxSendDlgTest, ResultTexts)
{
    struct Case {
        HRESULT result;
        const wchar_t* server;
        std::wstring text;
    } cases[] = {
        {E_FAIL, nullptr, L"Unknown Fax error (80004005h)."},
        {E_FE_DATA_DAMAGED, nullptr, L"File I/O error. Please, reinstall  software"},
        {E_FE_RECORD_NOT_FOUND, L"\\\\.", L"File I/O error. Please, reinstall  software"},
        {E_FE_INVALID_HEADER, L"\\\\printhost",
         L"File I/O error. Please, install the latest version printhost software in both this and printhost computers"},
        {E_FE_RECORD_LOCKED, nullptr, L"File I/O error. Please, restart the computer and try again."},
        {E_FE_HEADER_LOCKED, L"\\\\printhost", L"File I/O error. Please, restart printhost computer and try again."},
        {E_FE_INVALID_FAX_NUMBER, nullptr, L"Invalid Fax Number.\n\"%s\", %s"},
        {E_FE_MFP_NO_PERMISSION, nullptr,
         L"You are not allowed to send fax messages with this device. Please check your job accounting permission, "
         L"and then try again."},
        {E_FE_MFP_EXCEEDED_QUOTA, nullptr,
         L"You don't have enough remaining account for this device. Please check your job accounting permission, "
         L"and then try again."},
        {E_FE_MFP_AUTH_FAILED, nullptr,
         L"You are not authenticated. Please check your user ID and password, and then try again."},
        {E_FE_JOB_ACCOUNT_DENIED, nullptr, L"You are not allowed to send fax messages with this device."},
        {E_FE_FAX_DEVICE_BLOCKED, nullptr, L"Fax device is disabled. Please try again later."},
    };
    for (const Case& c : cases) {
        faxtest::UsePrinter(L"FAX1", PRINTER_ATTRIBUTE_LOCAL, c.server);
        // A print server's pipe is not reached from here: only the text is asked of that form.
        const bool local = !c.server || std::wstring(c.server) == L"\\\\.";
        if (local)
            relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(2, c.result));
        Run([&](CFaxSendDlg& d) {
            EXPECT_EQ(d.FormatErrorText(c.result), c.text);
            if (!local)
                return;
            faxtest::Poll(d);
            faxtest::Settle();
            EXPECT_EQ(d.StatusText().toStdWString(), c.text);
            EXPECT_TRUE(d.DeviceJobs().empty()) << "a send without jobs hands nothing to the tray";
        });
    }
}

// A failed send's jobs go to the tray as a finished one's do, so its balloon says how it ended.
TEST_F(FaxSendDlgTest, AFailedSendsJobsGoToTheTray)
{
    faxtest::TrayPeer tray;
    ASSERT_EQ(tray.Start(), S_OK);
    relay.Queue(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, Progress(2, E_FE_DEVICE_IO_ERROR, L"3\tx\n4\ty\n"));
    Run([&](CFaxSendDlg& d) {
        faxtest::Poll(d);
        faxtest::Settle();
        EXPECT_EQ(d.StatusText().toStdWString(), d.FormatErrorText(E_FE_DEVICE_IO_ERROR));
    });
    const auto jobs = tray.Stop();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].jobId, 4u);
}

TEST(FaxSendJobList, ResultOfTheJobsStates)
{
    struct Case {
        std::vector<std::uint32_t> states;
        HRESULT result;
    } cases[] = {
        {{}, CFaxSendDlg::kNotHandedOver},
        {{25, 24}, S_FE_FINISHED},
        {{23}, S_FE_FINISHED},
        {{0x11C}, S_FE_FINISHED}, // retried by the device
        {{28}, S_FE_FINISHED},    // the device had it and got no answer
        {{26, 26}, 1},
        {{25, 26}, E_FE_DEVICE_IO_ERROR},
        {{30}, E_FE_LOW_MEMORY},
        {{33}, E_FE_MFP_NO_PERMISSION},
        {{34}, E_FE_MFP_EXCEEDED_QUOTA},
        {{35}, E_FE_FAX_DEVICE_BLOCKED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFaxSendDlg::ResultOfJobStates(c.states), c.result) << c.states.size();
}

TEST(FaxSendJobList, NumbersAtTheStartOfEachLine)
{
    EXPECT_EQ(CFaxSendDlg::ParseJobList(L""), std::vector<int>{});
    EXPECT_EQ(CFaxSendDlg::ParseJobList(L"12\t555\nx\t7\n  13\tx"), (std::vector<int>{12, 13}));
    EXPECT_EQ(CFaxSendDlg::ParseJobList(L"-1\tx\n010\ty\n"), (std::vector<int>{8}));
}
