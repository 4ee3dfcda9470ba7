// Exchanges with fax servers (or their fax ports, or devices) on a thread of their own, one round at
// a time: each exchange is waited for within its own bound and the whole round within another, and
// the owner is told once the round ended. Stopping cancels the exchange in flight, so it waits for
// no server.
#pragma once

#include "faxcommon/PipeClient.h"

#include <plat/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace faxpipe {

class PipeRound {
public:
    // One exchange of an 8204-byte request (or a longer data request) on a fax server's pipe and, once
    // done, its result and reply: the single or data exchange's 8204-byte reply, or the multi-part
    // exchange's whole reply. One the round's bound left no time for ends with
    // HRESULT_FROM_WIN32(ERROR_TIMEOUT); one cancelled with E_ABORT.
    struct Exchange {
        // Set: the exchange is this call on the round's thread in place of a pipe request (a device's
        // question, say). It is given the time it may take and the round's cancel, fills the reply and
        // gives the result; one it cannot cut short holds up Stop until it returns.
        std::function<HRESULT(DWORD waitMs, const PipeCancel& cancel, std::string& reply)> call;
        std::wstring server;
        std::wstring port; // set: the single exchange on this fax port's pipe of the server
        std::string request;
        bool large = false; // the multi-part exchange
        bool data = false;  // the request of any length whose reply is 8204 bytes
        int kind = 0;       // the owner's name for what it asked
        HRESULT hr = E_FAIL;
        std::string reply;
        ExchangeEnd end; // how a single or multi-part exchange on the server's pipe went
    };

    // `done` runs on the round's thread each time a round has ended (never once Stop returned); each
    // exchange waits at most exchangeMs and the round roundMs.
    PipeRound(std::function<void()> done, std::uint32_t exchangeMs, std::uint32_t roundMs);
    ~PipeRound();
    PipeRound(const PipeRound&) = delete;
    PipeRound& operator=(const PipeRound&) = delete;

    // Starts a round of the exchanges, in order; false while a round runs or its answers wait, or
    // after Stop.
    bool Start(std::vector<Exchange> exchanges);
    // A round of one exchange, of the owner's kind.
    bool StartOne(const std::wstring& server, std::string request, bool large, int kind = 0);
    // Whether a round was started and its answers were not yet taken.
    bool Busy() const;
    // The kind of the first exchange of that round; -1 when none is.
    int BusyWith() const;
    // The exchanges of the round that ended, with their results; false while it runs.
    bool Take(std::vector<Exchange>& done);
    // The exchange of a round of one that ended; false while it runs.
    bool TakeOne(Exchange& done);
    // Cancels the round in flight and joins the thread; no answer is taken after it.
    void Stop();

private:
    void Run();

    std::function<void()> done_;
    const std::uint32_t exchangeMs_;
    const std::uint32_t roundMs_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Exchange> exchanges_;
    std::vector<int> kinds_; // of the round started last
    bool started_ = false;  // a round was asked for
    bool finished_ = false; // its answers wait to be taken
    bool stop_ = false;
    PipeCancel cancel_;
    std::thread thread_;
};

} // namespace faxpipe
