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

#include <unistd.h>

namespace faxbeacon {

CPipeManagerWindow::CPipeManagerWindow(std::function<void()> quit)
    : tray_(std::make_unique<CTrayManagerWindow>([this] { PostQuit(); })), lastActivity_(plat::tickCount()),
      quit_(std::move(quit)), server_(*this)
{
}

CPipeManagerWindow::~CPipeManagerWindow()
{
    server_.Stop();
    destroy();
    tray_.reset();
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
    if (tray_ && plat::isWindow(tray_->handle()))
        tray_->destroy();
}

void CPipeManagerWindow::OnTimer()
{
    if (!plat::isWindow(handle()))
        return;
    if (plat::tickCount() - lastActivity_.load() > kIdleMs && tray_ && tray_->CanQuit()) {
        tray_->destroy();
        PostQuit();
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
    std::uint32_t jobId = 0;
    std::wstring printer;
    if (ReadAddJobRequest(request, jobId, printer)) {
        std::lock_guard<std::mutex> l(lock_);
        added_.emplace_back(jobId, std::move(printer));
        if (!plat::postMessage(self_.load(), AddJobMessage(), jobId, 0))
            added_.pop_back(); // the window is gone: the request is lost
    }
    reply.useRequest();
    return S_OK;
}

void CPipeManagerWindow::OnAddJob()
{
    std::pair<std::uint32_t, std::wstring> job;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (added_.empty())
            return;
        job = std::move(added_.front());
        added_.pop_front();
    }
    const auto& [jobId, printer] = job;
    if (jobId == 0 && printer.empty()) {
        if (tray_ && plat::isWindow(tray_->handle()))
            tray_->destroy();
        PostQuit();
        return;
    }
    if (tray_)
        tray_->AddJobW(jobId, printer);
    RefreshTraceJobsFlag();
    if (!TraceJobsFlag())
        return;
    std::wstring server;
    faxutil::PRINTER_INFO_2W* info = nullptr;
    if (SUCCEEDED(faxutil::QueryPrinterInfo2(&info, printer, faxutil::PRINTER_ACCESS_USE)) && info &&
        info->pServerName)
        server = std::wstring(info->pServerName).substr(0, 259);
    faxutil::FreePrinterInfo(info);
    FaxTraceScope scope("CPipeManagerWindow::OnAddJob", nullptr, true);
    scope.Print(L"New Fax Job: JobID=%i Printer=\"%ls\" Server=\"%ls\"\n", static_cast<int>(jobId),
                printer.c_str(), server.c_str());
}

int RunFaxBeacon()
{
    SetTracePrefix(L"[FaxBeacon]");
    RegisterFaxBeaconResources();
    plat::QtMessageLoop loop;
    faxloc::ModuleLocalizer().LoadForPreferredLanguages();
    int code = 0;
    {
        CPipeManagerWindow window([] {
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        window.create();
        code = QApplication::exec();
        window.destroy();
    }
    faxloc::ModuleLocalizer().Unload();
    return code;
}

} // namespace faxbeacon
