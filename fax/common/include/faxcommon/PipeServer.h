// The server side of a fax pipe: one pipe, one thread, one request handled at a time. Clients are
// waited for side by side, so one that connects and stays silent (or reads its reply slowly) holds
// up no other: each has 120 s for its whole request and for taking its reply, then it is dropped.
// An answered connection is ended by its client, once it read the reply.
// Each user has connection slots of their own (faxcommon/ConnectionSlots.h): a user who holds many
// connections loses their own oldest idle one, never another user's.
// A pipe takes only what its requests can be: a request is held whole up to the pipe's bound (the
// 8204-byte request block unless its owner says more), and one announced larger is refused at its
// first part, unless the owner takes it as a stream (an upload written out as its parts come). The
// bytes each user's connections hold count against that user's budget; a connection of a user past
// it is not read until their replies have been taken.
#pragma once

#include "faxcommon/FaxPipeMessage.h"

#include <plat/pipe.h>
#include <plat/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// A reply too large to hold (an image file), made as the client takes it: its size is known at the
// start, and Read appends its next `most` bytes to `out`; false when it cannot go on (the client
// then sees the connection end).
class PipeReplySource {
public:
    virtual ~PipeReplySource() = default;
    virtual std::uint64_t Size() const = 0;
    virtual bool Read(std::string& out, std::size_t most) = 0;
};

// What a handler answers besides its status: nothing (a 20-byte part with the status), the request
// buffer itself (with the results written in), bytes of its own, bytes read as they go, or a reply
// that comes later.
struct PipeReply {
    enum class Kind { None, Request, Own, Deferred, Source };
    Kind kind = Kind::None;
    std::string own;
    std::shared_ptr<PipeReplySource> source;
    // Set by the server that calls the handler; a handler called otherwise cannot defer, and its
    // source is read whole into `own`.
    std::function<std::shared_ptr<DeferredReply>()> deferrer;
    // Set by the server that calls the handler: whether the caller has ended its connection (it no
    // longer waits for the answer). Valid during the handler's call only.
    std::function<bool()> callerGone;
    bool streams = false;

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
    // Whether the caller has gone; false for a handler called otherwise.
    bool CallerGone() const { return callerGone && callerGone(); }
    // The reply is read from the source as the client takes it; false when a source read whole
    // failed (the reply is then none).
    bool stream(std::shared_ptr<PipeReplySource> from);
    // The reply goes later, through the handle; the handler's status is not sent.
    std::shared_ptr<DeferredReply> defer()
    {
        kind = Kind::Deferred;
        own.clear();
        return deferrer();
    }
};

// A request too large to hold, taken as its parts come: Write gets each part's bytes in order (the
// first part's too), Finish the end, and answers as a handler does (a later reply is not offered).
class PipeStream {
public:
    virtual ~PipeStream() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual HRESULT Finish(PipeReply& reply) = 0;
};

// The loop every pipe server runs; CPipeServerT gives it its owner's handler.
class PipeServerCore {
public:
    using Handler = std::function<HRESULT(const PipeCaller& caller, std::string& request, PipeReply& reply)>;
    // Takes a request whose first part announces more than the pipe holds: the first part's bytes
    // and the size announced; null refuses it at once (E_OUTOFMEMORY).
    using StreamOpener = std::function<std::unique_ptr<PipeStream>(
        const PipeCaller& caller, std::string_view first, std::uint64_t announced)>;

    // How long a client may take to send its request, and to take its reply.
    static constexpr std::uint64_t kClientWaitMs = 120000;
    // Connections root and the server's own user may hold at once; other users hold
    // ConnectionSlots::kPerUser each.
    static constexpr std::size_t kMaxClients = 32;
    // Connections taken from the socket's queue in one round of the loop.
    static constexpr std::size_t kAcceptsPerRound = 16;

    // `requestLimit`: the largest request held whole.
    PipeServerCore(std::string traceName, Handler handler, std::size_t requestLimit = kRequestSize,
                   StreamOpener opener = {});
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
    std::size_t requestLimit_;
    StreamOpener opener_;
    plat::PipeListener pipe_;
    plat::Pipe wakeRead_, wakeWrite_;
    std::thread thread_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
};

// The pipe server of an owner whose OnMessage(caller, request, reply) handles each request; the
// owner names itself for the traces with a static kPipeOwnerName. An owner with a static
// kPipeRequestLimit holds requests of up to that size whole, and one with OpenStream (a
// StreamOpener) takes larger ones as streams.
template <class Owner> class CPipeServerT {
public:
    explicit CPipeServerT(Owner& owner)
        : core_(
              std::string("CPipeServerT<class ") + Owner::kPipeOwnerName + ">::ExecuteThreadPipe",
              [&owner](const PipeCaller& caller, std::string& request, PipeReply& reply) {
                  return owner.OnMessage(caller, request, reply);
              },
              RequestLimit(), Opener(owner))
    {
    }
    HRESULT Start(std::wstring_view pipePath) { return core_.Start(pipePath); }
    void Stop() { core_.Stop(); }
    bool running() const { return core_.running(); }
    bool busy() const { return core_.busy(); }

private:
    static constexpr std::size_t RequestLimit()
    {
        if constexpr (requires { Owner::kPipeRequestLimit; })
            return Owner::kPipeRequestLimit;
        else
            return kRequestSize;
    }
    static PipeServerCore::StreamOpener Opener(Owner& owner)
    {
        if constexpr (requires(const PipeCaller& c, std::string_view f, std::uint64_t n) {
                          owner.OpenStream(c, f, n);
                      })
            return [&owner](const PipeCaller& caller, std::string_view first, std::uint64_t announced) {
                return owner.OpenStream(caller, first, announced);
            };
        else
            return {};
    }

    PipeServerCore core_;
};

} // namespace faxpipe
