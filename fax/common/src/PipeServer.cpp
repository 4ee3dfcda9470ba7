// The fax pipe server's loop: clients waited for side by side, requests handled one at a time, and
// replies given later by other threads sent as they come.
#include "faxcommon/PipeServer.h"

#include "faxcommon/ConnectionSlots.h"

#include <plat/clock.h>
#include <plat/trace.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

namespace faxpipe {
namespace {

// One connected client: its request as it arrives, the wait for a reply given later, then its
// reply as the client takes it. Its id is its connection slot's.
struct Client {
    plat::PipeConnection pipe;
    PipeCaller caller;
    std::uint64_t id = 0;
    std::uint64_t deadline = 0;
    PipePartReader reader;
    std::unique_ptr<PipeStream> stream; // a request taken as it comes
    std::size_t held = 0;               // bytes of the request counted against the user's budget
    std::deque<std::string> outbox;     // reply parts still to send
    // A reply read from its source as it goes: the part being sent (one buffer), the next one's
    // index, the parts' count, sequence and status.
    std::shared_ptr<PipeReplySource> source;
    std::string sourcePart;
    bool sourcePartReady = false;
    std::uint32_t sourceNext = 0, sourceCount = 0, sourceSequence = 0;
    HRESULT sourceStatus = S_OK;
    bool waiting = false;
    // A later reply's guard runs on the steady clock: the call that gives it runs on other threads,
    // whose waits a test's clock may pass at once.
    std::chrono::steady_clock::time_point waitingUntil;
    bool replying = false;
    // Answered before its request's last part came: the parts still coming are read and dropped
    // until the client ends, since closing on unread parts would reset the connection and lose the
    // answer.
    bool draining = false;
};

// Takes the connections waiting in the socket's queue (a bounded number a round): each takes a slot
// of its user, whose oldest idle connection is dropped when their slots are full.
void acceptWaiting(plat::PipeListener& pipe, std::list<Client>& clients, ConnectionSlots& slots)
{
    for (std::size_t n = 0; n < PipeServerCore::kAcceptsPerRound; ++n) {
        Client c;
        if (!pipe.accept(c.pipe))
            return;
        plat::PipeConnection::Peer peer;
        if (!c.pipe.peer(peer))
            continue;
        const ConnectionSlots::Admission a = slots.Admit(peer.uid);
        if (a.evicted != 0)
            clients.remove_if([&a](const Client& old) { return old.id == a.evicted; });
        if (!a.admitted)
            continue; // every slot of the user is busy: the connection ends unanswered
        c.id = a.slot;
        c.caller = {peer.uid, peer.gid, peer.pid};
        c.deadline = plat::tickMs() + PipeServerCore::kClientWaitMs;
        clients.push_back(std::move(c));
    }
}

// The longest a round of the loop waits in the kernel: under a test clock time moves only when the
// test moves it, so the loop looks at the deadlines often.
int roundWaitMs(const std::list<Client>& clients)
{
    if (!plat::realClockInForce())
        return 20;
    std::uint64_t wait = 60000;
    const std::uint64_t now = plat::tickMs();
    const auto steadyNow = std::chrono::steady_clock::now();
    for (const Client& c : clients) {
        if (c.waiting) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.waitingUntil - steadyNow).count();
            wait = std::min<std::uint64_t>(wait, left > 0 ? static_cast<std::uint64_t>(left) : 0);
        } else {
            wait = std::min(wait, c.deadline > now ? c.deadline - now : 0);
        }
    }
    return static_cast<int>(wait);
}

} // namespace

// The replies given later, as they come from other threads, and the wake of the pipe thread.
struct PipeServerCore::Completions {
    struct Done {
        std::uint64_t client;
        HRESULT status;
        std::string body;
    };
    std::mutex lock;
    std::vector<Done> done;
    plat::Pipe* wake = nullptr; // null once the server stopped

    void add(std::uint64_t client, HRESULT status, std::string body)
    {
        std::lock_guard<std::mutex> l(lock);
        if (!wake)
            return;
        done.push_back({client, status, std::move(body)});
        wake->write("c");
    }
    std::vector<Done> take()
    {
        std::lock_guard<std::mutex> l(lock);
        return std::exchange(done, {});
    }
};

bool PipeReply::stream(std::shared_ptr<PipeReplySource> from)
{
    if (streams) {
        kind = Kind::Source;
        own.clear();
        source = std::move(from);
        return true;
    }
    std::string whole;
    const std::uint64_t size = from->Size();
    while (whole.size() < size)
        if (!from->Read(whole, static_cast<std::size_t>(std::min<std::uint64_t>(size - whole.size(), 1u << 20)))) {
            none();
            return false;
        }
    set(std::move(whole));
    return true;
}

namespace {

// Whether the client has reply parts still to take.
bool replyLeft(const Client& c)
{
    return !c.outbox.empty() || c.source;
}

// The handle of one client's later reply.
class DeferredHandle final : public DeferredReply {
public:
    DeferredHandle(std::weak_ptr<PipeServerCore::Completions> to, std::uint64_t client)
        : to_(std::move(to)), client_(client)
    {
    }
    ~DeferredHandle() override { Complete(E_UNEXPECTED, {}); }
    void Complete(HRESULT status, std::string body) override
    {
        if (std::exchange(completed_, true))
            return;
        if (auto to = to_.lock())
            to->add(client_, status, std::move(body));
    }

private:
    std::weak_ptr<PipeServerCore::Completions> to_;
    std::uint64_t client_;
    bool completed_ = false;
};

} // namespace

PipeServerCore::PipeServerCore(std::string traceName, Handler handler, std::size_t requestLimit,
                               StreamOpener opener)
    : traceName_(std::move(traceName)), completions_(std::make_shared<Completions>()),
      handler_(std::move(handler)), requestLimit_(requestLimit), opener_(std::move(opener))
{
}

PipeServerCore::~PipeServerCore()
{
    Stop();
}

HRESULT PipeServerCore::Start(std::wstring_view pipePath)
{
    if (thread_.joinable())
        return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    const DWORD error = pipe_.listen(pipePath);
    if (error != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(error);
    if (!plat::Pipe::create(wakeRead_, wakeWrite_)) {
        pipe_.close();
        return E_OUTOFMEMORY;
    }
    stop_ = false;
    {
        std::lock_guard<std::mutex> l(completions_->lock);
        completions_->done.clear();
        completions_->wake = &wakeWrite_;
    }
    thread_ = std::thread([this] { ExecuteThreadPipe(); });
    return S_OK;
}

void PipeServerCore::Stop()
{
    if (thread_.joinable()) {
        stop_ = true;
        wakeWrite_.write("x");
        thread_.join();
    }
    {
        std::lock_guard<std::mutex> l(completions_->lock);
        completions_->wake = nullptr;
    }
    pipe_.close();
    wakeRead_.close();
    wakeWrite_.close();
}

void PipeServerCore::ExecuteThreadPipe()
{
    std::list<Client> clients;
    // A client waiting for a later reply is being served: its slot is busy until the reply starts.
    ConnectionSlots slots(ConnectionSlots::kPerUser, kMaxClients);
    std::string part;
    const auto replyFailed = [this](DWORD error) {
        const HRESULT hr = HRESULT_FROM_WIN32(error);
        plat::tracef("%s: Cannot Send Reply. Error code %.8Xh\n\n", traceName_.c_str(),
                     static_cast<unsigned>(hr));
        plat::tracef("%s hr=%.8Xh\n", traceName_.c_str(), static_cast<unsigned>(hr));
    };
    // The request's bytes no longer held.
    const auto requestGone = [&slots](Client& c) {
        slots.Release(c.id, std::exchange(c.held, 0));
        c.reader = PipePartReader();
        c.stream.reset();
    };
    // The reply parts of a message, for the client to take now; they count until taken.
    const auto startReply = [&slots, &requestGone](Client& c, std::vector<std::string> parts,
                                                   bool early = false) {
        slots.SetBusy(c.id, false);
        requestGone(c);
        for (const std::string& p : parts)
            slots.Hold(c.id, p.size());
        c.outbox.assign(std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
        c.waiting = false;
        c.replying = true;
        c.draining = early;
        c.deadline = plat::tickMs() + kClientWaitMs;
    };
    // Reads and drops what the client has sent; false once the client has ended.
    const auto dropArrived = [&part](Client& c) {
        for (;;) {
            const DWORD error = c.pipe.receive(part, kPipeMessageSize, 0);
            if (error == ERROR_SEM_TIMEOUT)
                return true;
            if (error == ERROR_BROKEN_PIPE)
                return false;
        }
    };
    while (!stop_) {
        std::vector<plat::PollItem> items{{wakeRead_.fd()}, {pipe_.fd()}};
        // A client waiting for a later reply is not read meanwhile, nor a new request of a user past
        // their budget.
        for (const Client& c : clients)
            if (!c.waiting && (c.replying || c.reader.started() || slots.HasRoom(c.id)))
                items.push_back({c.pipe.fd(), c.replying && replyLeft(c)});
        plat::waitAny(items, roundWaitMs(clients));
        if (items[0].ready) {
            char drain[64];
            wakeRead_.read(drain, sizeof drain);
        }
        if (stop_)
            break;
        // Later replies go to their clients still waiting; one whose client went is dropped.
        for (Completions::Done& d : completions_->take())
            for (Client& c : clients)
                if (c.id == d.client && c.waiting)
                    startReply(c, BuildPipeMessageParts(d.body, d.status, NextFaxPipeSequence()));
        // The queue is always taken, so a waiting connection never leaves the wait ready.
        if (items[1].ready)
            acceptWaiting(pipe_, clients, slots);

        for (auto it = clients.begin(); it != clients.end();) {
            Client& c = *it;
            bool drop = false;
            if (!c.replying && !c.waiting) {
                // Take what has arrived of the request.
                while (!drop && !c.replying && !c.waiting && (c.reader.started() || slots.HasRoom(c.id))) {
                    const DWORD error = c.pipe.receive(part, kPipeMessageSize, 0);
                    if (error == ERROR_SEM_TIMEOUT)
                        break; // nothing more has come yet
                    // Not a fax pipe message: no reply at all.
                    if (error == ERROR_BROKEN_PIPE ||
                        (!c.reader.started() && (part.size() < kPipeHeaderSize || GetU16(part, 0) != kPipeMagic))) {
                        drop = true;
                        break;
                    }
                    PipePartReader::Step step = PipePartReader::Step::Failed;
                    HRESULT failure = E_FAIL;
                    if (error == ERROR_SUCCESS) {
                        const bool first = !c.reader.started();
                        if (first) {
                            // Held whole up to the pipe's bound; larger, a stream of the owner's or refused.
                            const FaxPipeHeader h = ReadPipeHeader(part);
                            const bool large =
                                static_cast<std::uint64_t>(h.payloadLength) * h.partCount > requestLimit_;
                            c.reader = large && opener_ ? PipePartReader::Passing(SIZE_MAX)
                                                        : PipePartReader(requestLimit_);
                        }
                        step = c.reader.add(part);
                        failure = c.reader.error();
                        if (first && step != PipePartReader::Step::Failed) {
                            c.held = c.reader.announced() > requestLimit_
                                         ? kPipeMessageSize
                                         : static_cast<std::size_t>(c.reader.announced());
                            slots.Hold(c.id, c.held);
                            if (c.reader.announced() > requestLimit_ &&
                                !(c.stream =
                                      opener_(c.caller, c.reader.lastPayload(), c.reader.announced()))) {
                                step = PipePartReader::Step::Failed;
                                failure = E_OUTOFMEMORY;
                            }
                        }
                        if (c.stream && step != PipePartReader::Step::Failed)
                            c.stream->Write(c.reader.lastPayload());
                    } else if (error != ERROR_MORE_DATA) {
                        failure = HRESULT_FROM_WIN32(error);
                    }
                    slots.Touch(c.id);
                    if (step == PipePartReader::Step::More)
                        continue;
                    HRESULT status = failure;
                    std::vector<std::string> parts;
                    if (step == PipePartReader::Step::Done) {
                        PipeReply reply;
                        reply.streams = true;
                        if (!c.stream)
                            reply.deferrer = [to = std::weak_ptr<Completions>(completions_), id = c.id] {
                                return std::make_shared<DeferredHandle>(to, id);
                            };
                        reply.callerGone = [&c] { return c.pipe.peerGone(); };
                        std::string& request = c.reader.message();
                        busy_ = true;
                        status = c.stream ? c.stream->Finish(reply) : handler_(c.caller, request, reply);
                        if (reply.kind == PipeReply::Kind::Deferred) {
                            busy_ = false;
                            slots.SetBusy(c.id, true);
                            requestGone(c);
                            c.waiting = true;
                            c.waitingUntil =
                                std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientWaitMs);
                            break;
                        }
                        const std::string_view body = reply.kind == PipeReply::Kind::Request ? std::string_view(request)
                                                      : reply.kind == PipeReply::Kind::Own   ? std::string_view(reply.own)
                                                                                             : std::string_view();
                        if (reply.kind != PipeReply::Kind::Source)
                            parts = BuildPipeMessageParts(body, status, NextFaxPipeSequence());
                        busy_ = false;
                        startReply(c, std::move(parts));
                        if (reply.kind == PipeReply::Kind::Source) {
                            c.source = std::move(reply.source);
                            c.sourceNext = 0;
                            c.sourceCount = PipePartCount(c.source->Size());
                            c.sourceSequence = NextFaxPipeSequence();
                            c.sourceStatus = status;
                            c.sourcePartReady = false;
                            slots.Hold(c.id, kPipeMessageSize); // the one part it holds
                        }
                    } else {
                        startReply(c, {ErrorOnlyReply(status)}, true);
                    }
                }
            }
            // Send what the client has room for.
            const bool sending = c.replying && replyLeft(c);
            while (!drop && c.replying && replyLeft(c)) {
                if (c.outbox.empty() && !c.sourcePartReady) {
                    // The source's next part, into the one buffer.
                    const std::uint64_t at = std::uint64_t(c.sourceNext) * kPartPayloadSize;
                    const std::size_t length = static_cast<std::size_t>(
                        std::min<std::uint64_t>(kPartPayloadSize, c.source->Size() - std::min(at, c.source->Size())));
                    std::string& payload = part; // free until the next receive
                    payload.clear();
                    if (length && (!c.source->Read(payload, length) || payload.size() != length)) {
                        replyFailed(ERROR_READ_FAULT);
                        drop = true;
                        break;
                    }
                    BuildPipeMessagePart(c.sourcePart, payload, c.sourceStatus, c.sourceSequence, c.sourceNext++,
                                         c.sourceCount);
                    c.sourcePartReady = true;
                }
                const std::string& next = c.outbox.empty() ? c.sourcePart : c.outbox.front();
                const DWORD error = c.pipe.send(next, 0);
                if (error == ERROR_SEM_TIMEOUT)
                    break;
                if (error != ERROR_SUCCESS) {
                    replyFailed(error);
                    drop = true;
                    break;
                }
                if (c.outbox.empty()) {
                    c.sourcePartReady = false;
                    if (c.sourceNext == c.sourceCount) {
                        c.source.reset();
                        slots.Release(c.id, kPipeMessageSize);
                    }
                } else {
                    slots.Release(c.id, c.outbox.front().size());
                    c.outbox.pop_front();
                }
                slots.Touch(c.id);
                // Answered early: the client reads the answer, then sees our end.
                if (c.draining && !replyLeft(c))
                    c.pipe.shutdownSend();
            }
            // Answered: the client ends the connection once it has read the reply. Closed by us at once,
            // the kernel now and then drops a reply still queued for the client, which then sees only
            // our end; what it sends meanwhile is read and dropped. A reply that went whole in this
            // round has not been read yet: the client's end is looked for in the next.
            if (!drop && (c.draining || (c.replying && !replyLeft(c) && !sending)))
                drop = !dropArrived(c);
            const bool overdue = c.waiting ? std::chrono::steady_clock::now() >= c.waitingUntil
                                           : plat::tickMs() >= c.deadline;
            if (!drop && overdue) {
                if ((c.replying && replyLeft(c)) || c.waiting)
                    replyFailed(ERROR_SEM_TIMEOUT);
                drop = true;
            }
            if (drop)
                slots.Leave(c.id);
            it = drop ? clients.erase(it) : std::next(it);
        }
    }
    // Replies already made still go out, each within a short bound.
    for (Client& c : clients)
        while (c.replying && !c.outbox.empty() && c.pipe.send(c.outbox.front(), 1000) == ERROR_SUCCESS)
            c.outbox.pop_front();
}

} // namespace faxpipe
