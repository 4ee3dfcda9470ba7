#include "ordersupply/GetDevImgHandler.h"

#include <map>
#include <mutex>

#include "ordersupply/QVRDeviceFileMgr.h"
#include "ordersupply/TraceOrderSupply.h"
#include "ordersupply/USBDevMon.h"
#include "plat/text.h"
#include "veltor/SThreadedIOService.h"

namespace OrderSupply {

namespace {

std::mutex g_completionLock;
PictureCompletion g_completion;
// The ports a fetch was started for in this run, each with its handler.
std::map<std::wstring, std::weak_ptr<GetDevImgHandler>> g_fetches;

} // namespace

// A handler posting to the service.
GetDevImgHandler::GetDevImgHandler(VeltorFramework::Common::SThreadedIOService& service) : service_(service)
{
}

// The two workers, made once.
VeltorFramework::Common::SThreadedIOService& GetDevImgHandler::Service()
{
    static VeltorFramework::Common::SThreadedIOService service(kWorkers);
    return service;
}

// The completion every later fetch reports to.
void GetDevImgHandler::SetProgramCompletion(PictureCompletion completion)
{
    std::lock_guard<std::mutex> hold(g_completionLock);
    g_completion = std::move(completion);
}

// The completion in force.
PictureCompletion GetDevImgHandler::ProgramCompletion()
{
    std::lock_guard<std::mutex> hold(g_completionLock);
    return g_completion;
}

// The completion becomes the program's; the job carries its own copies.
int GetDevImgHandler::Start(const std::wstring& target, PictureCompletion completion, const DEV_INFO& record)
{
    SetProgramCompletion(std::move(completion));
    auto job = std::make_shared<int>(0);
    job_ = job;
    VeltorFramework::Common::SThreadedIOService* service = &service_;
    service_.Post([service, target, record, job] { Fetch(*service, target, record, ProgramCompletion()); });
    return 1;
}

// One fetch a port and run.
bool GetDevImgHandler::StartOnce(const std::wstring& port, const std::wstring& target, const DEV_INFO& record)
{
    if (g_fetches.count(port) != 0)
        return false;
    VeltorFramework::Common::SThreadedIOService& service = Service();
    service.Start();
    auto handler = std::make_shared<GetDevImgHandler>(service);
    g_fetches[port] = handler;
    handler->Start(target, ProgramCompletion(), record);
    return true;
}

// The workers joined; the next fetch of a port starts again.
void GetDevImgHandler::StopFetches()
{
    Service().Stop();
    g_fetches.clear();
}

// Found, opened within its attempts, fetched, closed, reported; a device that cannot be found or
// opened reports nothing.
void GetDevImgHandler::Fetch(VeltorFramework::Common::SThreadedIOService& service, const std::wstring& target,
                             const DEV_INFO& record, const PictureCompletion& completion)
{
    USBDevMonEx monitor;
    if (monitor.FindDevice(record.printerName) != S_OK) {
        TraceOrderSupply(L"GetDevImgHandler: no USB device for " + record.printerName);
        return;
    }
    bool opened = false;
    for (int attempt = 0; attempt < kOpenAttempts && !opened; ++attempt) {
        if (attempt > 0 && service.WaitOrStop(kOpenPauseMs))
            return;
        opened = monitor.Open() == S_OK;
    }
    if (!opened) {
        TraceOrderSupply(L"GetDevImgHandler: the USB device did not open: " + record.printerName);
        return;
    }
    QVRDeviceFileMgr::FetchInto(plat::toUtf8(target),
                                [&](const std::wstring& file) { return monitor.GetPrinterImage(file); });
    monitor.Close();
    if (completion)
        completion(target);
}

} // namespace OrderSupply
