// Peers a browser test starts beside the program it drives, through the test support's own helpers:
// an X server of its own (qvrtest::XServer), a private system and session bus (qvrtest::PrivateBus)
// and a silent device, a namespace reachable from this computer that drops every packet it is sent
// (qvrtest::NetLab). Prints "display :N", "system <address>" and "session <address>", and
// "silent <address>" for what it was asked, then "ready", and keeps them until its standard input
// closes (at most ten minutes); they go by their pids then. "unavailable" in place of "ready" (exit
// 77) when namespaces cannot be made here, unless CI=true, which fails.
//   testpeers [--xserver] [--buses] [--silent]
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "qvrtest/netlab.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/xserver.h"

// Starts the peers asked for and holds them while standard input stays open.
int main(int argc, char** argv)
{
    bool xserver = false, buses = false, silent = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xserver") == 0)
            xserver = true;
        else if (std::strcmp(argv[i], "--buses") == 0)
            buses = true;
        else if (std::strcmp(argv[i], "--silent") == 0)
            silent = true;
        else {
            std::fprintf(stderr, "usage: testpeers [--xserver] [--buses] [--silent]\n");
            return 2;
        }
    }
    std::unique_ptr<qvrtest::XServer> display;
    if (xserver) {
        display = std::make_unique<qvrtest::XServer>();
        if (display->name().empty()) {
            std::fprintf(stderr, "testpeers: Xvfb did not start\n");
            return 1;
        }
        std::printf("display %s\n", display->name().c_str());
    }
    std::unique_ptr<qvrtest::PrivateBus> bus;
    if (buses) {
        bus = std::make_unique<qvrtest::PrivateBus>();
        if (!bus->started()) {
            std::fprintf(stderr, "testpeers: no private buses: %s\n", bus->error().c_str());
            return 1;
        }
        std::printf("system %s\nsession %s\n", bus->systemAddress().c_str(), bus->sessionAddress().c_str());
    }
    qvrtest::NetLab lab;
    if (silent) {
        if (!lab.available()) {
            std::fprintf(stderr, "testpeers: no network namespaces: %s\n", lab.error().c_str());
            if (qvrtest::NetLab::required())
                return 1;
            std::printf("unavailable\n");
            return 77;
        }
        qvrtest::NetLab::Link link;
        if (!lab.addReachable("silent", link) ||
            !lab.exec(link.ns, {"/usr/sbin/nft", "add table ip qvr"}) ||
            !lab.exec(link.ns, {"/usr/sbin/nft", "add chain ip qvr in { type filter hook input priority 0 ; policy drop ; }"})) {
            std::fprintf(stderr, "testpeers: %s\n", lab.error().c_str());
            return 1;
        }
        std::printf("silent %s\n", link.nsIp.c_str());
    }
    std::printf("ready\n");
    std::fflush(stdout);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char buffer[256];
    for (int waited = 0; waited < 600; ++waited)
        if (::poll(&in, 1, 1000) > 0 && ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            break;
    return 0;
}
