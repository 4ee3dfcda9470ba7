// A progress request over the fax server pipe next to a bare SOCK_SEQPACKET echo of the same bytes:
// one connection, one 16384-byte request, one 8224-byte reply each; apart, and side by side in turns
// (the goal's ratio).
#include "bench_home.h"
#include "goal.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PipeServer.h>

#include <plat/folders.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Answers a progress request as the fax server does for a task it does not know.
struct ProgressOwner {
    static constexpr const char* kPipeOwnerName = "ProgressOwner";
    HRESULT OnMessage(const faxpipe::PipeCaller&, std::string& request, faxpipe::PipeReply& reply)
    {
        if (request.size() != faxpipe::kRequestSize)
            return E_INVALIDARG;
        faxpipe::PutU32(request, 4, 0);
        faxpipe::PutU32(request, 8, 0);
        reply.useRequest();
        return S_OK;
    }
};

// The fax server's pipe answering progress requests.
struct ProgressServer {
    ProgressServer() : server(owner)
    {
        qvrbench::useTemporaryHome();
        ok = server.Start(L"\\\\.\\pipe\\CALDER Fax Server") == S_OK;
        faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    }
    ~ProgressServer() { server.Stop(); }
    // One request and its reply; the failure's code, S_OK when it went.
    HRESULT exchange() { return faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), 120000); }

    ProgressOwner owner;
    faxpipe::CPipeServerT<ProgressOwner> server;
    std::string request = std::string(faxpipe::kRequestSize, '\0'),
                reply = std::string(faxpipe::kRequestSize, '\0');
    bool ok = false;
};

// A bare socket served by a thread that answers each connection once with the same bytes.
struct EchoServer {
    EchoServer()
    {
        qvrbench::useTemporaryHome();
        path = (plat::machineRuntimeDir() / "echo").string();
        ::unlink(path.c_str());
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        ok = ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             ::listen(listener, 16) == 0;
        if (ok)
            serve = std::thread([this] { answer(); });
    }
    ~EchoServer()
    {
        stop = true;
        ::shutdown(listener, SHUT_RDWR);
        if (serve.joinable())
            serve.join();
        ::close(listener);
        ::unlink(path.c_str());
    }
    void answer()
    {
        std::string in(faxpipe::kPipeMessageSize, '\0');
        while (!stop) {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                break;
            const ssize_t n = ::recv(c, in.data(), in.size(), 0);
            // As the pipe server does, the client ends the connection after it read the answer.
            if (n > 0 &&
                ::send(c, in.data(), faxpipe::kPipeHeaderSize + faxpipe::kRequestSize, MSG_NOSIGNAL) > 0)
                while (::recv(c, in.data(), in.size(), 0) > 0) {
                }
            ::close(c);
        }
    }
    // One connection, the message out and the reply back; false when it failed.
    bool exchange()
    {
        const int s = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const bool went = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                          ::send(s, message.data(), message.size(), MSG_NOSIGNAL) >= 0 &&
                          ::recv(s, reply.data(), reply.size(), 0) > 0;
        ::close(s);
        return went;
    }

    std::string path;
    sockaddr_un addr{};
    int listener = -1;
    bool ok = false;
    std::atomic<bool> stop{false};
    std::thread serve;
    std::string message = std::string(faxpipe::kPipeMessageSize, '\0'),
                reply = std::string(faxpipe::kPipeMessageSize, '\0');
};

// Skips the benchmark with the exchange's failure code.
void failed(benchmark::State& state, HRESULT hr)
{
    // The code tells a refused connection, a dropped one and a reply that is not ours apart.
    char what[64];
    std::snprintf(what, sizeof what, "exchange failed: %08Xh", static_cast<unsigned>(hr));
    state.SkipWithError(what);
}

void BM_ProgressRequest(benchmark::State& state)
{
    ProgressServer pipe;
    if (!pipe.ok) {
        state.SkipWithError("no pipe");
        return;
    }
    for (auto _ : state) {
        if (const HRESULT hr = pipe.exchange(); hr != S_OK) {
            failed(state, hr);
            break;
        }
        benchmark::DoNotOptimize(pipe.reply.data());
    }
}
BENCHMARK(BM_ProgressRequest)->UseRealTime();

void BM_BareSeqPacketEcho(benchmark::State& state)
{
    EchoServer echo;
    if (!echo.ok) {
        state.SkipWithError("no socket");
        return;
    }
    for (auto _ : state) {
        if (!echo.exchange()) {
            state.SkipWithError("echo failed");
            break;
        }
        benchmark::DoNotOptimize(echo.reply.data());
    }
}
BENCHMARK(BM_BareSeqPacketEcho)->UseRealTime();

// A progress request and a bare echo in every iteration, in turns and each first every other time,
// so that both meet the same moment of a shared machine: the time shown is the request's, ratio the
// median of the pairs' ratios (a pair the machine's load broke into counts as one pair).
void BM_ProgressRequestBesideEcho(benchmark::State& state)
{
    ProgressServer pipe;
    EchoServer echo;
    if (!pipe.ok || !echo.ok) {
        state.SkipWithError("no pipe");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    bool pipeFirst = true;
    for (auto _ : state) {
        Clock::duration spent[2] = {};
        HRESULT hr = S_OK;
        for (const bool ours : {pipeFirst, !pipeFirst}) {
            const Clock::time_point start = Clock::now();
            if (ours)
                hr = pipe.exchange();
            else if (!echo.exchange())
                hr = E_FAIL;
            spent[ours ? 0 : 1] = Clock::now() - start;
        }
        if (hr != S_OK) {
            failed(state, hr);
            break;
        }
        pipeFirst = !pipeFirst;
        state.SetIterationTime(std::chrono::duration<double>(spent[0]).count());
        if (spent[1].count() > 0)
            ratios.push_back(std::chrono::duration<double>(spent[0]) / spent[1]);
    }
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2),
                         ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
    }
}
BENCHMARK(BM_ProgressRequestBesideEcho)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_ProgressRequestBesideEcho", "BM_BareSeqPacketEcho", qvrbench::Goal::TimeWithin, 1.5, "ratio"}});
}
