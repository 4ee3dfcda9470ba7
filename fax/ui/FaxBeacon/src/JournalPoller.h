// The fax tray's journal poll off the window thread: a round asks each fax server and port in turn
// for its journal, within one bound for the whole round, and then tells the window. One round runs
// at a time; stopping cancels the exchange in flight, so it waits for no server.
#pragma once

#include "TrackedJobs.h"

#include <faxcommon/PipeRound.h>

#include <plat/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace faxbeacon {

class JournalPoller {
public:
    // What one server and port answered: the exchange's result and the reply's bytes.
    struct Answer {
        std::wstring server;
        std::wstring port;
        HRESULT hr = E_FAIL;
        std::string reply;
        bool stated = false; // the server answered: hr is the status it stated
    };

    // `done` runs on the poll's thread each time a round has ended (never once Stop returned); each
    // exchange waits at most exchangeMs and the round roundMs.
    JournalPoller(std::function<void()> done, std::uint32_t exchangeMs, std::uint32_t roundMs);

    // Starts a round for the pairs; false while a round runs or its answers wait, or after Stop.
    bool Start(const ServerPortList& pairs);
    // Whether a round was started and its answers were not yet taken.
    bool Busy() const { return round_.Busy(); }
    // The answers of the round that ended, in the pairs' order; false while it runs.
    bool Take(std::vector<Answer>& answers);
    // Cancels the round in flight and joins the thread; no answer is taken after it.
    void Stop() { round_.Stop(); }

private:
    ServerPortList pairs_; // the round's pairs, in its exchanges' order
    faxpipe::PipeRound round_;
};

} // namespace faxbeacon
