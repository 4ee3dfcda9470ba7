// The client side of the fax pipes: one request and one reply per connection, as one message each
// (the single exchange) or in parts (the multi-part exchange, replies of any length). Each exchange
// ends within the caller's time-out, all its waits included: finding a free pipe takes at most
// 15000 ms of it, and a missing pipe is tried again after 3000 ms only while time is left.
#pragma once

#include "faxcommon/FaxPipeMessage.h"

#include <plat/pipe.h>
#include <plat/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace faxpipe {

inline constexpr std::uint64_t kPipeOpenBudgetMs = 15000;
inline constexpr std::uint64_t kPipeMissingRetryMs = 3000;
inline constexpr wchar_t kFaxServerPipeName[] = L"CALDER Fax Server";
// The fax tray's pipe, one of each user's session.
inline constexpr wchar_t kFaxTrayPipeName[] = L"Local\\CALDER Fax Tray";

// Gives up, from another thread, the exchanges it is handed: the connection open at the time is shut,
// so its waits end at once, and a wait before trying a missing pipe again ends too. Once cancelled,
// every exchange handed it ends with E_ABORT before it connects.
class PipeCancel {
public:
    void Cancel();
    bool Cancelled() const;

private:
    friend class PipeCancelScope;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    plat::PipeConnection* open_ = nullptr;
};

// How a single exchange went beside its result, for a caller that tells a server that went away from
// one that answered with a failure or did not answer in time.
struct ExchangeEnd {
    bool wentAway = false;      // no server was there, or the connection ended before a reply
    std::int32_t serverPid = 0; // the serving process, when a connection was made
    bool answered = false;      // a whole reply came: the result is the status the server stated
    bool garbled = false;       // what came back is no fax pipe message
};

// "<server>\pipe\<name>", cut at 260 characters; the server "\\." when none is given.
std::wstring FaxPipePath(const wchar_t* server, std::wstring_view name);

// The single exchange: a request of at most 16364 bytes out as one 16384-byte message, the reply's
// payload (at most replyCapacity bytes) into reply. The result is the reply's status, or the
// exchange's failure: E_INVALIDARG for a request too long, HRESULT_FROM_WIN32 of
// ERROR_FILE_NOT_FOUND (no pipe), ERROR_NOT_SUPPORTED (another computer's pipe), ERROR_SEM_TIMEOUT,
// ERROR_BUFFER_OVERFLOW (payload longer than the buffer); E_FAIL for no reply in time or a reply
// that is no fax pipe message. A reply with a failing status or no payload leaves reply and
// replyLength as they were. With a cancel, the exchange ends with E_ABORT as soon as another thread
// cancels it. With `end`, how the exchange went is told there.
HRESULT SendMessageReceiveReply(std::wstring_view pipePath, const void* request, DWORD requestLength, void* reply,
                                DWORD replyCapacity, DWORD* replyLength, DWORD timeoutMs,
                                PipeCancel* cancel = nullptr, ExchangeEnd* end = nullptr);
// The single exchange of an 8204-byte request on the fax server's pipe, once more after 3000 ms when
// the pipe is missing; a cancel ends it as above, `end` tells of the last try.
HRESULT SendFaxRelayRequest(const wchar_t* server, const void* request, void* reply, DWORD timeoutMs,
                            PipeCancel* cancel = nullptr, ExchangeEnd* end = nullptr);
// The same on a fax port's pipe.
HRESULT SendPortPipeRequest(const wchar_t* server, const wchar_t* port, const void* request, void* reply,
                            DWORD timeoutMs, PipeCancel* cancel = nullptr);

// The multi-part exchange: the request in parts, the whole reply (of any length up to the bound) into
// reply. The result is the status the reply's parts carry (the first failure among them), or the
// exchange's failure; a reply with a failing status leaves reply empty.
HRESULT SendMessageReceiveLargeReply(std::wstring_view pipePath, const void* request, DWORD requestLength,
                                     std::string* reply, DWORD timeoutMs, PipeCancel* cancel = nullptr);
// The multi-part exchange of an 8204-byte request on the fax server's pipe (journal, images). With
// a cancel, the exchange ends with E_ABORT as soon as another thread cancels it; `end` tells how
// the last try went.
HRESULT SendFaxRelayRequestLarge(const wchar_t* server, const void* request, std::string* reply,
                                 DWORD timeoutMs, PipeCancel* cancel = nullptr, ExchangeEnd* end = nullptr);
// A request of any length on the fax server's pipe whose reply must be exactly 8204 bytes.
HRESULT SendFaxRelayDataRequest(const wchar_t* server, const void* data, DWORD length, void* reply, DWORD timeoutMs,
                                PipeCancel* cancel = nullptr);

// Writes the data as parts with the status in every header.
HRESULT WritePipeMessageParts(plat::PipeConnection& pipe, const void* data, DWORD length, HRESULT status);
// Reads all parts of one message (at most `limit` bytes in all), each waited for at most timeoutMs.
HRESULT ReadPipeMessageParts(plat::PipeConnection& pipe, std::string& message, DWORD timeoutMs,
                             std::size_t limit = kMaxLogicalMessage);
// Waits at most timeoutMs for a message: its length (0 when none came), its first 20 bytes copied
// into header (not taken).
DWORD WaitPipeData(plat::PipeConnection& pipe, char (&header)[kPipeHeaderSize], DWORD timeoutMs);
// Reads one message of at most capacity bytes: E_FAIL for a longer one.
HRESULT ReadPipeMessage(plat::PipeConnection& pipe, std::string& message, std::size_t capacity, DWORD timeoutMs);
// Writes one message.
HRESULT WritePipeMessage(plat::PipeConnection& pipe, std::string_view message, DWORD timeoutMs);

} // namespace faxpipe
