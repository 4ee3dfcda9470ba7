// The fax tray's journal poll on a thread of its own.
#include "JournalPoller.h"

#include "FaxBeaconRecords.h"

#include <plat/clock.h>

#include <algorithm>

namespace faxbeacon {

JournalPoller::JournalPoller(std::function<void()> done, std::uint32_t exchangeMs, std::uint32_t roundMs)
    : done_(std::move(done)), exchangeMs_(exchangeMs), roundMs_(roundMs)
{
}

JournalPoller::~JournalPoller()
{
    Stop();
}

// Hands the round to the thread, which starts with the first round.
bool JournalPoller::Start(const ServerPortList& pairs)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (stop_ || started_)
            return false;
        pairs_ = pairs;
        answers_.clear();
        started_ = true;
        finished_ = false;
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
    return true;
}

bool JournalPoller::Busy() const
{
    std::lock_guard<std::mutex> l(lock_);
    return started_;
}

bool JournalPoller::Take(std::vector<Answer>& answers)
{
    std::lock_guard<std::mutex> l(lock_);
    if (!finished_)
        return false;
    started_ = finished_ = false;
    answers = std::move(answers_);
    answers_.clear();
    return true;
}

void JournalPoller::Stop()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        stop_ = true;
    }
    cancel_.Cancel();
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// Each round: the pairs in turn, each exchange within what is left of the round's bound.
void JournalPoller::Run()
{
    std::unique_lock<std::mutex> l(lock_);
    for (;;) {
        wake_.wait(l, [this] { return stop_ || (started_ && !finished_); });
        if (stop_)
            return;
        const ServerPortList pairs = pairs_;
        l.unlock();
        std::vector<Answer> answers;
        const std::uint64_t deadline = plat::tickMs() + roundMs_;
        for (const auto& [server, port] : pairs) {
            Answer a{server, port, HRESULT_FROM_WIN32(ERROR_TIMEOUT), {}};
            const std::uint64_t now = plat::tickMs();
            if (now < deadline && !cancel_.Cancelled()) {
                const std::string request = BuildJournalRequest(port);
                const auto wait = static_cast<DWORD>(std::min<std::uint64_t>(exchangeMs_, deadline - now));
                a.hr = faxpipe::SendFaxRelayRequestLarge(server.c_str(), request.data(), &a.reply, wait, &cancel_);
            }
            answers.push_back(std::move(a));
        }
        l.lock();
        if (stop_)
            return;
        answers_ = std::move(answers);
        finished_ = true;
        l.unlock();
        if (done_)
            done_();
        l.lock();
    }
}

} // namespace faxbeacon
