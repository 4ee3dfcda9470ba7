// Rounds of fax server exchanges on a thread of their own.
#include "faxcommon/PipeRound.h"

#include <plat/clock.h>

#include <algorithm>

namespace faxpipe {

PipeRound::PipeRound(std::function<void()> done, std::uint32_t exchangeMs, std::uint32_t roundMs)
    : done_(std::move(done)), exchangeMs_(exchangeMs), roundMs_(roundMs)
{
}

PipeRound::~PipeRound()
{
    Stop();
}

// Hands the round to the thread, which starts with the first round.
bool PipeRound::Start(std::vector<Exchange> exchanges)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (stop_ || started_)
            return false;
        kinds_.clear();
        for (const Exchange& e : exchanges)
            kinds_.push_back(e.kind);
        exchanges_ = std::move(exchanges);
        started_ = true;
        finished_ = false;
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
    return true;
}

bool PipeRound::StartOne(const std::wstring& server, std::string request, bool large, int kind)
{
    std::vector<Exchange> round(1);
    round[0].server = server;
    round[0].request = std::move(request);
    round[0].large = large;
    round[0].kind = kind;
    return Start(std::move(round));
}

bool PipeRound::Busy() const
{
    std::lock_guard<std::mutex> l(lock_);
    return started_;
}

int PipeRound::BusyWith() const
{
    std::lock_guard<std::mutex> l(lock_);
    return started_ && !kinds_.empty() ? kinds_.front() : -1;
}

bool PipeRound::Take(std::vector<Exchange>& done)
{
    std::lock_guard<std::mutex> l(lock_);
    if (!finished_)
        return false;
    started_ = finished_ = false;
    done = std::move(exchanges_);
    exchanges_.clear();
    return true;
}

bool PipeRound::TakeOne(Exchange& done)
{
    std::vector<Exchange> round;
    if (!Take(round) || round.empty())
        return false;
    done = std::move(round.front());
    return true;
}

void PipeRound::Stop()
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

// Each round: the exchanges in turn, each within what is left of the round's bound.
void PipeRound::Run()
{
    std::unique_lock<std::mutex> l(lock_);
    for (;;) {
        wake_.wait(l, [this] { return stop_ || (started_ && !finished_); });
        if (stop_)
            return;
        std::vector<Exchange> exchanges = std::move(exchanges_);
        l.unlock();
        const std::uint64_t deadline = plat::tickMs() + roundMs_;
        for (Exchange& e : exchanges) {
            e.hr = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
            e.reply.clear();
            e.end = ExchangeEnd{};
            const std::uint64_t now = plat::tickMs();
            if (now >= deadline || cancel_.Cancelled())
                continue;
            const auto wait = static_cast<DWORD>(std::min<std::uint64_t>(exchangeMs_, deadline - now));
            if (e.call) {
                e.hr = e.call(wait, cancel_, e.reply);
                continue;
            }
            if (e.request.size() < kRequestSize)
                e.request.resize(kRequestSize, '\0');
            if (!e.port.empty()) {
                e.reply.assign(kRequestSize, '\0');
                e.hr = SendPortPipeRequest(e.server.c_str(), e.port.c_str(), e.request.data(), e.reply.data(), wait,
                                           &cancel_);
            } else if (e.data) {
                e.reply.assign(kRequestSize, '\0');
                e.hr = SendFaxRelayDataRequest(e.server.c_str(), e.request.data(), static_cast<DWORD>(e.request.size()),
                                               e.reply.data(), wait, &cancel_);
            } else if (e.large) {
                e.hr = SendFaxRelayRequestLarge(e.server.c_str(), e.request.data(), &e.reply, wait, &cancel_,
                                                &e.end);
            } else {
                e.reply.assign(kRequestSize, '\0');
                e.hr = SendFaxRelayRequest(e.server.c_str(), e.request.data(), e.reply.data(), wait, &cancel_,
                                           &e.end);
            }
        }
        l.lock();
        if (stop_)
            return;
        exchanges_ = std::move(exchanges);
        finished_ = true;
        l.unlock();
        if (done_)
            done_();
        l.lock();
    }
}

} // namespace faxpipe
