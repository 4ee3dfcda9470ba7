// The fax tray's journal poll as rounds of multi-part exchanges.
#include "JournalPoller.h"

#include "FaxBeaconRecords.h"

namespace faxbeacon {

JournalPoller::JournalPoller(std::function<void()> done, std::uint32_t exchangeMs, std::uint32_t roundMs)
    : round_(std::move(done), exchangeMs, roundMs)
{
}

bool JournalPoller::Start(const ServerPortList& pairs)
{
    if (round_.Busy())
        return false;
    std::vector<faxpipe::PipeRound::Exchange> exchanges;
    for (const auto& [server, port] : pairs) {
        faxpipe::PipeRound::Exchange e;
        e.server = server;
        e.request = BuildJournalRequest(port);
        e.large = true;
        exchanges.push_back(std::move(e));
    }
    pairs_ = pairs;
    return round_.Start(std::move(exchanges));
}

bool JournalPoller::Take(std::vector<Answer>& answers)
{
    std::vector<faxpipe::PipeRound::Exchange> done;
    if (!round_.Take(done))
        return false;
    answers.clear();
    auto pair = pairs_.begin();
    for (faxpipe::PipeRound::Exchange& e : done) {
        Answer a{e.server, pair != pairs_.end() ? pair->second : std::wstring(), e.hr, std::move(e.reply),
                 e.end.answered};
        answers.push_back(std::move(a));
        if (pair != pairs_.end())
            ++pair;
    }
    return true;
}

} // namespace faxbeacon
