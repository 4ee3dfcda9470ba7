// The fax server program FaxRelay.
#include "CFaxRelayModule.h"

#include <faxcommon/PipeClient.h>

#include <plat/pipe.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <syslog.h>
#include <vector>

namespace {

// Says in the journal (and on standard error outside the service manager) that the server cannot
// serve its pipe, naming the pipe's socket.
void reportNoPipe(const std::wstring& pipe, HRESULT hr)
{
    char line[512];
    std::snprintf(line, sizeof line, "Cannot open the fax server pipe \"%s\"; the server ends. hr=%08Xh",
                  plat::namedPipeSocket(pipe).c_str(), static_cast<unsigned>(hr));
    ::openlog("Calder Network Fax Server", LOG_PID, LOG_DAEMON);
    ::syslog(LOG_ERR, "%s", line);
    if (!std::getenv("NOTIFY_SOCKET"))
        std::fprintf(stderr, "%s\n", line);
}

} // namespace

int main(int argc, char** argv)
{
    // Stop requests are taken by the run's loop alone: blocked before any thread starts.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    faxrelay::CFaxRelayModule::InstallCrashHandler();

    static faxrelay::CFaxRelayModule module;
    // A switch registers or removes and ends; it opens no pipe, so a registration run by root leaves
    // no socket or lock the service's own user could not take.
    const std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    if (module.ParseCommandLine(args, code))
        return code;
    // What an ended run left sending is settled before anyone can ask about it.
    module.EndInterruptedSends();
    const std::wstring pipePath = faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName);
    const HRESULT pipe = module.pipeServer().Start(pipePath);
    if (FAILED(pipe)) {
        faxrelay::CFaxRelayModule::Trace("FaxRelay: no pipe. hr=%08Xh\n", static_cast<unsigned>(pipe));
        reportNoPipe(pipePath, pipe);
        return EXIT_FAILURE;
    }
    code = module.Start();
    module.pipeServer().Stop();
    return code;
}
