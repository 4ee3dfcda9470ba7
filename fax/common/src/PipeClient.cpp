// The fax pipes' client: the single and the multi-part exchange.
#include "faxcommon/PipeClient.h"

#include <plat/clock.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace faxpipe {
namespace {

constexpr std::size_t kMaxPathLength = 260;
// An exchange given up by its cancel.
constexpr DWORD kExchangeCancelled = 995;

// Whether the server name is this computer's.
bool localServer(std::wstring_view path)
{
    return path.size() >= 4 && path.substr(0, 4) == L"\\\\.\\";
}

HRESULT missingPipeOrFailure(DWORD error)
{
    return HRESULT_FROM_WIN32(error == ERROR_PIPE_BUSY ? ERROR_PIPE_BUSY : error);
}

// What is left of the time up to the deadline.
std::uint64_t leftUntil(std::uint64_t deadline)
{
    const std::uint64_t now = plat::tickMs();
    return deadline > now ? deadline - now : 0;
}

// The wait for a free pipe: its budget, within what is left up to the deadline.
std::uint64_t openBudget(std::uint64_t deadline)
{
    return std::min<std::uint64_t>(kPipeOpenBudgetMs, leftUntil(deadline));
}

// Opens the pipe within the budget and the deadline; another computer's pipe is not supported.
HRESULT openPipe(std::wstring_view pipePath, plat::PipeConnection& pipe, std::uint64_t deadline)
{
    if (!localServer(pipePath))
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    const DWORD error = pipe.connect(pipePath, openBudget(deadline));
    return error == ERROR_SUCCESS ? S_OK : missingPipeOrFailure(error);
}

} // namespace

// Hands a connection to a cancel for its life; the connection is shut when the cancel comes.
class PipeCancelScope {
public:
    PipeCancelScope(PipeCancel* cancel, plat::PipeConnection& pipe) : cancel_(cancel)
    {
        if (!cancel_)
            return;
        std::lock_guard<std::mutex> l(cancel_->lock_);
        if (cancel_->cancelled_)
            pipe.shutdown();
        else
            cancel_->open_ = &pipe;
    }
    ~PipeCancelScope()
    {
        if (!cancel_)
            return;
        std::lock_guard<std::mutex> l(cancel_->lock_);
        cancel_->open_ = nullptr;
    }
    PipeCancelScope(const PipeCancelScope&) = delete;
    PipeCancelScope& operator=(const PipeCancelScope&) = delete;

    // Waits up to ms on the clock in force; true when the cancel came first.
    static bool Pause(PipeCancel* cancel, std::uint64_t ms)
    {
        if (!cancel) {
            plat::sleepMs(ms);
            return false;
        }
        plat::waitInSlices(static_cast<std::uint32_t>(ms), [cancel](std::uint32_t slice) {
            std::unique_lock<std::mutex> l(cancel->lock_);
            return cancel->changed_.wait_for(l, std::chrono::milliseconds(slice),
                                             [cancel] { return cancel->cancelled_; });
        });
        return cancel->Cancelled();
    }

private:
    PipeCancel* cancel_;
};

namespace {

// One message out and one back on a connection of its own (one the cancel can shut), all of it by
// the deadline: a free pipe waited for within the open budget, the reply within what is left.
DWORD callPipe(std::wstring_view pipePath, const std::string& message, std::string& answer, std::uint64_t deadline,
               PipeCancel* cancel, std::int32_t* serverPid)
{
    answer.clear();
    if (cancel && cancel->Cancelled())
        return kExchangeCancelled;
    plat::PipeConnection pipe;
    DWORD error = pipe.connect(pipePath, openBudget(deadline));
    if (error == ERROR_PIPE_BUSY)
        return ERROR_SEM_TIMEOUT;
    if (error != ERROR_SUCCESS)
        return error;
    if (plat::PipeConnection::Peer peer; serverPid && pipe.peer(peer))
        *serverPid = peer.pid;
    const PipeCancelScope scope(cancel, pipe);
    error = pipe.send(message, leftUntil(deadline));
    // The reply is waited for before it is read: it is never there as the request goes.
    if (error == ERROR_SUCCESS)
        error = pipe.waitMessage(leftUntil(deadline))
                    ? pipe.receive(answer, kPipeMessageSize, leftUntil(deadline))
                    : ERROR_SEM_TIMEOUT;
    return error != ERROR_SUCCESS && cancel && cancel->Cancelled() ? kExchangeCancelled : error;
}

// Runs the exchange by the deadline, and once more after 3000 ms when the pipe is missing and time
// is left; a cancel ends the wait.
template <class Exchange> HRESULT retryWhenMissing(std::uint64_t deadline, Exchange exchange, PipeCancel* cancel = nullptr)
{
    HRESULT hr = exchange(deadline);
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        const std::uint64_t pause = std::min<std::uint64_t>(kPipeMissingRetryMs, leftUntil(deadline));
        if (PipeCancelScope::Pause(cancel, pause))
            return E_ABORT;
        if (leftUntil(deadline) > 0)
            hr = exchange(deadline);
    }
    return hr;
}

} // namespace

// Shuts the open connection; later exchanges end before they connect.
void PipeCancel::Cancel()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        cancelled_ = true;
        if (open_)
            open_->shutdown();
    }
    changed_.notify_all();
}

bool PipeCancel::Cancelled() const
{
    std::lock_guard<std::mutex> l(lock_);
    return cancelled_;
}

std::wstring FaxPipePath(const wchar_t* server, std::wstring_view name)
{
    std::wstring path = (server && *server) ? server : L"\\\\.";
    path += L"\\pipe\\";
    path += name;
    if (path.size() > kMaxPathLength - 1)
        path.resize(kMaxPathLength - 1);
    return path;
}

namespace {

// Writes the data as parts with the status in every header, each part within what `wait` gives.
template <class Wait>
HRESULT writeParts(plat::PipeConnection& pipe, const void* data, DWORD length, HRESULT status, Wait wait)
{
    const std::string_view message(static_cast<const char*>(data), data ? length : 0);
    for (const std::string& part : BuildPipeMessageParts(message, status, NextFaxPipeSequence())) {
        const HRESULT hr = WritePipeMessage(pipe, part, wait());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Reads all parts of one message (at most `limit` bytes in all), each waited for as `wait` gives;
// the status the parts carry into `status`, and whether a part was no fax pipe message into
// `garbled`, when given.
template <class Wait>
HRESULT readParts(plat::PipeConnection& pipe, std::string& message, std::size_t limit, Wait wait,
                  HRESULT* status = nullptr, bool* garbled = nullptr)
{
    message.clear();
    PipePartReader reader(limit);
    std::string part;
    for (;;) {
        HRESULT hr = ReadPipeMessage(pipe, part, kPipeMessageSize, wait());
        if (FAILED(hr))
            return hr;
        switch (reader.add(part)) {
        case PipePartReader::Step::More:
            continue;
        case PipePartReader::Step::Failed:
            if (garbled)
                *garbled = true;
            return reader.error();
        case PipePartReader::Step::Done:
            message = std::move(reader.message());
            if (status)
                *status = reader.status();
            return S_OK;
        }
    }
}

HRESULT singleExchange(std::wstring_view pipePath, const void* request, DWORD requestLength, void* reply,
                       DWORD replyCapacity, DWORD* replyLength, std::uint64_t deadline, PipeCancel* cancel,
                       ExchangeEnd* end)
{
    if (end)
        *end = ExchangeEnd{};
    if (requestLength + kPipeHeaderSize > kPipeMessageSize || (!request && requestLength))
        return E_INVALIDARG;
    std::string message(kPipeMessageSize, '\0');
    FaxPipeHeader h;
    h.sequence = static_cast<std::uint16_t>(NextFaxPipeSequence());
    h.payloadLength = static_cast<std::uint16_t>(requestLength);
    WritePipeHeader(message, h);
    if (requestLength)
        std::memcpy(message.data() + kPipeHeaderSize, request, requestLength);

    HRESULT hr = S_OK;
    std::string answer;
    if (!localServer(pipePath)) {
        hr = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    } else {
        const DWORD error = callPipe(pipePath, message, answer, deadline, cancel, end ? &end->serverPid : nullptr);
        if (end)
            end->wentAway = error == ERROR_BROKEN_PIPE || error == ERROR_FILE_NOT_FOUND;
        if (error == kExchangeCancelled)
            hr = E_ABORT;
        else if (error == ERROR_MORE_DATA || error == ERROR_BROKEN_PIPE)
            hr = E_FAIL; // longer than a pipe message, or no reply
        else if (error != ERROR_SUCCESS)
            hr = HRESULT_FROM_WIN32(error);
    }
    if (hr == E_ABORT)
        return hr;
    if (FAILED(hr)) {
        char line[512];
        std::snprintf(line, sizeof line, "%s: Cannot Send Request / Recive Reply. Error code %.8Xh\n\n",
                      "SendMessageReceiveReply", static_cast<unsigned>(hr));
        plat::trace(line);
        return hr;
    }
    const auto garbled = [end] {
        if (end)
            end->garbled = true;
        return E_FAIL;
    };
    if (answer.size() < kPipeHeaderSize)
        return garbled();
    const FaxPipeHeader r = ReadPipeHeader(answer);
    if (r.magic != kPipeMagic || r.headerLength < kPipeHeaderSize ||
        static_cast<std::size_t>(r.headerLength) + r.payloadLength > answer.size())
        return garbled();
    if (r.payloadLength > replyCapacity)
        return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
    hr = static_cast<HRESULT>(r.status);
    if (end)
        end->answered = true;
    if (hr >= 0 && r.payloadLength != 0 && reply) {
        std::memcpy(reply, answer.data() + r.headerLength, r.payloadLength);
        if (replyLength)
            *replyLength = r.payloadLength;
    }
    return hr;
}

HRESULT largeExchange(std::wstring_view pipePath, const void* request, DWORD requestLength,
                      std::string* reply, std::uint64_t deadline, PipeCancel* cancel,
                      ExchangeEnd* end = nullptr)
{
    if (end)
        *end = ExchangeEnd{};
    if (!reply || (!request && requestLength))
        return E_INVALIDARG;
    reply->clear();
    if (cancel && cancel->Cancelled())
        return E_ABORT;
    plat::PipeConnection pipe;
    HRESULT hr = openPipe(pipePath, pipe, deadline);
    if (end)
        end->wentAway = hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (FAILED(hr))
        return hr;
    if (plat::PipeConnection::Peer peer; end && pipe.peer(peer))
        end->serverPid = peer.pid;
    const PipeCancelScope scope(cancel, pipe);
    const auto failed = [cancel](HRESULT failure) { return cancel && cancel->Cancelled() ? E_ABORT : failure; };
    const auto left = [deadline] { return static_cast<DWORD>(leftUntil(deadline)); };
    hr = writeParts(pipe, request, requestLength, S_OK,
                    [deadline] { return static_cast<DWORD>(std::min(kPipeOpenBudgetMs, leftUntil(deadline))); });
    if (FAILED(hr))
        return failed(hr);
    char header[kPipeHeaderSize];
    const DWORD first = WaitPipeData(pipe, header, left());
    if (first < kPipeHeaderSize) {
        if (end)
            end->garbled = first > 0;
        return failed(E_FAIL);
    }
    std::string message;
    HRESULT status = S_OK;
    bool garbled = false;
    hr = readParts(pipe, message, kMaxLogicalMessage, left, &status, &garbled);
    if (end)
        end->garbled = garbled;
    if (FAILED(hr))
        return failed(hr);
    if (end)
        end->answered = true;
    // The server's failure, as the single exchange gives it: no body is taken with it.
    if (FAILED(status))
        return status;
    *reply = std::move(message);
    return status;
}

// The deadline of an exchange that starts now and may take timeoutMs.
std::uint64_t deadlineIn(DWORD timeoutMs)
{
    return plat::tickMs() + timeoutMs;
}

} // namespace

HRESULT SendMessageReceiveReply(std::wstring_view pipePath, const void* request, DWORD requestLength, void* reply,
                                DWORD replyCapacity, DWORD* replyLength, DWORD timeoutMs, PipeCancel* cancel,
                                ExchangeEnd* end)
{
    return singleExchange(pipePath, request, requestLength, reply, replyCapacity, replyLength, deadlineIn(timeoutMs),
                          cancel, end);
}

HRESULT SendFaxRelayRequest(const wchar_t* server, const void* request, void* reply, DWORD timeoutMs,
                            PipeCancel* cancel, ExchangeEnd* end)
{
    const std::wstring path = FaxPipePath(server, kFaxServerPipeName);
    return retryWhenMissing(
        deadlineIn(timeoutMs),
        [&](std::uint64_t deadline) {
            return singleExchange(path, request, kRequestSize, reply, kRequestSize, nullptr, deadline, cancel, end);
        },
        cancel);
}

HRESULT SendPortPipeRequest(const wchar_t* server, const wchar_t* port, const void* request, void* reply,
                            DWORD timeoutMs, PipeCancel* cancel)
{
    const std::wstring path = FaxPipePath(server, port ? port : L"");
    return retryWhenMissing(
        deadlineIn(timeoutMs),
        [&](std::uint64_t deadline) {
            return singleExchange(path, request, kRequestSize, reply, kRequestSize, nullptr, deadline, cancel,
                                  nullptr);
        },
        cancel);
}

HRESULT SendMessageReceiveLargeReply(std::wstring_view pipePath, const void* request, DWORD requestLength,
                                     std::string* reply, DWORD timeoutMs, PipeCancel* cancel)
{
    return largeExchange(pipePath, request, requestLength, reply, deadlineIn(timeoutMs), cancel);
}

HRESULT SendFaxRelayRequestLarge(const wchar_t* server, const void* request, std::string* reply,
                                 DWORD timeoutMs, PipeCancel* cancel, ExchangeEnd* end)
{
    const std::wstring path = FaxPipePath(server, kFaxServerPipeName);
    return retryWhenMissing(
        deadlineIn(timeoutMs),
        [&](std::uint64_t deadline) {
            return largeExchange(path, request, kRequestSize, reply, deadline, cancel, end);
        },
        cancel);
}

HRESULT SendFaxRelayDataRequest(const wchar_t* server, const void* data, DWORD length, void* reply, DWORD timeoutMs,
                                PipeCancel* cancel)
{
    const std::wstring path = FaxPipePath(server, kFaxServerPipeName);
    std::string answer;
    HRESULT hr = retryWhenMissing(
        deadlineIn(timeoutMs),
        [&](std::uint64_t deadline) { return largeExchange(path, data, length, &answer, deadline, cancel); },
        cancel);
    if (SUCCEEDED(hr)) {
        if (answer.size() != kRequestSize)
            return E_FAIL;
        std::memcpy(reply, answer.data(), kRequestSize);
    }
    return hr;
}

HRESULT WritePipeMessageParts(plat::PipeConnection& pipe, const void* data, DWORD length, HRESULT status)
{
    return writeParts(pipe, data, length, status, [] { return static_cast<DWORD>(kPipeOpenBudgetMs); });
}

HRESULT ReadPipeMessageParts(plat::PipeConnection& pipe, std::string& message, DWORD timeoutMs, std::size_t limit)
{
    return readParts(pipe, message, limit, [timeoutMs] { return timeoutMs; });
}

DWORD WaitPipeData(plat::PipeConnection& pipe, char (&header)[kPipeHeaderSize], DWORD timeoutMs)
{
    std::memset(header, 0, sizeof header);
    if (!pipe.waitMessage(timeoutMs))
        return 0;
    const long n = pipe.peek(header, sizeof header);
    return n > 0 ? static_cast<DWORD>(n) : 0;
}

HRESULT ReadPipeMessage(plat::PipeConnection& pipe, std::string& message, std::size_t capacity, DWORD timeoutMs)
{
    const DWORD error = pipe.receive(message, capacity, timeoutMs);
    if (error == ERROR_MORE_DATA)
        return E_FAIL;
    if (error == ERROR_SEM_TIMEOUT)
        return E_FAIL;
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

HRESULT WritePipeMessage(plat::PipeConnection& pipe, std::string_view message, DWORD timeoutMs)
{
    const DWORD error = pipe.send(message, timeoutMs);
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

} // namespace faxpipe
