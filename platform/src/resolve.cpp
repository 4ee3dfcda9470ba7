// Host-name resolution through getaddrinfo, or a test's hook in its place.
#include "plat/resolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>

namespace plat {
namespace {

// Longest name handed to the resolver (a DNS name is at most 253 characters).
constexpr std::size_t kMaxName = 1024;

std::mutex g_hookLock;
ResolveHook g_hook;

// The hook in force, copied out under its lock.
ResolveHook currentHook()
{
    std::lock_guard<std::mutex> l(g_hookLock);
    return g_hook;
}

// Numeric host text of a socket address; empty when it has none.
std::string numericText(const sockaddr* address, socklen_t length)
{
    char text[NI_MAXHOST] = {};
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

// Sets the port of an IPv4 or IPv6 socket address.
void setPort(ResolvedAddress& r, std::uint16_t port)
{
    if (r.family == AF_INET)
        reinterpret_cast<sockaddr_in&>(r.address).sin_port = htons(port);
    else if (r.family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(r.address).sin6_port = htons(port);
}

// The numeric port of a service text; -1 when it is not a number in range.
int numericPort(const std::string& service)
{
    if (service.empty() || service.size() > 5 || service.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int port = std::stoi(service);
    return port <= 65535 ? port : -1;
}

} // namespace

// Reads the text as an IPv4 or IPv6 address (with a zone), without any look-up.
ResolvedAddress ResolvedAddress::fromNumeric(const std::string& text)
{
    ResolvedAddress r;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (text.find('\0') != std::string::npos || getaddrinfo(text.c_str(), nullptr, &hints, &list) != 0 ||
        !list)
        return r;
    r.family = list->ai_family;
    r.length = list->ai_addrlen;
    std::memcpy(&r.address, list->ai_addr, list->ai_addrlen);
    freeaddrinfo(list);
    r.text = numericText(reinterpret_cast<const sockaddr*>(&r.address), r.length);
    return r;
}

// The look-up, through the hook when one is set.
int resolveHost(const std::string& name, const ResolveQuery& query, std::vector<ResolvedAddress>& out)
{
    out.clear();
    if (name.empty() || name.size() > kMaxName || name.find('\0') != std::string::npos)
        return EAI_NONAME;
    if (ResolveHook hook = currentHook()) {
        // A numeric text names itself; the hook answers for names.
        std::vector<ResolvedAddress> all;
        if (ResolvedAddress numeric = ResolvedAddress::fromNumeric(name); numeric.family != AF_UNSPEC)
            all.push_back(numeric);
        else if (const int rc = hook(name, all); rc != 0)
            return rc;
        const int port = numericPort(query.service);
        for (ResolvedAddress& r : all) {
            if (query.family != AF_UNSPEC && r.family != query.family)
                continue;
            if (port >= 0)
                setPort(r, static_cast<std::uint16_t>(port));
            out.push_back(r);
        }
        return out.empty() ? EAI_NONAME : 0;
    }
    addrinfo hints{};
    hints.ai_family = query.family;
    hints.ai_socktype = query.socketType;
    addrinfo* list = nullptr;
    const int rc =
        getaddrinfo(name.c_str(), query.service.empty() ? nullptr : query.service.c_str(), &hints, &list);
    if (rc != 0)
        return rc;
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6)
            continue;
        ResolvedAddress r;
        r.family = ai->ai_family;
        r.length = ai->ai_addrlen;
        std::memcpy(&r.address, ai->ai_addr, ai->ai_addrlen);
        // Without a socket type the C library gives each address once per type: keep it once.
        bool seen = false;
        for (const ResolvedAddress& k : out)
            seen = seen || (k.length == r.length && std::memcmp(&k.address, &r.address, r.length) == 0);
        if (seen)
            continue;
        r.text = numericText(ai->ai_addr, ai->ai_addrlen);
        out.push_back(r);
    }
    freeaddrinfo(list);
    return out.empty() ? EAI_NONAME : 0;
}

// A look-up of one family (or any), no service.
int resolveHost(const std::string& name, int family, std::vector<ResolvedAddress>& out)
{
    ResolveQuery q;
    q.family = family;
    return resolveHost(name, q, out);
}

// One look-up's state, shared by its thread and its waiter.
struct BoundedLookup::Pending {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool abandoned = false;
    int code = EAI_AGAIN;
    std::vector<ResolvedAddress> found;
};

int BoundedLookup::resolve(const std::string& name, const ResolveQuery& query, std::vector<ResolvedAddress>& out,
                           std::uint32_t timeoutMs)
{
    out.clear();
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard<std::mutex> l(lock_);
        if (abandoned_)
            return EAI_AGAIN;
        current_ = pending;
    }
    std::thread([pending, name, query] {
        std::vector<ResolvedAddress> found;
        const int code = resolveHost(name, query, found);
        {
            std::lock_guard<std::mutex> l(pending->lock);
            pending->code = code;
            pending->found = std::move(found);
            pending->done = true;
        }
        pending->changed.notify_all();
    }).detach();
    int code = EAI_AGAIN;
    {
        std::unique_lock<std::mutex> l(pending->lock);
        if (pending->changed.wait_for(l, std::chrono::milliseconds(timeoutMs),
                                      [&] { return pending->done || pending->abandoned; }) &&
            pending->done && !pending->abandoned) {
            code = pending->code;
            out = std::move(pending->found);
        }
    }
    std::lock_guard<std::mutex> l(lock_);
    if (current_ == pending)
        current_.reset();
    return code;
}

void BoundedLookup::abandon()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        abandoned_ = true;
    }
    cancelCurrent();
}

void BoundedLookup::cancelCurrent()
{
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard<std::mutex> l(lock_);
        pending = current_;
    }
    if (!pending)
        return;
    {
        std::lock_guard<std::mutex> l(pending->lock);
        pending->abandoned = true;
    }
    pending->changed.notify_all();
}

LatestLookup::LatestLookup(ResolveQuery query, std::uint32_t boundMs, Answer answer)
    : query_(std::move(query)), boundMs_(boundMs), answer_(std::move(answer))
{
}

LatestLookup::~LatestLookup()
{
    stop();
}

void LatestLookup::lookUp(const std::string& name)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (stop_)
            return;
        name_ = name;
        waiting_ = true;
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        // A slow look-up of an older name holds up no newer one (the thread takes this one once the
        // lock is free).
        lookup_.cancelCurrent();
    }
    wake_.notify_all();
}

void LatestLookup::stop()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    lookup_.abandon();
    if (thread_.joinable())
        thread_.join();
}

// The latest name handed over, in turn, each within the bound.
void LatestLookup::run()
{
    std::unique_lock<std::mutex> l(lock_);
    for (;;) {
        wake_.wait(l, [this] { return stop_ || waiting_; });
        if (stop_)
            return;
        const std::string name = name_;
        waiting_ = false;
        l.unlock();
        std::vector<ResolvedAddress> found;
        const int code = lookup_.resolve(name, query_, found, boundMs_);
        l.lock();
        if (stop_)
            return;
        if (waiting_)
            continue; // a newer name came meanwhile
        if (answer_)
            answer_(name, code, std::move(found));
    }
}

// Installs or removes the hook.
void setResolveTestHook(ResolveHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}

// gai_strerror's text.
std::string resolveErrorText(int code)
{
    return gai_strerror(code);
}

} // namespace plat
