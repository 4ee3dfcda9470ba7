// faxportd, the fax ports' spooler side.
#include "FaxPortDaemon.h"

#include <plat/folders.h>
#include <plat/library.h>
#include <plat/trace.h>

#include <csignal>
#include <filesystem>
#include <systemd/sd-daemon.h>
#include <thread>

namespace {

// Page files of an earlier run: their jobs were held and print again from the scheduler's copy.
void removeStalePageFiles()
{
    std::error_code ec;
    const std::filesystem::path folder = plat::tempDir() / "CALDER PC Fax Port";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("CdrFax", 0) == 0 && entry.path().extension() == ".tif")
            std::filesystem::remove(entry.path(), ec);
    }
}

} // namespace

int main()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    removeStalePageFiles();
    FaxPortDaemon daemon;
    const std::filesystem::path library = plat::locateLibrary(L"Portwarden.so");
    const HRESULT hr = library.empty() ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : daemon.Start(library);
    if (FAILED(hr)) {
        plat::tracef("faxportd: cannot start. hr=%.8Xh\n", static_cast<unsigned>(hr));
        return 1;
    }
    std::thread signals([&] {
        int signal = 0;
        sigwait(&stop, &signal);
        daemon.Stop();
    });
    sd_notify(0, "READY=1");
    daemon.Run();
    sd_notify(0, "STOPPING=1");
    // The signal thread ends with a signal of its own when the run ended otherwise.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    return 0;
}
