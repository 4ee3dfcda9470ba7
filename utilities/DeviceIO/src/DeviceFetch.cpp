#include "DeviceIO/DeviceFetch.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "plat/resolve.h"

namespace QVR::DeviceIO {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl's process-wide start, once.
void startCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Milliseconds since a moment.
long msSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The calling thread's stop switch, when a FetchStop holds one.
thread_local const std::atomic<bool>* t_stop = nullptr;

// Progress callback: a non-zero answer ends the exchange once the thread's switch is set.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// What the body callback writes into and what it found.
struct Transfer {
    HttpReply* reply = nullptr;
    const FetchSink* sink = nullptr;
    std::size_t maxBody = 0;
    std::size_t received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
};

// Header callback: one header line into the reply.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    return t->reply->OnHeaderLine(std::string_view(data, n)) ? n : 0;
}

// Body callback: one piece of the body into the reply or the sink, within the ceiling.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->sink)
        return t->reply->OnBody(data, n) ? n : 0;
    if (n > t->maxBody - t->received) {
        t->tooLarge = true;
        return 0;
    }
    t->received += n;
    if (n != 0 && !(*t->sink)(data, n)) {
        t->sinkFailed = true;
        return 0;
    }
    return n;
}

// A libcurl handle with the lists it uses, freed together.
struct Handle {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* pinned = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    Handle()
    {
        startCurl();
        curl = curl_easy_init();
    }
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        curl_slist_free_all(pinned);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// The host as it stands in a URL: an IPv6 address in brackets, its zone's "%" encoded.
std::string urlHost(const std::string& host)
{
    if (host.find(':') == std::string::npos)
        return host;
    std::string out = "[";
    for (char c : host)
        out += c == '%' ? std::string("%25") : std::string(1, c);
    return out + "]";
}

// Points the handle at http://host:port + target with the host's addresses pinned from the
// platform's resolver; the time it took is counted against the deadline. False with the outcome
// in `result` when the host cannot be used.
bool aim(Handle& h, const std::string& host, unsigned short port, const std::string& target, long totalMs,
         Clock::time_point start, FetchResult& result)
{
    if (!IsFetchHost(host) || !IsFetchTarget(target) || port == 0 || totalMs < 1 || !h.curl) {
        result.outcome = h.curl ? FetchOutcome::badRequest : FetchOutcome::failed;
        result.text = h.curl ? "not a device host, path or bound" : "no HTTP session";
        return false;
    }
    if (plat::ResolvedAddress::fromNumeric(host).family == AF_UNSPEC) {
        plat::ResolveQuery query;
        query.socketType = SOCK_STREAM;
        std::vector<plat::ResolvedAddress> found;
        const int rc = plat::resolveHost(host, query, found);
        if (rc != 0 || found.empty()) {
            result.outcome = FetchOutcome::noAddress;
            result.text = "the host name does not resolve: " + plat::resolveErrorText(rc);
            return false;
        }
        std::string entry = host + ":" + std::to_string(port) + ":";
        for (std::size_t i = 0; i < found.size(); ++i)
            entry += (i ? "," : "") + urlHost(found[i].text);
        h.pinned = curl_slist_append(nullptr, entry.c_str());
        curl_easy_setopt(h.curl, CURLOPT_RESOLVE, h.pinned);
    }
    if (msSince(start) >= totalMs) {
        result.outcome = FetchOutcome::timedOut;
        result.text = "the host name took the whole deadline";
        return false;
    }
    const std::string url = "http://" + urlHost(host) + ":" + std::to_string(port) + target;
    CURL* c = h.curl;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, h.error);
    return true;
}

// The outcome of a finished transfer.
void classify(Handle& h, CURLcode rc, const Transfer* t, const HttpReply* reply, const FetchBounds& b,
              Clock::time_point start, FetchResult& result)
{
    result.elapsedMs = msSince(start);
    long osError = 0;
    curl_easy_getinfo(h.curl, CURLINFO_OS_ERRNO, &osError);
    result.osError = static_cast<int>(osError);
    result.text = h.error[0] ? h.error : curl_easy_strerror(rc);
    switch (rc) {
    case CURLE_OK:
        result.outcome = FetchOutcome::done;
        result.text.clear();
        return;
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        if ((t && t->tooLarge) || (reply && reply->TooLarge()) || rc == CURLE_FILESIZE_EXCEEDED) {
            result.outcome = FetchOutcome::tooLarge;
            result.text = "the body passes " + std::to_string(b.maxBody) + " bytes";
        } else if (t && t->sinkFailed) {
            result.outcome = FetchOutcome::sinkFailed;
            result.text = "the body could not be stored";
        } else {
            result.outcome = FetchOutcome::failed;
        }
        return;
    case CURLE_OPERATION_TIMEDOUT: {
        result.outcome = FetchOutcome::timedOut;
        curl_off_t connected = 0;
        curl_easy_getinfo(h.curl, CURLINFO_CONNECT_TIME_T, &connected);
        if (result.elapsedMs + 50 >= b.totalMs)
            result.text = "not done within " + std::to_string(b.totalMs) + " ms";
        else if (connected == 0)
            result.text = "no connection within " + std::to_string(b.connectMs) + " ms";
        else
            result.text = "no data for " + std::to_string(b.idleMs) + " ms";
        return;
    }
    case CURLE_COULDNT_CONNECT:
        result.outcome = FetchOutcome::connectFailed;
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
        result.outcome = FetchOutcome::noAddress;
        return;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
        result.outcome = FetchOutcome::notHttp;
        return;
    case CURLE_URL_MALFORMAT:
        result.outcome = FetchOutcome::badRequest;
        return;
    default:
        result.outcome = FetchOutcome::failed;
        return;
    }
}

// Sets the time bounds, what is left of the deadline after the look-up.
void bound(CURL* c, const FetchBounds& b, Clock::time_point start)
{
    const long left = b.totalMs - msSince(start);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, left < 1 ? 1L : left);
    if (b.connectMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, b.connectMs);
    if (b.idleMs > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, (b.idleMs + 999) / 1000);
    }
}

// Sets the log-in: Basic goes with the request itself, Digest once the device has answered with a
// fresh nonce; without a known challenge libcurl waits for one.
void logIn(CURL* c, const FetchLogin& login)
{
    long scheme = CURLAUTH_BASIC | CURLAUTH_DIGEST;
    if (login.schemes & HttpReply::kSchemeDigest)
        scheme = CURLAUTH_DIGEST;
    else if (login.schemes & HttpReply::kSchemeBasic)
        scheme = CURLAUTH_BASIC;
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, scheme);
    curl_easy_setopt(c, CURLOPT_USERNAME, login.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, login.password.c_str());
}

} // namespace

// A host name (letters, digits, ".", "-", "_") or a numeric address (":" and a "%" zone for IPv6).
bool IsFetchHost(std::string_view host)
{
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.')
        return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_' || c == ':' || c == '%';
        if (!ok)
            return false;
    }
    return host.find('%') == std::string_view::npos || host.find(':') != std::string_view::npos;
}

// An absolute path (not "//", which names another host) without blanks, control bytes or "#".
bool IsFetchTarget(std::string_view target)
{
    if (target.empty() || target[0] != '/' || target.substr(0, 2) == "//")
        return false;
    for (unsigned char c : target)
        if (c <= 0x20 || c == 0x7F || c == '#')
            return false;
    return true;
}

// One bounded exchange.
FetchStop::FetchStop(const std::atomic<bool>& flag) : previous_(t_stop)
{
    t_stop = &flag;
}

FetchStop::~FetchStop()
{
    t_stop = previous_;
}

bool FetchStop::Requested()
{
    return t_stop != nullptr && t_stop->load();
}

FetchResult DeviceFetch(const FetchRequest& request, HttpReply& reply)
{
    const Clock::time_point start = Clock::now();
    FetchResult result;
    const bool post = request.method && std::strcmp(request.method, "POST") == 0;
    const bool get = request.method && std::strcmp(request.method, "GET") == 0;
    reply.Reset(request.bounds.maxBody, !request.sink);
    Handle h;
    if (!post && !get) {
        result.outcome = FetchOutcome::badRequest;
        result.text = "not a GET or POST";
        return result;
    }
    if (FetchStop::Requested()) {
        result.text = "stopped";
        return result;
    }
    const FetchBounds& b = request.bounds;
    if (!aim(h, request.host, request.port, request.target, b.totalMs, start, result)) {
        result.elapsedMs = msSince(start);
        return result;
    }
    CURL* c = h.curl;
    Transfer t;
    t.reply = &reply;
    t.sink = request.sink ? &request.sink : nullptr;
    t.maxBody = b.maxBody;
    if (post) {
        static const char kEmpty[] = "";
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.empty() ? kEmpty : request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    if (!request.agent.empty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, request.agent.c_str());
    for (const std::string& line : request.headers) {
        curl_slist* grown = curl_slist_append(h.headers, line.c_str());
        if (!grown) {
            result.outcome = FetchOutcome::failed;
            result.text = "no memory for the request";
            return result;
        }
        h.headers = grown;
    }
    if (h.headers)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.headers);
    if (request.login && !request.login->user.empty())
        logIn(c, *request.login);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(b.maxBody));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    bound(c, b, start);
    if (t_stop != nullptr) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(t_stop));
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode rc = curl_easy_perform(c);
    classify(h, rc, &t, &reply, b, start, result);
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        result.text = "stopped";
    return result;
}

// A connection made and closed, within connectMs.
FetchResult ProbeConnect(const std::string& host, unsigned short port, long connectMs)
{
    const Clock::time_point start = Clock::now();
    FetchResult result;
    Handle h;
    FetchBounds b;
    b.connectMs = connectMs;
    b.idleMs = 0;
    b.totalMs = connectMs;
    if (!aim(h, host, port, "/", connectMs, start, result)) {
        result.elapsedMs = msSince(start);
        return result;
    }
    curl_easy_setopt(h.curl, CURLOPT_CONNECT_ONLY, 1L);
    bound(h.curl, b, start);
    const CURLcode rc = curl_easy_perform(h.curl);
    classify(h, rc, nullptr, nullptr, b, start, result);
    return result;
}

} // namespace QVR::DeviceIO
