// The send progress window and the hand-off to the fax tray.
#include "CFaxSendDlg.h"

#include "FaxDialogsText.h"
#include "FaxRequests.h"
#include "JournalEntry.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/path.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/FaxNumbers.h>
#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/WindowUtil.h>
#include <faxcommon/PipeClient.h>
#include <faxcore/FaxRecords.h>
#include <faxcore/TelvoTypes.h>
#include <launch/ProgramLaunch.h>

#include <plat/clock.h>
#include <plat/trace.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t kSendBlockAt = 12;
constexpr std::uint32_t kSendBlockSize = 2408;
constexpr std::size_t kPortAt = 16;
constexpr std::size_t kRecipientsAt = 536;
constexpr std::size_t kRecipientsUnits = 750;
constexpr std::size_t kCredentialsAt = 2036;
constexpr std::size_t kCredentialFlagsAt = 2419;
constexpr std::size_t kErrorTextCharacters = 200;
// The message box's Yes and No buttons with the question icon, and its Yes.
constexpr unsigned kYesNoQuestion = 0x4 | 0x20;
constexpr int kYes = 6;

CFaxSendDlg::TrayStarter& TrayStarterSlot()
{
    static CFaxSendDlg::TrayStarter starter;
    return starter;
}

std::atomic<std::uint32_t> exchangeBound{0};

// Posted by the exchange thread when an exchange has ended.
const UINT kExchangeDone = faxui::RegisterWindowMessage(L"CFaxSendDlg exchange done");
// Posted by the start's thread when the start request has ended.
const UINT kStartDone = faxui::RegisterWindowMessage(L"CFaxSendDlg start done");

} // namespace

void CFaxSendDlg::SetTrayStarter(TrayStarter starter)
{
    TrayStarterSlot() = std::move(starter);
}

void CFaxSendDlg::SetExchangeBound(std::uint32_t ms)
{
    exchangeBound = ms;
}

CFaxSendDlg::CFaxSendDlg(const std::wstring& printerName, DWORD faxId, bool highQuality, bool notifyOnDelivery,
                         const wchar_t* recipients, const wchar_t* userName, const wchar_t* password,
                         bool groupAccount)
    : printerName_(PathText(printerName.c_str())), userName_(PathText(userName)), password_(PathText(password)),
      groupAccount_(groupAccount), notify_(notifyOnDelivery), highQuality_(highQuality), faxId_(faxId)
{
    WriteNumberList(ParseNumberList(recipients), recipients_, kRecipientsUnits);
    setObjectName(QStringLiteral("104"));
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("1053"));
    status_->setWordWrap(true);
    status_->setMinimumWidth(320);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(status_, 1);
    close_ = new QPushButton(QStringLiteral("Cancel"), this);
    close_->setObjectName(QStringLiteral("1055"));
    close_->setAutoDefault(false);
    layout->addWidget(close_, 0, Qt::AlignHCenter | Qt::AlignBottom);
    setSizeGripEnabled(true);
    connect(close_, &QPushButton::clicked, this, [this] { OnCancelButton(); });
    timer_.setInterval(kPollPeriodMs);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(kPollTimer); });
    messages_.Connect(this, [this](UINT message, quintptr, qintptr lParam) {
        if (message == faxui::WMU_FAX_SENT)
            OnFaxSent(static_cast<HRESULT>(lParam));
        else if (message == kExchangeDone)
            OnExchangeDone();
        else if (message == kStartDone)
            OnStartDone();
    });
    startBound_ = exchangeBound ? exchangeBound.load() : kPipeTimeoutMs;
    start_ = std::make_shared<StartFollowUp>(faxId_, startBound_, [this] { messages_.Post(kStartDone); });
    exchangeBound_ = exchangeBound ? exchangeBound.load() : kExchangeMs;
    exchanges_ = std::make_unique<faxpipe::PipeRound>([this] { messages_.Post(kExchangeDone); }, exchangeBound_,
                                                      exchangeBound_);
}

CFaxSendDlg::~CFaxSendDlg()
{
    // A cancelled start's follow-up is the owner's of follow-ups, past the window's end.
    if (!FollowingUp())
        start_->round.Stop();
    exchanges_->Stop();
    JoinHandOff();
}

int CFaxSendDlg::DoModal(QWidget* parent)
{
    if (parent)
        setParent(parent, windowFlags() | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    DialogHook<CFaxSendDlg>::Run(*this);
    // A window ended before the server answered the start (by its owner) still takes that answer:
    // its caller learns whether the send began, and a send that began is not given up unseen.
    while (state_ == Starting && start_->round.Busy()) {
        OnStartDone();
        if (state_ == Starting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    timer_.stop();
    // The window has ended: an answer still on its way is dropped, but for a cancelled start's,
    // which its follow-up takes; the tray's hand-off is waited for.
    if (!FollowingUp())
        start_->round.Stop();
    exchanges_->Stop();
    JoinHandOff();
    ended_ = true;
    std::fill(password_.begin(), password_.end(), L'\0');
    return 2;
}

QString CFaxSendDlg::StatusText() const
{
    return status_->text();
}

void CFaxSendDlg::OnInitDialog()
{
    faxloc::LocalizeDialog(this, 104);
    setWindowTitle(QStringLiteral("CALDER PC Fax"));
    faxui::SetDialogIconFromVersionInfo(this);
    QueryFaxPrinter(printerName_, printer_);
    adjustSize();
    setMinimumSize(size());
    StartSend();
}

namespace {

// The faxes whose start the server did not answer in this program.
std::mutex& UnansweredLock()
{
    static std::mutex lock;
    return lock;
}
std::set<DWORD>& UnansweredStarts()
{
    static std::set<DWORD> faxes;
    return faxes;
}

// Whether a start reached a server that gave no answer (its wait ran out, or the connection ended).
bool StartUnanswered(const faxpipe::PipeRound::Exchange& done)
{
    return FAILED(done.hr) && done.hr != E_ABORT && done.end.serverPid != 0 && !done.end.answered;
}

} // namespace

bool CFaxSendDlg::StartWasUnanswered(DWORD faxId)
{
    std::lock_guard<std::mutex> l(UnansweredLock());
    return UnansweredStarts().count(faxId) != 0;
}

void CFaxSendDlg::NoteStartUnanswered(DWORD faxId, bool unanswered)
{
    std::lock_guard<std::mutex> l(UnansweredLock());
    if (unanswered)
        UnansweredStarts().insert(faxId);
    else
        UnansweredStarts().erase(faxId);
}

bool CFaxSendDlg::StartSend()
{
    if (!StartWasUnanswered(faxId_))
        return SendStart();
    // The server may have taken that start after all: its journal tells before the fax is sent again.
    checking_ = true;
    status_->setText(QString::fromStdWString(DlgText(204)));
    AskJournal();
    return true;
}

void CFaxSendDlg::OnUnderWayCheck(HRESULT hr, const std::string& reply)
{
    std::vector<JournalEntry> entries;
    if (FAILED(hr) || !ParseJournalReply(reply, entries)) {
        ShowStartFailure(kUnderWayUnknown);
        return;
    }
    std::vector<int> jobs;
    for (const JournalEntry& e : entries)
        if (e.RefFaxId() == faxId_ && e.State() != JS_READY && (e.State() & 0xFF) != JS_FAILED)
            jobs.push_back(static_cast<int>(e.Id()));
    if (!jobs.empty()) {
        ShowUnderWay(std::move(jobs));
        return;
    }
    NoteStartUnanswered(faxId_, false);
    SendStart();
}

void CFaxSendDlg::ShowUnderWay(std::vector<int> jobs)
{
    // The fax is being sent by the start the server took: the window says so and the fax stays.
    began_ = true;
    state_ = Idle;
    status_->setText(QString::fromStdWString(DlgText(608)));
    close_->setText(QString::fromStdWString(DlgText(203)));
    close_->setEnabled(true);
    if (notify_ && !jobs.empty()) {
        deviceJobs_ = std::move(jobs);
        HandJobsToTray();
    }
}

bool CFaxSendDlg::SendStart()
{
    std::string request(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    faxpipe::PutU32(request, 4, faxId_);
    faxpipe::PutU32(request, 8, highQuality_ ? 1 : 0);
    faxpipe::PutU32(request, kSendBlockAt, kSendBlockSize);
    if (printer_.loaded)
        faxpipe::PutText16(request, kPortAt, kRecipientsAt - kPortAt, printer_.portName);
    wchar_t numbers[kRecipientsUnits] = {};
    WriteNumberList(ParseNumberList(recipients_), numbers, kRecipientsUnits);
    for (std::size_t i = 0; i < kRecipientsUnits; ++i)
        faxpipe::PutU16(request, kRecipientsAt + 2 * i, static_cast<std::uint16_t>(numbers[i]));

    FaxCredentials record{};
    HRESULT hr = CFaxCredentials::SetW(&record, userName_.c_str(), password_.c_str());
    record.Flags = groupAccount_ ? 1 : 0;
    std::memcpy(request.data() + kCredentialsAt, &record, sizeof record);
    request[kCredentialFlagsAt] = static_cast<char>(groupAccount_ ? 1 : 0);
    std::memset(&record, 0, sizeof record);

    start_->server = printer_.PipeServer();
    if (FAILED(hr) || !start_->round.StartOne(start_->server, request, false, StartRequest)) {
        std::memset(request.data() + kCredentialsAt, 0, sizeof record);
        ShowStartFailure(FAILED(hr) ? hr : E_FAIL);
        return false;
    }
    std::memset(request.data() + kCredentialsAt, 0, sizeof record);
    // The window shows while the server is asked, and its Cancel cancels the start.
    state_ = Starting;
    status_->setText(QString::fromStdWString(DlgText(204)));
    return true;
}

HRESULT CFaxSendDlg::StartResult(const faxpipe::PipeRound::Exchange& done)
{
    const HRESULT answered = static_cast<HRESULT>(faxpipe::GetU32(done.reply, 8));
    return SUCCEEDED(done.hr) && answered < 0 ? answered : done.hr;
}

CFaxSendDlg::StartFollowUp::StartFollowUp(DWORD fax, std::uint32_t bound, std::function<void()> tell)
    : faxId(fax), tellWindow(std::move(tell)), round([this] { RoundEnded(); }, bound, bound)
{
}

void CFaxSendDlg::StartFollowUp::RoundEnded()
{
    std::unique_lock<std::mutex> l(lock);
    if (!abandoned) {
        tellWindow();
        return;
    }
    if (FollowUpLocked())
        return;
    // Nothing is left to ask: what waited for the follow-up goes now, then the follow-up ends.
    std::vector<std::string> requests = std::move(after);
    l.unlock();
    for (std::string& r : requests) {
        std::string reply(faxpipe::kRequestSize, '\0');
        faxpipe::SendFaxRelayRequest(server.c_str(), r.data(), reply.data(), kAfterFollowUpMs);
    }
    l.lock();
    following = false;
}

bool CFaxSendDlg::StartFollowUp::FollowUpLocked()
{
    faxpipe::PipeRound::Exchange done;
    if (!round.TakeOne(done))
        return true; // still in flight: its end comes to RoundEnded
    if (done.kind == StartRequest) {
        std::fill(done.request.begin(), done.request.end(), '\0');
        if (StartUnanswered(done))
            NoteStartUnanswered(faxId, true);
        if (SUCCEEDED(StartResult(done))) {
            const std::uint32_t task = faxpipe::GetU32(done.reply, 4);
            plat::trace(L"FaxDialogs: cancelling the send its cancelled start began");
            if (round.StartOne(server, CommandBlock(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND, task), false,
                               CancelStarted))
                return true;
        }
    }
    return false;
}

namespace {

// The follow-ups of cancelled starts, kept past their windows until each ended. One still running
// when the program ends is stopped (its exchange cancelled): the program's end waits for no server.
class FollowUpOwner {
public:
    using FollowUp = std::shared_ptr<CFaxSendDlg::StartFollowUp>;
    void Keep(FollowUp f)
    {
        std::vector<FollowUp> ended;
        std::lock_guard<std::mutex> l(lock_);
        for (auto it = list_.begin(); it != list_.end();) {
            if (Running(**it)) {
                ++it;
            } else {
                ended.push_back(std::move(*it));
                it = list_.erase(it);
            }
        }
        list_.push_back(std::move(f));
    }
    // Hands the request to a running follow-up of the fax, sent once it ended; false when none runs.
    bool After(DWORD faxId, std::string request)
    {
        std::lock_guard<std::mutex> l(lock_);
        for (const FollowUp& f : list_) {
            std::lock_guard<std::mutex> fl(f->lock);
            if (f->faxId == faxId && f->following) {
                f->after.push_back(std::move(request));
                return true;
            }
        }
        return false;
    }
    // What waited for a follow-up still running is handed to the server unawaited.
    ~FollowUpOwner()
    {
        for (const FollowUp& f : list_) {
            f->round.Stop();
            std::lock_guard<std::mutex> l(f->lock);
            if (!f->following)
                continue;
            plat::trace(L"FaxDialogs: the program ends before the server answered a cancelled start");
            for (std::string& r : f->after) {
                std::string reply(faxpipe::kRequestSize, '\0');
                faxpipe::SendFaxRelayRequest(f->server.c_str(), r.data(), reply.data(), CFaxSendDlg::kHandedAtEndMs);
            }
        }
    }

private:
    static bool Running(CFaxSendDlg::StartFollowUp& f)
    {
        std::lock_guard<std::mutex> l(f.lock);
        return f.following;
    }
    std::mutex lock_;
    std::vector<FollowUp> list_;
};

FollowUpOwner& FollowUps()
{
    static FollowUpOwner owner;
    return owner;
}

} // namespace

void CFaxSendDlg::CancelStart()
{
    {
        std::lock_guard<std::mutex> l(start_->lock);
        start_->abandoned = true;
        start_->following = true;
        state_ = Idle;
    }
    FollowUps().Keep(start_);
    // The round may have ended before it was abandoned: its answer is taken as the follow-up's.
    start_->RoundEnded();
}

bool CFaxSendDlg::FollowingUp() const
{
    std::lock_guard<std::mutex> l(start_->lock);
    return start_->following;
}

bool CFaxSendDlg::SendAfterFollowUp(DWORD faxId, std::string request)
{
    return FollowUps().After(faxId, std::move(request));
}

void CFaxSendDlg::OnStartDone()
{
    faxpipe::PipeRound::Exchange done;
    if (ended_ || state_ != Starting || !start_->round.TakeOne(done))
        return;
    std::fill(done.request.begin(), done.request.end(), '\0');
    const HRESULT hr = StartResult(done);
    close_->setEnabled(true);
    if (StartUnanswered(done))
        NoteStartUnanswered(faxId_, true);
    if (hr == faxpipe::kSendUnderWay) {
        ShowUnderWay({});
        return;
    }
    if (FAILED(hr)) {
        state_ = Idle;
        ShowStartFailure(hr);
        return;
    }
    taskId_ = faxpipe::GetU32(done.reply, 4);
    state_ = Sending;
    began_ = true;
    timer_.start();
}

void CFaxSendDlg::ShowStartFailure(HRESULT result)
{
    // The send never began: say so, and let the button close the window.
    status_->setText(QString::fromStdWString(FormatErrorText(result)));
    close_->setText(QString::fromStdWString(DlgText(203)));
}

void CFaxSendDlg::OnTimer(int timerId)
{
    if (timerId != kPollTimer)
        return;
    // A cancelled send whose end the server has not told in time is given up, whatever it answers.
    if (state_ == CancelRequested && cancelSince_ != 0 && plat::tickMs() - cancelSince_ >= kCancelEndMs) {
        EndSend(kCancelNotConfirmed, {});
        return;
    }
    // One exchange at a time: a tick while one is in flight asks nothing.
    if ((state_ != Sending && state_ != CancelRequested) || Exchanging())
        return;
    Exchange(Ask::Progress, CommandBlock(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, taskId_), false);
}

bool CFaxSendDlg::Exchange(Ask ask, std::string request, bool large)
{
    return exchanges_->StartOne(printer_.PipeServer(), std::move(request), large, static_cast<int>(ask));
}

void CFaxSendDlg::OnExchangeDone()
{
    faxpipe::PipeRound::Exchange done;
    if (ended_ || !exchanges_->TakeOne(done))
        return;
    const HRESULT hr = done.hr;
    const std::string& reply = done.reply;
    switch (static_cast<Ask>(done.kind)) {
    case Ask::Progress:
        OnProgress(hr, reply);
        break;
    case Ask::Journal:
        OnJournal(hr, reply);
        break;
    case Ask::Cancel:
        OnCancelAnswer(hr);
        break;
    }
    if (cancelWanted_ && !Exchanging()) {
        cancelWanted_ = false;
        if (state_ == CancelRequested)
            Exchange(Ask::Cancel, CommandBlock(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND, taskId_), false);
    }
}

void CFaxSendDlg::OnProgress(HRESULT hr, const std::string& reply)
{
    if (state_ != Sending && state_ != CancelRequested)
        return;
    const std::uint32_t state =
        reply.size() >= faxpipe::kRequestSize ? faxpipe::GetU32(reply, 4) : 0xFFFFFFFFu;
    // A reply that is no progress answer (the task unknown, running or done) is no answer either.
    if (FAILED(hr) || state > 2) {
        NoteServerSilent();
        return;
    }
    silentSince_ = 0;
    // A server that does not know the task is not the one that took it.
    if (state == 0) {
        AskJournal();
        return;
    }
    if (state != 2)
        return;
    EndSend(static_cast<HRESULT>(faxpipe::GetU32(reply, 8)),
            ParseJobList(faxpipe::GetText16(reply, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize / 2)));
}

void CFaxSendDlg::NoteServerSilent()
{
    // The server is away (restarting, or gone): asked again each tick, for a while.
    if (silentSince_ == 0)
        silentSince_ = std::max<std::uint64_t>(plat::tickMs(), 1);
    else if (plat::tickMs() - silentSince_ >= kServerGoneMs)
        EndSend(kServerSilent, {});
}

void CFaxSendDlg::EndSend(HRESULT result, std::vector<int> jobs)
{
    taskId_ = 0;
    cancelSince_ = 0;
    timer_.stop();
    state_ = Idle;
    messages_.Post(faxui::WMU_FAX_SENT, 0, static_cast<std::intptr_t>(result));
    // Every end with jobs of the send is followed by the tray: a failed or cancelled one too.
    if (notify_ && !jobs.empty()) {
        deviceJobs_ = std::move(jobs);
        HandJobsToTray();
    }
}

void CFaxSendDlg::AskJournal()
{
    std::string request = CommandBlock(faxpipe::FAXWATCH_CMD_GET_JOURNAL, 0);
    if (printer_.loaded)
        faxpipe::PutText16(request, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, printer_.portName);
    Exchange(Ask::Journal, std::move(request), true);
}

void CFaxSendDlg::OnJournal(HRESULT hr, const std::string& reply)
{
    if (std::exchange(checking_, false)) {
        OnUnderWayCheck(hr, reply);
        return;
    }
    if (state_ != Sending && state_ != CancelRequested)
        return;
    std::vector<JournalEntry> entries;
    if (FAILED(hr) || !ParseJournalReply(reply, entries)) {
        NoteServerSilent();
        return;
    }
    std::vector<int> jobs;
    std::vector<std::uint32_t> states;
    for (const JournalEntry& e : entries)
        if (e.RefFaxId() == faxId_) {
            jobs.push_back(static_cast<int>(e.Id()));
            states.push_back(e.State());
        }
    // The result before the jobs are handed on: the order of a call's arguments is the compiler's.
    const HRESULT result = jobs.empty() ? kNotHandedOver : ResultOfJobStates(states);
    EndSend(result, std::move(jobs));
}

HRESULT CFaxSendDlg::ResultOfJobStates(const std::vector<std::uint32_t>& states)
{
    if (states.empty())
        return kNotHandedOver;
    bool cancelled = true;
    for (std::uint32_t state : states) {
        const std::uint32_t low = state & 0xFF;
        // Waiting at the device, sent, or ended there (stopped, no answer, line error): the device
        // had the fax.
        if ((state & JS_NOT_COMPLETED) || low == JS_SENDING || low == JS_SENT || low == JS_STOPPED ||
            low == JS_NO_ANSWER || low == JS_LINE_ERROR)
            return S_FE_FINISHED;
        cancelled = cancelled && low == JS_CANCELED;
    }
    if (cancelled)
        return 1;
    switch (states.front() & 0xFF) {
    case JS_MEMORY_FULL:
        return E_FE_LOW_MEMORY;
    case JS_LINE_BUSY:
        return E_FE_BUSY;
    case JS_AUTH_FAILED:
        return E_FE_MFP_AUTH_FAILED;
    case JS_NO_PERMISSION:
        return E_FE_MFP_NO_PERMISSION;
    case JS_QUOTA_EXCEEDED:
        return E_FE_MFP_EXCEEDED_QUOTA;
    case JS_DEVICE_BLOCKED:
        return E_FE_FAX_DEVICE_BLOCKED;
    default:
        return E_FE_DEVICE_IO_ERROR;
    }
}

std::vector<int> CFaxSendDlg::ParseJobList(const std::wstring& text)
{
    std::vector<int> jobs;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(L'\n', at);
        const std::wstring line = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        int number = -1;
        if (std::swscanf(line.c_str(), L"%i", &number) != 1)
            number = -1;
        if (number != -1)
            jobs.push_back(number);
        if (end == std::wstring::npos)
            break;
        at = end + 1;
    }
    return jobs;
}

void CFaxSendDlg::HandJobsToTray()
{
    // On a thread of the window's: the tray's start and its wait for its pipe freeze nothing, and
    // the window's end waits for the hand-off, so the tray always gets the jobs.
    JoinHandOff();
    const std::filesystem::path tray = plat::toPath(FaxDialogsFolder()) / "FaxBeacon";
    handOff_ = std::thread([tray, starter = TrayStarterSlot(), jobs = deviceJobs_, printer = printerName_] {
        plat::trace(L"FaxDialogs: starting the fax tray " + plat::toWide(tray));
        if (starter)
            starter(tray);
        else
            ProgramLaunch::Start(tray, {}, {});
        plat::sleepMs(kTrayStartWaitMs);
        const std::wstring pipe = faxpipe::FaxPipePath(L"\\\\.", faxpipe::kFaxTrayPipeName);
        for (int job : jobs) {
            std::string request = CommandBlock(faxpipe::FAXBEACON_CMD_ADD_JOBS, static_cast<std::uint32_t>(job));
            faxpipe::PutText16(request, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, printer);
            std::string reply(faxpipe::kRequestSize, '\0');
            DWORD length = 0;
            faxpipe::SendMessageReceiveReply(pipe, request.data(), static_cast<DWORD>(request.size()), reply.data(),
                                             static_cast<DWORD>(reply.size()), &length, kPipeTimeoutMs);
        }
    });
}

void CFaxSendDlg::JoinHandOff()
{
    if (handOff_.joinable())
        handOff_.join();
}

void CFaxSendDlg::OnCancelButton()
{
    if (state_ == Starting) {
        CancelStart();
        reject();
    } else if (state_ == Sending) {
        CancelSend();
    } else if (state_ == Idle) {
        reject();
    }
}

bool CFaxSendDlg::MayClose()
{
    // Closing mid-transfer would leave the send unfollowed: the user chooses to cancel it or to
    // wait for its end.
    if (state_ != Starting && state_ != Sending)
        return state_ == Idle;
    QVRMessageBox box(this, windowTitle().toStdWString(), DlgText(206), kYesNoQuestion, L"");
    if (box.DoModal() != kYes)
        return false;
    // The answer is taken as things stand now: the start's answer or the send's end may have come
    // meanwhile, and the window stays to show it, or the cancel's end.
    if (state_ == Starting) {
        CancelStart();
        return true;
    }
    if (state_ == Sending)
        CancelSend();
    return false;
}

void CFaxSendDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !MayClose()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CFaxSendDlg::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CFaxSendDlg::CancelSend()
{
    // Shown at once; a server that does not take the cancel brings the send's text back.
    state_ = CancelRequested;
    cancelSince_ = std::max<std::uint64_t>(plat::tickMs(), 1);
    status_->setText(QString::fromStdWString(DlgText(205)));
    close_->setEnabled(false);
    if (!Exchange(Ask::Cancel, CommandBlock(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND, taskId_), false))
        cancelWanted_ = true;
}

void CFaxSendDlg::OnCancelAnswer(HRESULT hr)
{
    if (state_ != CancelRequested || SUCCEEDED(hr))
        return;
    state_ = Sending;
    cancelSince_ = 0;
    status_->setText(QString::fromStdWString(DlgText(204)));
    close_->setEnabled(true);
}

void CFaxSendDlg::OnFaxSent(HRESULT result)
{
    if (result < 0)
        status_->setText(QString::fromStdWString(FormatErrorText(result)));
    else if (result == 1)
        status_->setText(QString::fromStdWString(DlgText(202)));
    else
        status_->setText(QString::fromStdWString(DlgText(201)));
    state_ = Idle;
    close_->setText(QString::fromStdWString(DlgText(203)));
    close_->setEnabled(true);
}

std::wstring CFaxSendDlg::FormatErrorText(HRESULT result) const
{
    // A print server's name: two backslashes and a name that is not ".".
    const std::wstring& server = printer_.serverName;
    const bool remote = printer_.hasServer && server.size() > 2 && server[0] == L'\\' && server[1] == L'\\' &&
                        server[2] != L'.';
    const std::wstring remoteName = remote ? server.substr(2) : std::wstring();
    unsigned id = 600;
    std::vector<std::wstring> values;
    switch (result) {
    case E_FE_DATA_DAMAGED:
    case E_FE_INVALID_HEADER:
    case E_FE_RECORD_NOT_FOUND:
    case E_FE_RECORD_INCOMPATIBLE:
        id = remote ? 603 : 602;
        values = {remoteName, remoteName};
        break;
    case E_FE_HEADER_LOCKED:
    case E_FE_RECORD_PROTECTED:
    case E_FE_RECORD_LOCKED:
        id = remote ? 605 : 604;
        values = {remoteName};
        break;
    case E_FE_INVALID_FAX_NUMBER:
        return DlgText(601);
    case E_FE_LOW_MEMORY:
        id = 612;
        break;
    case E_FE_BUSY:
        id = 611;
        break;
    case E_FE_DEVICE_IO_ERROR:
        id = 613;
        break;
    case E_FE_MFP_AUTH_FAILED:
        id = 623;
        break;
    case E_FE_MFP_NO_PERMISSION:
        id = 620;
        break;
    case E_FE_MFP_EXCEEDED_QUOTA:
        id = 621;
        break;
    case E_FE_JOB_ACCOUNT_DENIED:
        id = 624;
        break;
    case E_FE_FAX_DEVICE_BLOCKED:
        id = 625;
        break;
    case kNotHandedOver:
        id = 606;
        break;
    case kServerSilent:
        id = 607;
        break;
    case kUnderWayUnknown:
        id = 609;
        break;
    case kCancelNotConfirmed:
        id = 610;
        break;
    default:
        break;
    }
    const std::wstring pattern = DlgText(id);
    std::wstring text;
    if (id == 600)
        text = faxloc::FormatText(pattern, static_cast<std::uint32_t>(result));
    else if (values.size() == 2)
        text = faxloc::FormatText(pattern, values[0], values[1]);
    else if (values.size() == 1)
        text = faxloc::FormatText(pattern, values[0]);
    else
        text = pattern;
    if (text.size() > kErrorTextCharacters - 1)
        text.resize(kErrorTextCharacters - 1);
    return text;
}
