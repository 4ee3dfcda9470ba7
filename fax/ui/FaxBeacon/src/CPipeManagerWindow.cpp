// The fax tray's pipe window, its tick and the program's run.
#include "CPipeManagerWindow.h"

#include "FaxBeaconRecords.h"

#include <common/TraceScope.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PrinterInfo.h>

#include <plat/clock.h>
#include <plat/msgloop.h>

#include <QApplication>

#include <algorithm>

#include <unistd.h>

namespace faxbeacon {

CPipeManagerWindow::CPipeManagerWindow(std::function<void()> quit)
    : tray_(std::make_unique<CTrayManagerWindow>([this] { PostQuit(); })), lastActivity_(plat::tickCount()),
      quit_(std::move(quit)), server_(*this)
{
}

CPipeManagerWindow::~CPipeManagerWindow()
{
    Close();
    tray_.reset();
}

void CPipeManagerWindow::Close()
{
    server_.Stop();
    // Every job handed over reaches the list the tray saves, without waiting on the spooler: those
    // it answered for first, then those still asked about, as a printer it does not know.
    std::deque<HandedJob> left;
    {
        std::lock_guard<std::mutex> l(lock_);
        left.swap(added_);
        left.insert(left.end(), asked_.begin(), asked_.end());
        asked_.clear();
    }
    if (tray_ && plat::isWindow(tray_->handle()))
        for (const HandedJob& job : left)
            if (job.jobId != 0 || !job.printer.empty())
                tray_->AddJobW(job.jobId, job.printer, job.server, job.port);
    destroy();
    // Last: a question in flight ends within the spooler's own time-out.
    asker_.Stop();
}

UINT CPipeManagerWindow::AddJobMessage()
{
    static const UINT message = plat::registerWindowMessage(L"WM_ADD_JOB");
    return message;
}

std::wstring CPipeManagerWindow::PipeName()
{
    return faxpipe::FaxPipePath(L"\\\\.", faxpipe::kFaxTrayPipeName);
}

void CPipeManagerWindow::PostQuit()
{
    // The pipe is given up as soon as the end is decided, before anything waits on the way out, so
    // a tray started from now on takes the next jobs.
    server_.Stop();
    quitPosted_ = true;
    if (quit_)
        quit_();
}

bool CPipeManagerWindow::handleMessage(UINT message, plat::WPARAM, plat::LPARAM, plat::LRESULT& result)
{
    result = 0;
    if (message == plat::WM_CREATE) {
        result = OnCreate();
        return true;
    }
    if (message == plat::WM_DESTROY) {
        OnDestroy();
        return true;
    }
    if (message == AddJobMessage()) {
        OnAddJob();
        return true;
    }
    return false;
}

plat::LRESULT CPipeManagerWindow::OnCreate()
{
    self_ = handle();
    if (FAILED(server_.Start(PipeName()))) {
        PostQuit();
        return 0;
    }
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(kTickMs);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { OnTimer(); });
    timer_->start();
    tray_->create(handle());
    return 0;
}

void CPipeManagerWindow::OnDestroy()
{
    self_ = 0;
    timer_.reset();
    server_.Stop();
    if (tray_ && plat::isWindow(tray_->handle()))
        tray_->destroy();
}

void CPipeManagerWindow::OnTimer()
{
    if (!plat::isWindow(handle()))
        return;
    if (plat::tickCount() - lastActivity_.load() > kIdleMs && tray_ && tray_->CanQuit() && !Handing()) {
        PostQuit();
        tray_->destroy();
        return;
    }
    // The poll may outlast several periods; the timer does not pile up its ticks meanwhile.
    if (tray_ && plat::isWindow(tray_->handle()))
        tray_->PollJobs();
}

HRESULT CPipeManagerWindow::OnMessage(const faxpipe::PipeCaller& caller, std::string& request,
                                      faxpipe::PipeReply& reply)
{
    // The pipe is the user's own: another user's request is refused and does not count.
    if (caller.uid != ::geteuid()) {
        reply.none();
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    lastActivity_ = plat::tickCount();
    HandedJob job;
    if (ReadAddJobRequest(request, job.jobId, job.printer)) {
        {
            std::lock_guard<std::mutex> l(lock_);
            job.number = ++handedCount_;
            asked_.push_back(job);
        }
        asker_.Ask([this, job = std::move(job)]() mutable { TakeSpoolerAnswer(job); });
    }
    reply.useRequest();
    return S_OK;
}

void CPipeManagerWindow::TakeSpoolerAnswer(HandedJob& job)
{
    // The end request (job 0 without a printer) names no printer to ask about.
    if (job.jobId != 0 || !job.printer.empty()) {
        faxutil::PRINTER_INFO_2W* info = nullptr;
        if (SUCCEEDED(faxutil::QueryPrinterInfo2(&info, job.printer, faxutil::PRINTER_ACCESS_USE)) && info) {
            job.server = info->pServerName ? info->pServerName : L"";
            job.port = info->pPortName ? info->pPortName : L"";
        }
        faxutil::FreePrinterInfo(info);
    }
    std::lock_guard<std::mutex> l(lock_);
    // The program's end took the job already, as it was handed over.
    const auto asked = std::find_if(asked_.begin(), asked_.end(),
                                    [&](const HandedJob& j) { return j.number == job.number; });
    if (asked == asked_.end())
        return;
    asked_.erase(asked);
    const std::uint32_t jobId = job.jobId;
    added_.push_back(std::move(job));
    if (!plat::postMessage(self_.load(), AddJobMessage(), jobId, 0))
        added_.pop_back(); // the window is gone: the request is lost
}

bool CPipeManagerWindow::Handing()
{
    std::lock_guard<std::mutex> l(lock_);
    return !asked_.empty() || !added_.empty();
}

void CPipeManagerWindow::OnAddJob()
{
    HandedJob job;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (added_.empty())
            return;
        job = std::move(added_.front());
        added_.pop_front();
    }
    if (job.jobId == 0 && job.printer.empty()) {
        PostQuit();
        if (tray_ && plat::isWindow(tray_->handle()))
            tray_->destroy();
        return;
    }
    if (tray_)
        tray_->AddJobW(job.jobId, job.printer, job.server, job.port);
    RefreshTraceJobsFlag();
    if (!TraceJobsFlag())
        return;
    FaxTraceScope scope("CPipeManagerWindow::OnAddJob", nullptr, true);
    scope.Print(L"New Fax Job: JobID=%i Printer=\"%ls\" Server=\"%ls\"\n", static_cast<int>(job.jobId),
                job.printer.c_str(), job.server.substr(0, 259).c_str());
}

int RunFaxBeacon()
{
    SetTracePrefix(L"[FaxBeacon]");
    RegisterFaxBeaconResources();
    plat::QtMessageLoop loop;
    // A session's end that terminates the tray ends it as its exit does: the jobs it follows are saved.
    plat::quitLoopOnTerminate();
    faxloc::ModuleLocalizer().LoadForPreferredLanguages();
    int code = 0;
    {
        CPipeManagerWindow window([] {
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        window.create();
        code = QApplication::exec();
        window.Close();
    }
    faxloc::ModuleLocalizer().Unload();
    return code;
}

} // namespace faxbeacon
