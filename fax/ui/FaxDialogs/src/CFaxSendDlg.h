// The send progress window: asks the fax server to send a stored fax to its recipients, polls the
// server once a second until the send has ended, lets the user cancel it and shows the result;
// with notify-on-delivery it starts the fax tray and hands it the device's job numbers of the send,
// whatever its end, on a thread of its own that the window's end waits for. A server that went away (restarted, or silent for kServerGoneMs) is asked for
// the fax's jobs in its journal, which give the outcome. The poll, the journal and the cancel are
// asked on a thread of the window's, one exchange at a time, each within kExchangeMs (one that takes
// longer counts as the server being silent); their answers are taken on the window's thread. The
// start request is asked on a thread of its own, within kPipeTimeoutMs, while the window shows.
// Closing the window while the fax is transferred asks whether to cancel. Before the start was
// answered, Cancel (or that question's Yes) ends the window at once: the send never began for its
// caller, and should the start's answer still bring a send, that send is cancelled on the start's
// thread. That follow-up is kept past the window by an owner of the process's follow-ups, so the
// window's end waits for nothing; what must come after it (the fax's delete) is handed to it. A
// test answers it through its DialogHook and drives the poll with OnTimer.
#pragma once

#include "FaxPrinter.h"

#include <faxcommon/PipeRound.h>
#include <faxcommon/WindowUtil.h>

#include <plat/types.h>

#include <QDialog>
#include <QTimer>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;

class CFaxSendDlg : public QDialog {
public:
    enum State { Idle = 0, Sending = 1, CancelRequested = 2, Starting = 3 };
    static constexpr int kPollTimer = 1;
    static constexpr int kPollPeriodMs = 1000;
    static constexpr DWORD kPipeTimeoutMs = 120000;
    // How long one exchange of the poll, the journal or the cancel may take.
    static constexpr std::uint32_t kExchangeMs = 15000;
    static constexpr std::uint64_t kTrayStartWaitMs = 3000;
    // How long the server may fail to answer before the window gives up on it.
    static constexpr std::uint64_t kServerGoneMs = 60000;
    // The result shown when the server went away and its journal has no job of the fax.
    static constexpr HRESULT kNotHandedOver = HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
    // The result shown when the server does not answer at all.
    static constexpr HRESULT kServerSilent = HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT);
    // The result shown when the journal could not tell whether an unanswered start's send is under way.
    static constexpr HRESULT kUnderWayUnknown = HRESULT_FROM_WIN32(ERROR_RETRY);
    // How long after a cancel the window waits for the send's end, whatever the server answers.
    static constexpr std::uint64_t kCancelEndMs = 60000;
    // The result shown when the server did not tell the cancelled send's end within that time.
    static constexpr HRESULT kCancelNotConfirmed = HRESULT_FROM_WIN32(ERROR_CANCELLED);

    // What starts the fax tray program instead of launching it (a test's stand-in); none: launched.
    using TrayStarter = std::function<void(const std::filesystem::path& program)>;
    static void SetTrayStarter(TrayStarter starter);
    // A test's bound for the exchanges of the windows made after it; 0: kExchangeMs.
    static void SetExchangeBound(std::uint32_t ms);

    CFaxSendDlg(const std::wstring& printerName, DWORD faxId, bool highQuality, bool notifyOnDelivery,
                const wchar_t* recipients, const wchar_t* userName, const wchar_t* password, bool groupAccount);
    ~CFaxSendDlg() override;

    // Starts the send and runs the window (or its hook): always 2 (IDCANCEL).
    int DoModal(QWidget* parent = nullptr);

    // One tick of a timer: the poll of the send task for timer 1 while sending.
    void OnTimer(int timerId);
    // The close button: a cancel while sending, else the end of the window.
    void OnCancelButton();

    State GetState() const { return state_; }
    // Whether the server took the send (its task began).
    bool SendBegan() const { return began_; }
    DWORD TaskId() const { return taskId_; }
    const std::vector<int>& DeviceJobs() const { return deviceJobs_; }
    QString StatusText() const;
    // Whether an exchange with the server (the start among them) is in flight or its answer waits
    // to be taken.
    bool Exchanging() const { return start_->round.Busy() || exchanges_->Busy(); }
    // Whether a start the user cancelled is still followed: its answer is awaited, or the cancel of
    // the send it began.
    bool FollowingUp() const;

    // Hands the request (the fax's delete) to a follow-up of the fax's cancelled start, sent once the
    // follow-up ended; false when none runs.
    static bool SendAfterFollowUp(DWORD faxId, std::string request);

    // The start's round and, once the user cancelled it, the follow-up of its answer.
    struct StartFollowUp {
        StartFollowUp(DWORD faxId, std::uint32_t bound, std::function<void()> tellWindow);
        // A round ended, on its thread: the window is told, or the follow-up takes the answer.
        void RoundEnded();
        // The answer that came is taken; a send the start began is cancelled: true while something
        // is still asked.
        bool FollowUpLocked();
        const DWORD faxId;
        std::mutex lock;
        std::function<void()> tellWindow; // while the window follows its start
        bool abandoned = false;           // the start was cancelled: its answer is the follow-up's
        bool following = false;           // the follow-up has not ended
        std::wstring server;              // the fax server the start went to
        std::vector<std::string> after;   // sent once the follow-up ended
        faxpipe::PipeRound round;         // last: stopped and joined first
    };
    // Whether a start of the fax went unanswered in this program (a send of it may be under way), and
    // the note that one did or that the fax was found not sent.
    static bool StartWasUnanswered(DWORD faxId);
    static void NoteStartUnanswered(DWORD faxId, bool unanswered);
    // How long a request sent after a follow-up may take, and one handed over as the program ends.
    static constexpr DWORD kAfterFollowUpMs = 4000;
    static constexpr DWORD kHandedAtEndMs = 200;

    // The text for a failed send's result, with the local or remote form of the printer's server.
    std::wstring FormatErrorText(HRESULT result) const;
    // The device job numbers at the start of each line of the server's job list.
    static std::vector<int> ParseJobList(const std::wstring& text);
    // The send's result as its jobs' journal states tell it: handed to the device (S_FE_FINISHED),
    // cancelled (1), or the failure that left the jobs in their state.
    static HRESULT ResultOfJobStates(const std::vector<std::uint32_t>& states);

protected:
    // Escape and the close box: while the fax is transferred, a question whether to cancel.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Ask { Progress, Journal, Cancel };
    // What the start's thread is asked: the start, or the cancel of the send a cancelled start began.
    enum StartAsk { StartRequest = 0, CancelStarted = 1 };

    void OnInitDialog();
    // Builds the start request and hands it to the start's thread; false when it cannot be sent.
    // The start, or first, after a start of the fax the server did not answer, the journal's word
    // whether a send of it is under way.
    bool StartSend();
    bool SendStart();
    void OnUnderWayCheck(HRESULT hr, const std::string& reply);
    void ShowUnderWay(std::vector<int> jobs);
    // The start's answer, on the window's thread: the send began, or its failure is shown.
    void OnStartDone();
    // The start's result: its exchange's, or a failure the server answered with.
    static HRESULT StartResult(const faxpipe::PipeRound::Exchange& done);
    // The user cancelled the start before its answer: the start's answer goes to the follow-up.
    void CancelStart();
    // Asks the server to cancel the task: at once, or once the exchange in flight ended.
    void CancelSend();
    // Hands the request to the exchange thread; false while another is in flight.
    bool Exchange(Ask ask, std::string request, bool large);
    // The exchange's end, on the window's thread: its answer is taken, then the cancel asked for
    // meanwhile is sent.
    void OnExchangeDone();
    void OnProgress(HRESULT hr, const std::string& reply);
    void OnJournal(HRESULT hr, const std::string& reply);
    void OnCancelAnswer(HRESULT hr);
    // The end of the task with its result and device jobs: the window shows it, the tray takes the
    // jobs.
    void EndSend(HRESULT result, std::vector<int> jobs);
    // The server that took the task went away: its journal's jobs of the fax give the end, once it
    // answers; one that stays silent past kServerGoneMs is given up.
    void AskJournal();
    // An exchange the server did not answer in time: the first starts the wait, one past
    // kServerGoneMs ends the send.
    void NoteServerSilent();
    // Whether the user may close the window now: once the send ended; mid-transfer the user is
    // asked whether to cancel it: a start not yet answered is cancelled and the window closes, a
    // send under way is cancelled and the window stays to show the cancel's end; a cancel under way
    // ends by itself.
    bool MayClose();
    // The end of the task with its result.
    void OnFaxSent(HRESULT result);
    // Starts the fax tray and hands it the device jobs, on the hand-off thread.
    void HandJobsToTray();
    void JoinHandOff();
    // Shows the start's failure and lets the button close the window.
    void ShowStartFailure(HRESULT result);

    State state_ = Idle;
    bool began_ = false;
    FaxPrinterInfo printer_;
    std::wstring printerName_;
    std::wstring userName_, password_;
    bool groupAccount_;
    bool notify_;
    bool highQuality_;
    DWORD faxId_;
    DWORD taskId_ = 0;
    std::uint64_t silentSince_ = 0; // when the server stopped answering; 0 while it answers
    std::uint64_t cancelSince_ = 0; // when the cancel was asked; 0 when none is under way
    wchar_t recipients_[750] = {};
    std::vector<int> deviceJobs_;
    QLabel* status_;
    QPushButton* close_;
    QTimer timer_;
    faxui::CMessageChannel messages_;
    bool cancelWanted_ = false; // a cancel waits for the exchange in flight
    bool checking_ = false;     // the journal is asked whether a send of the fax is under way
    bool ended_ = false;        // the window has ended
    std::uint32_t startBound_;  // the start's bound, and each exchange's
    std::uint32_t exchangeBound_;
    // Last: stopped and joined before the rest goes.
    std::thread handOff_; // the tray's start and its jobs
    std::shared_ptr<StartFollowUp> start_;
    std::unique_ptr<faxpipe::PipeRound> exchanges_;
};
