// The fax server program FaxRelay.
#include "CFaxRelayModule.h"

#include <faxcommon/PipeClient.h>

#include <csignal>
#include <string>
#include <vector>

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
    const HRESULT pipe = module.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName));
    if (FAILED(pipe))
        faxrelay::CFaxRelayModule::Trace("FaxRelay: no pipe. hr=%08.8Xh\n", static_cast<unsigned>(pipe));
    const std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    if (!module.ParseCommandLine(args, code))
        code = module.Start();
    module.pipeServer().Stop();
    return code;
}
