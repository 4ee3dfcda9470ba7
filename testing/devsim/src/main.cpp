// devsim: one simulated device on a loopback address, until SIGTERM or SIGINT.
#include "devsim/device.h"

#include "plat/folders.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Prints the command line and returns the exit code of a usage fault.
int usage()
{
    std::fprintf(stderr, "usage: devsim --config <file> [--ip 127.0.0.N] [--record-dir <folder>] "
                         "[--usb-socket <path>]\n");
    return 2;
}

// The default USB socket: in the runtime folder, named after the address.
std::filesystem::path defaultUsbSocket(const std::string& ip)
{
    return plat::runtimeDir() / ("devsim-" + ip + ".usb");
}

} // namespace

int main(int argc, char** argv)
{
    std::string config;
    devsim::Options opt;
    bool usbGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc)
            return usage();
        std::string v = argv[++i];
        if (a == "--config")
            config = v;
        else if (a == "--ip")
            opt.ip = v;
        else if (a == "--record-dir")
            opt.recordDir = v;
        else if (a == "--usb-socket")
            opt.usbSocket = v, usbGiven = true;
        else
            return usage();
    }
    if (config.empty())
        return usage();

    // The signals are taken by sigwait below, so every thread started later blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        if (!usbGiven)
            opt.usbSocket = defaultUsbSocket(opt.ip);
        devsim::Device device(devsim::loadDescription(config), opt);
        device.start();
        std::printf("devsim: ready model=\"%s\" http=%s:%u raw=%s:%u usb=%s\n",
                    device.description().model.c_str(), device.ip().c_str(), device.httpPort(),
                    device.ip().c_str(), device.rawPort(), device.usbSocket().c_str());
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stopSignals, &sig);
        device.stop();
        std::printf("devsim: stopped\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
