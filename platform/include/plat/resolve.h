// Host-name resolution: one seam over getaddrinfo, with a test hook that answers in its place.
//
// Every look-up of the suite goes through resolveHost, so a test can give names the addresses it
// wants (or none) without a name server. Numeric address texts are resolved too (no look-up is made
// for them by the C library either).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace plat {

// One result of a look-up, in the resolver's order.
struct ResolvedAddress {
    int family = AF_UNSPEC;     // AF_INET or AF_INET6
    sockaddr_storage address{}; // the socket address (port 0 unless a service was given)
    socklen_t length = 0;       // its length
    std::string text;           // numeric host text ("10.0.0.5", "fe80::1%lo")

    // A result made from numeric host text; family AF_UNSPEC when the text is no address.
    static ResolvedAddress fromNumeric(const std::string& text);
};

// What a look-up asks for.
struct ResolveQuery {
    int family = AF_UNSPEC; // AF_UNSPEC, AF_INET or AF_INET6
    int socketType = 0;     // 0 (any), SOCK_STREAM or SOCK_DGRAM
    std::string service;    // a port number or service name; empty for none
};

// Resolves a host name or numeric address text. Returns 0 with the results in `out` (replaced), or
// the look-up's EAI_ code with `out` empty. An empty or over-long name, or one holding a zero
// character, gives EAI_NONAME without a look-up.
int resolveHost(const std::string& name, const ResolveQuery& query, std::vector<ResolvedAddress>& out);
// The same with only a family asked for.
int resolveHost(const std::string& name, int family, std::vector<ResolvedAddress>& out);

// A look-up waited for at most a bound, which another thread can also give up. The C library's
// look-up cannot be stopped: it runs on a thread of its own that holds only its own copies, and an
// answer that comes after its waiter left is dropped.
class BoundedLookup {
public:
    // resolveHost's result, or EAI_AGAIN with `out` empty when timeoutMs passed or abandon() came
    // first. Once abandoned, every look-up ends at once.
    int resolve(const std::string& name, const ResolveQuery& query, std::vector<ResolvedAddress>& out,
                std::uint32_t timeoutMs);
    // From any thread: the look-up waited for now ends with EAI_AGAIN; later ones run.
    void cancelCurrent();
    // From any thread: the look-up waited for now, and every later one, ends with EAI_AGAIN.
    void abandon();

    struct Pending;

private:
    std::mutex lock_;
    bool abandoned_ = false;
    std::shared_ptr<Pending> current_;
};

// Looks names up on a thread of its own (started with the first), one at a time, each within a
// bound: only the latest name handed to it is answered, and a newer one gives up the look-up of an
// older one. `answer` runs on that thread, under the look-up's lock (so never once stop() returned;
// it must not call back): the owner hands the answer on to its own thread there.
class LatestLookup {
public:
    // The name, resolveHost's result (EAI_AGAIN when the bound passed) and the addresses found.
    using Answer = std::function<void(const std::string& name, int code, std::vector<ResolvedAddress> found)>;

    LatestLookup(ResolveQuery query, std::uint32_t boundMs, Answer answer);
    ~LatestLookup();
    LatestLookup(const LatestLookup&) = delete;
    LatestLookup& operator=(const LatestLookup&) = delete;

    // Hands the name to the thread; ignored after stop().
    void lookUp(const std::string& name);
    // Gives up the look-up in flight and joins the thread; nothing is answered after it.
    void stop();

private:
    void run();

    const ResolveQuery query_;
    const std::uint32_t boundMs_;
    Answer answer_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::string name_;
    bool waiting_ = false;
    bool stop_ = false;
    BoundedLookup lookup_;
    std::thread thread_;
};

// A test hook answering every look-up of a name in place of getaddrinfo (numeric texts are read
// without it): it fills the results for the name and returns 0 or an EAI_ code. resolveHost keeps only the results of the family asked for. An
// empty function removes it.
using ResolveHook = std::function<int(const std::string& name, std::vector<ResolvedAddress>& out)>;
void setResolveTestHook(ResolveHook hook);

// The text of a look-up error code.
std::string resolveErrorText(int code);

} // namespace plat
