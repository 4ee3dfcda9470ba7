// The server side of a fax pipe: one pipe, one thread, one request handled at a time. Clients are
// waited for side by side, so one that connects and stays silent (or reads its reply slowly) holds
// up no other: each has 120 s for its whole request and for taking its reply, then it is dropped.
// An answered connection is ended by its client, once it read the reply.
// Each user has connection slots of their own (faxcommon/ConnectionSlots.h): a user who holds many
// connections loses their own oldest idle one, never another user's.
#pragma once

#include "faxcommon/FaxPipeMessage.h"

#include <plat/pipe.h>
#include <plat/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace faxpipe {

// Who sent the request being handled, as the kernel saw it.
struct PipeCaller {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::int32_t pid = 0;
};

// A reply a handler gives later, from any thread (a call that may take long): the pipe thread
// serves the other clients meanwhile, and the client waits for it within its own time. A handle let
// go without its reply answers E_UNEXPECTED.
class DeferredReply {
public:
    virtual ~DeferredReply() = default;
    // The status and the reply's bytes (empty: a 20-byte part with the status); the first call
    // counts, and one after the client went is dropped.
    virtual void Complete(HRESULT status, std::string body) = 0;
};

// What a handler answers besides its status: nothing (a 20-byte part with the status), the request
// buffer itself (with the results written in), bytes of its own, or a reply that comes later.
struct PipeReply {
    enum class Kind { None, Request, Own, Deferred };
    Kind kind = Kind::None;
    std::string own;
    // Set by the server that calls the handler; a handler called otherwise cannot defer.
    std::function<std::shared_ptr<DeferredReply>()> deferrer;

    void none()
    {
        kind = Kind::None;
        own.clear();
    }
    void useRequest() { kind = Kind::Request; }
    void set(std::string bytes)
    {
        kind = Kind::Own;
        own = std::move(bytes);
    }
    bool canDefer() const { return static_cast<bool>(deferrer); }
    // The reply goes later, through the handle; the handler's status is not sent.
    std::shared_ptr<DeferredReply> defer()
    {
        kind = Kind::Deferred;
        own.clear();
        return deferrer();
    }
};

// The loop every pipe server runs; CPipeServerT gives it its owner's handler.
class PipeServerCore {
public:
    using Handler = std::function<HRESULT(const PipeCaller& caller, std::string& request, PipeReply& reply)>;

    // How long a client may take to send its request, and to take its reply.
    static constexpr std::uint64_t kClientWaitMs = 120000;
    // Connections root and the server's own user may hold at once; other users hold
    // ConnectionSlots::kPerUser each.
    static constexpr std::size_t kMaxClients = 32;
    // Connections taken from the socket's queue in one round of the loop.
    static constexpr std::size_t kAcceptsPerRound = 16;

    PipeServerCore(std::string traceName, Handler handler);
    ~PipeServerCore();
    PipeServerCore(const PipeServerCore&) = delete;
    PipeServerCore& operator=(const PipeServerCore&) = delete;

    // Makes the pipe (first instance only) and starts the thread.
    HRESULT Start(std::wstring_view pipePath);
    // Ends the thread (a request being handled is answered first) and closes the pipe; safe when
    // Start failed or Stop ran before.
    void Stop();
    bool running() const { return thread_.joinable(); }
    // 1 while a request is being handled.
    bool busy() const { return busy_.load(); }

    struct Completions;

private:
    void ExecuteThreadPipe();

    std::string traceName_;
    std::shared_ptr<Completions> completions_;
    Handler handler_;
    plat::PipeListener pipe_;
    plat::Pipe wakeRead_, wakeWrite_;
    std::thread thread_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
};

// The pipe server of an owner whose OnMessage(caller, request, reply) handles each request; the
// owner names itself for the traces with a static kPipeOwnerName.
template <class Owner> class CPipeServerT {
public:
    explicit CPipeServerT(Owner& owner)
        : core_(std::string("CPipeServerT<class ") + Owner::kPipeOwnerName + ">::ExecuteThreadPipe",
                [&owner](const PipeCaller& caller, std::string& request, PipeReply& reply) {
                    return owner.OnMessage(caller, request, reply);
                })
    {
    }
    HRESULT Start(std::wstring_view pipePath) { return core_.Start(pipePath); }
    void Stop() { core_.Stop(); }
    bool running() const { return core_.running(); }
    bool busy() const { return core_.busy(); }

private:
    PipeServerCore core_;
};

} // namespace faxpipe
