// A progress request over the fax server pipe next to a bare SOCK_SEQPACKET echo of the same bytes:
// one connection, one 16384-byte request, one 8224-byte reply each.
#include "bench_home.h"
#include "goal.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PipeServer.h>

#include <plat/folders.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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

void BM_ProgressRequest(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    ProgressOwner owner;
    faxpipe::CPipeServerT<ProgressOwner> server(owner);
    if (server.Start(L"\\\\.\\pipe\\CALDER Fax Server") != S_OK) {
        state.SkipWithError("no pipe");
        return;
    }
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    for (auto _ : state) {
        const HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), 120000);
        if (hr != S_OK) {
            // The code tells a refused connection, a dropped one and a reply that is not ours apart.
            char what[64];
            std::snprintf(what, sizeof what, "exchange failed: %08Xh", static_cast<unsigned>(hr));
            state.SkipWithError(what);
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    server.Stop();
}
BENCHMARK(BM_ProgressRequest)->UseRealTime();

// The same bytes each way over a bare socket, served by a thread that answers each connection once.
void BM_BareSeqPacketEcho(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    const std::string path = (plat::machineRuntimeDir() / "echo").string();
    ::unlink(path.c_str());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 16) != 0) {
        state.SkipWithError("no socket");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread serve([&] {
        std::string in(faxpipe::kPipeMessageSize, '\0');
        while (!stop) {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                break;
            const ssize_t n = ::recv(c, in.data(), in.size(), 0);
            // As the pipe server does, the client ends the connection after it read the answer.
            if (n > 0 && ::send(c, in.data(), faxpipe::kPipeHeaderSize + faxpipe::kRequestSize, MSG_NOSIGNAL) > 0)
                while (::recv(c, in.data(), in.size(), 0) > 0) {
                }
            ::close(c);
        }
    });
    std::string message(faxpipe::kPipeMessageSize, '\0'), reply(faxpipe::kPipeMessageSize, '\0');
    for (auto _ : state) {
        const int s = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::send(s, message.data(), message.size(), MSG_NOSIGNAL) < 0 || ::recv(s, reply.data(), reply.size(), 0) <= 0) {
            ::close(s);
            state.SkipWithError("echo failed");
            break;
        }
        ::close(s);
        benchmark::DoNotOptimize(reply.data());
    }
    stop = true;
    ::shutdown(listener, SHUT_RDWR);
    serve.join();
    ::close(listener);
    ::unlink(path.c_str());
}
BENCHMARK(BM_BareSeqPacketEcho)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {}, {{"BM_ProgressRequest", "BM_BareSeqPacketEcho", qvrbench::Goal::TimeWithin, 1.5}});
}
