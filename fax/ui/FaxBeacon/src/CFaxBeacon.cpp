// The fax tray's pipe and its job list.
#include "CFaxBeacon.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>

#include <plat/trace.h>

#include <unistd.h>

CFaxBeacon::CFaxBeacon()
    : server_("FaxBeacon", [this](const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply) {
          return OnRequest(caller, request, reply);
      })
{
}

CFaxBeacon::~CFaxBeacon()
{
    server_.Stop();
}

HRESULT CFaxBeacon::Start()
{
    return server_.Start(faxpipe::FaxPipePath(L"\\\\.", faxpipe::kFaxTrayPipeName));
}

HRESULT CFaxBeacon::OnRequest(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply)
{
    reply.useRequest();
    if (caller.uid != ::geteuid() || request.size() < faxpipe::kRequestSize ||
        faxpipe::GetU32(request, 0) != faxpipe::FAXBEACON_CMD_ADD_JOBS)
        return S_OK;
    Job job;
    job.jobId = faxpipe::GetU32(request, 4);
    job.printer = faxpipe::GetText16(request, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize / 2);
    {
        std::lock_guard<std::mutex> l(lock_);
        pending_.push_back(std::move(job));
    }
    wake_.notify_one();
    return S_OK;
}

void CFaxBeacon::Run()
{
    std::unique_lock<std::mutex> l(lock_);
    while (!end_) {
        wake_.wait(l, [this] { return !pending_.empty(); });
        for (Job& job : pending_) {
            if (job.jobId == 0 && job.printer.empty()) {
                end_ = true;
                break;
            }
            plat::trace(L"FaxBeacon: device job " + std::to_wstring(job.jobId) + L" of " + job.printer + L" kept");
            jobs_.push_back(std::move(job));
        }
        pending_.clear();
    }
    l.unlock();
    server_.Stop();
}

std::vector<CFaxBeacon::Job> CFaxBeacon::Jobs() const
{
    std::lock_guard<std::mutex> l(lock_);
    return jobs_;
}
