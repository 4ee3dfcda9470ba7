// FaxWatchAgent: the fax printer's per-user agent, started with the user's session.
#include "FaxWatchAgent.h"

#include "faxdriverui/LaunchFaxWatch.h"

#include <plat/system.h>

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
    FaxWatchAgent agent(faxdrv::FaxWatchPath(), cupsUser());
    // The scheduler may start after the session: the agent waits for it.
    while (!g_stop && !agent.Start())
        std::this_thread::sleep_for(std::chrono::seconds(2));
    while (!g_stop) {
        if (!agent.Poll())
            std::this_thread::sleep_for(std::chrono::seconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return 0;
}
