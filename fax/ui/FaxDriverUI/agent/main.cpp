// FaxWatchAgent: the fax printer's per-user agent, started with the user's session.
#include "FaxWatchAgent.h"

#include <plat/library.h>
#include <plat/system.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

void stop(int)
{
    g_stop = true;
}

} // namespace

int main()
{
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    // The driver library lies beside the agent, with the fax monitor.
    FaxWatchAgent agent(plat::locateLibrary(plat::fromUtf8(faxdrv::kDriverLibrary)), cupsUser());
    // The scheduler may start after the session: the agent waits for it.
    while (!g_stop && !agent.Start()) {
        if (!agent.error().empty()) {
            plat::trace("FaxWatchAgent: " + agent.error() + "\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    while (!g_stop) {
        if (!agent.Poll())
            std::this_thread::sleep_for(std::chrono::seconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return 0;
}
