// A WS-Discovery responder (SOAP over UDP, port 3702) for a simulated device: it answers a Resolve
// of its endpoint with a ResolveMatch and a Probe with a ProbeMatch, both giving its transport
// addresses. It listens unicast on one address or, in a network namespace a test made, joins the
// multicast groups 239.255.255.250 and FF02::C there (IPv4 on the loopback with its multicast on;
// IPv6 multicast does not loop on a loopback, so a veth pair of the namespace carries it).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

class WsdResponder {
public:
    struct Options {
        std::string endpoint;            // "urn:uuid:..."
        std::vector<std::string> xaddrs; // the transport addresses given
        std::string ip = "127.0.0.1";    // unicast address (IPv4 or IPv6); ignored with multicast
        std::uint16_t port = 3702;
        bool multicast = false; // join both groups in the current network namespace, on these interfaces
        std::string interface4 = "lo";
        std::string interface6 = "lo";
        bool answerResolve = true;
        bool answerProbe = true;
    };

    explicit WsdResponder(Options options);
    ~WsdResponder();
    WsdResponder(const WsdResponder&) = delete;
    WsdResponder& operator=(const WsdResponder&) = delete;

    // Binds (in the calling thread's network namespace) and starts answering; throws
    // std::runtime_error naming what failed.
    void start();
    void stop();

    // Messages received so far, and the kinds ("Resolve", "Probe", "other").
    int requestCount() const { return requests_.load(); }
    std::vector<std::string> kinds() const;

private:
    void run();
    std::string answer(const std::string& request);

    Options o_;
    std::vector<int> fds_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<int> requests_{0};
    mutable std::mutex lock_;
    std::vector<std::string> kinds_;
};

} // namespace devsim
