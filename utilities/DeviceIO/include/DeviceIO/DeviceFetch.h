// One HTTP exchange with a device, bounded in time and size: every HTTP client of the suite that
// talks to a device (GET of documents and pictures, POST of configuration and scan documents) sends
// its request through DeviceFetch. The host is looked up through the platform's resolver; the
// exchange gets a connect bound, an idle bound (no byte moving), a total deadline counted from the
// call, and a ceiling on the body. Redirects are never followed and no proxy is used: callers that
// follow a Location do so themselves, on the device's own host.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceIO/HttpReply.h"

namespace QVR::DeviceIO {

// What one exchange may take.
struct FetchBounds {
    long connectMs = 4000;                     // to make the connection; 0: the deadline only
    long idleMs = 4000;                        // longest stretch with no byte moving; 0: none
    long totalMs = 12000;                      // the whole exchange, look-up included; at least 1
    std::size_t maxBody = HttpReply::kMaxBody; // the largest body taken
};

// The log-in a request carries, in the scheme the device's challenge named.
struct FetchLogin {
    std::string user;
    std::string password;
    unsigned schemes = 0; // HttpReply::kScheme... bits of the last challenge; 0: whichever it names
};

// Where the body goes when it does not stay in the reply: called with each piece in order; false
// ends the exchange (FetchOutcome::sinkFailed).
using FetchSink = std::function<bool(const char* data, std::size_t size)>;

struct FetchRequest {
    std::string host; // a host name or numeric address (IPv6 without brackets)
    unsigned short port = 80;
    const char* method = "GET";       // "GET" or "POST"
    std::string target;               // the request target: "/" first, no blanks or control bytes
    std::vector<std::string> headers; // extra header lines in order; "Name:" drops a default one
    std::string_view body;            // what a POST sends
    std::string agent;                // the User-Agent value; none when empty
    const FetchLogin* login = nullptr;
    FetchBounds bounds;
    FetchSink sink; // empty: the body stays in the reply
};

enum class FetchOutcome {
    done,          // an answer came whole (any status)
    badRequest,    // the host, target, method or bounds cannot make a request
    noAddress,     // the host name does not resolve
    connectFailed, // every address refused or was unreachable
    timedOut,      // a bound of time passed: connect, idle or the deadline
    tooLarge,      // the body passed the ceiling
    sinkFailed,    // the sink refused a piece
    notHttp,       // the peer's answer is not HTTP
    failed,        // the exchange broke off (reset, short body, a library failure)
};

struct FetchResult {
    FetchOutcome outcome = FetchOutcome::failed;
    int osError = 0;  // the errno of the failing socket call, 0 when none
    std::string text; // what failed, for logs; never holds a log-in
    long elapsedMs = 0;
    bool ok() const { return outcome == FetchOutcome::done; }
};

// Sends the request and reads the answer into `reply` (reset first; the body through the sink when
// one is given). The status is the reply's; any status counts as done.
FetchResult DeviceFetch(const FetchRequest& request, HttpReply& reply);

// The stop switch of one thread's exchanges: while it lives, an exchange the thread makes ends
// (FetchOutcome::failed, "stopped") within about a second of the flag being set, and none starts
// while it is set. A worker a program must be able to end holds one for its whole run.
class FetchStop {
public:
    explicit FetchStop(const std::atomic<bool>& flag);
    ~FetchStop();
    FetchStop(const FetchStop&) = delete;
    FetchStop& operator=(const FetchStop&) = delete;
    // Whether the calling thread's switch is set.
    static bool Requested();

private:
    const std::atomic<bool>* previous_;
};

// Whether a TCP connection to the host's port can be made within connectMs (closed at once).
FetchResult ProbeConnect(const std::string& host, unsigned short port, long connectMs);

// Whether a text can stand as the host of a request: a name or a numeric address, nothing that
// could change the URL.
bool IsFetchHost(std::string_view host);
// Whether a text can stand as a request target as it is.
bool IsFetchTarget(std::string_view target);

} // namespace QVR::DeviceIO
