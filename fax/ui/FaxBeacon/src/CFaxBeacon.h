// The fax tray's side of the tray pipe: one instance per user owns the pipe, takes the device jobs
// that the send dialog hands it after a finished send and keeps them, until a request for job 0
// without a printer ends it.
#pragma once

#include <faxcommon/PipeServer.h>

#include <plat/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CFaxBeacon {
public:
    struct Job {
        std::uint32_t jobId = 0;
        std::wstring printer;
    };

    CFaxBeacon();
    ~CFaxBeacon();
    CFaxBeacon(const CFaxBeacon&) = delete;
    CFaxBeacon& operator=(const CFaxBeacon&) = delete;

    // Makes the tray pipe: S_OK, or a failure (another instance owns it).
    HRESULT Start();
    // Takes the handed-over jobs until the end request comes; then stops serving.
    void Run();
    // The jobs kept so far, in the order they came.
    std::vector<Job> Jobs() const;

    // A request on the pipe: every request is answered unchanged with status 0; a whole add-jobs
    // request from this user is acted on.
    HRESULT OnRequest(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply);

private:
    faxpipe::PipeServerCore server_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Job> pending_;
    std::vector<Job> jobs_;
    bool end_ = false;
};
