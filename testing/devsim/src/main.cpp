// devsim: one simulated device on a loopback address, until SIGTERM or SIGINT.
#include "devsim/addressbook.h"
#include "devsim/device.h"
#include "devsim/scan2pc.h"

#include "plat/folders.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: devsim --config <file> [--ip 127.0.0.N] [--record-dir <folder>] [--usb-socket <path>]\n"
    "              [--scan2pc <instance>]\n"
    "       devsim --help\n"
    "\n"
    "Faxes: the description's <fax> element gives the fax unit. Each received fax's pages are written\n"
    "to the record folder as fax-NNNN.tif (one T.6 page a directory, as received). Each job whose fax\n"
    "ends takes the next of the <fax>'s outcome elements, the last repeating, for example\n"
    "  <fax caps=\"0x00\"><outcome result=\"sent\"/><outcome result=\"failed\"/><outcome result=\"busy\"/></fax>\n"
    "(result: sent, failed, busy, noanswer, lineerror, stopped, memoryfull, refused or a device code up\n"
    "to 127; completed=\"false\" keeps it in progress; sent=\"N\" the pages sent). The outcomes show in\n"
    "the TX report, the USB notify table and, with an <snmp> element, the SNMP notify table.\n";

// Prints the command line and returns the exit code of a usage fault.
int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Reads panel commands, a line at a time, from standard input until it ends or `stop` is set; each
// answer is one line on standard output.
void servePanel(devsim::Scan2Pc& panel, devsim::Device& device, const std::string& pressOid,
                const std::atomic<bool>& stop)
{
    std::string pending;
    while (!stop) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 200) <= 0)
            continue;
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0)
            return;
        pending.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            std::printf("%s\n", panel.command(line, device.snmpResponder(), pressOid).c_str());
            std::fflush(stdout);
        }
    }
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
    std::string instance; // the scan-to-PC panel's, from the command line
    devsim::Options opt;
    bool usbGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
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
        else if (a == "--scan2pc")
            instance = v;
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
        devsim::Description description = devsim::loadDescription(config);
        if (!instance.empty()) {
            if (instance.size() > 10 || instance.find_first_not_of("0123456789") != std::string::npos)
                return usage();
            if (!description.scan2pc)
                description.scan2pc.emplace();
            description.scan2pc->instance = instance;
        }
        // A panel's presses are answers of devsim's own responder.
        const std::optional<devsim::Scan2PcPanel> panelAsked = description.scan2pc;
        if (panelAsked)
            opt.snmpResponder = true;
        const std::optional<devsim::UserBookShape> bookShape = description.addressBook;
        devsim::Device device(std::move(description), opt);
        devsim::AddressBookSim book;
        if (bookShape) {
            book.setUserBook(devsim::AddressBookSim::userBookLayout(*bookShape));
            book.attach(device);
        }
        std::shared_ptr<devsim::Scan2Pc> panel;
        if (panelAsked) {
            devsim::Scan2Pc::Paths paths;
            if (!panelAsked->post.empty())
                paths.post = panelAsked->post;
            if (!panelAsked->get.empty())
                paths.get = panelAsked->get;
            panel = devsim::Scan2Pc::attach(device, paths);
        }
        device.start();
        std::printf("devsim: ready model=\"%s\" http=%s:%u raw=%s:%u usb=%s\n",
                    device.description().model.c_str(), device.ip().c_str(), device.httpPort(),
                    device.ip().c_str(), device.rawPort(), device.usbSocket().c_str());
        std::fflush(stdout);
        std::atomic<bool> stop{false};
        std::thread commands;
        if (panel) {
            const std::string pressOid = std::string(devsim::snmpoid::kScanRequest) + "." + panelAsked->instance;
            std::printf("devsim: scan-to-PC panel, presses at %s\n", pressOid.c_str());
            std::fflush(stdout);
            commands = std::thread([&, pressOid] { servePanel(*panel, device, pressOid, stop); });
        }
        int sig = 0;
        sigwait(&stopSignals, &sig);
        stop = true;
        if (commands.joinable())
            commands.join();
        book.stop();
        device.stop();
        std::printf("devsim: stopped\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
