#include "DeviceIO/HttpReply.h"

#include <algorithm>

#include "plat/text.h"

namespace QVR::DeviceIO {

namespace {

// At most this much is set aside up front on the device's word.
constexpr std::size_t kMaxReserve = 4u * 1024u * 1024u;

using plat::trim;

// A decimal length; -1 for anything else, including values past 2^53.
std::int64_t parseLength(std::string_view s)
{
    if (s.empty() || s.size() > 15)
        return -1;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The log-in schemes one "WWW-Authenticate" value names: each comma-separated item outside quotes
// that starts with a token followed by a blank (not by "=") opens a challenge of that scheme.
unsigned parseChallenges(std::string_view value)
{
    unsigned schemes = 0;
    bool quoted = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        char c = i < value.size() ? value[i] : ',';
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
            continue;
        }
        if (c != ',')
            continue;
        std::string_view item = trim(value.substr(from, i - from));
        from = i + 1;
        std::size_t end = item.find_first_of(" \t=");
        if (end == std::string_view::npos) {
            end = item.size();
        } else if (item[end] == '=') {
            continue; // an auth-param of the challenge before
        } else {
            std::size_t next = item.find_first_not_of(" \t", end);
            if (next != std::string_view::npos && item[next] == '=')
                continue; // "name = value"
        }
        std::string_view scheme = item.substr(0, end);
        if (plat::equalsNoCaseAscii(scheme, "Basic"))
            schemes |= HttpReply::kSchemeBasic;
        else if (plat::equalsNoCaseAscii(scheme, "Digest"))
            schemes |= HttpReply::kSchemeDigest;
    }
    return schemes;
}

} // namespace

// A reply that holds a body of at most maxBody bytes.
HttpReply::HttpReply(std::size_t maxBody) : maxBody_(maxBody) {}

// Forgets everything received.
void HttpReply::Reset()
{
    status_ = 0;
    location_.clear();
    challenges_ = 0;
    announced_ = -1;
    body_.clear();
    tooLarge_ = false;
}

// Forgets everything received and takes a new ceiling.
void HttpReply::Reset(std::size_t maxBody, bool holdBody)
{
    Reset();
    maxBody_ = maxBody;
    holdBody_ = holdBody;
}

// Takes one header line.
bool HttpReply::OnHeaderLine(std::string_view line)
{
    line = trim(line);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new status line (after an interim 100 answer) starts the headers afresh.
        status_ = 0;
        location_.clear();
        challenges_ = 0;
        announced_ = -1;
        std::size_t sp = line.find(' ');
        if (sp != std::string_view::npos && line.size() >= sp + 4) {
            std::string_view code = line.substr(sp + 1, 3);
            if (code.find_first_not_of("0123456789") == std::string_view::npos)
                status_ = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        }
        return true;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return true;
    std::string_view name = trim(line.substr(0, colon));
    std::string_view value = trim(line.substr(colon + 1));
    if (plat::equalsNoCaseAscii(name, "Location")) {
        location_.assign(value);
    } else if (plat::equalsNoCaseAscii(name, "WWW-Authenticate")) {
        challenges_ |= parseChallenges(value);
    } else if (plat::equalsNoCaseAscii(name, "Content-Length")) {
        announced_ = parseLength(value);
        if (announced_ > static_cast<std::int64_t>(maxBody_)) {
            tooLarge_ = true;
            return false;
        }
        if (announced_ > 0 && holdBody_)
            body_.reserve(std::min<std::size_t>(static_cast<std::size_t>(announced_), kMaxReserve));
    }
    return true;
}

// Takes a chunk of the body.
bool HttpReply::OnBody(const char* data, std::size_t size)
{
    if (size == 0)
        return true;
    if (data == nullptr || size > maxBody_ - body_.size()) {
        tooLarge_ = true;
        return false;
    }
    body_.append(data, size);
    return true;
}

// The path to fetch for a Location on the host `own`.
bool HttpReply::RedirectPath(const std::string& location, const std::string& own, std::string& path)
{
    if (!location.empty() && location[0] == '/') {
        if (location.compare(0, 2, "//") == 0)
            return false; // a network path names another authority
        path = location;
        return true;
    }
    const std::string_view scheme = "http://";
    if (location.size() < scheme.size() ||
        !plat::equalsNoCaseAscii(std::string_view(location).substr(0, scheme.size()), scheme))
        return false;
    std::size_t end = location.find_first_of("/?#", scheme.size());
    std::string_view authority = std::string_view(location).substr(
        scheme.size(), end == std::string::npos ? std::string::npos : end - scheme.size());
    if (authority.find_first_of("@\\") != std::string_view::npos)
        return false;
    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host[0] == '[') {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
    } else if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if ((!port.empty() && port != ":80") || host.empty() || !plat::equalsNoCaseAscii(host, own))
        return false;
    if (end == std::string::npos)
        path = "/";
    else if (location[end] == '/')
        path = location.substr(end);
    else
        path = "/" + location.substr(end);
    return true;
}

} // namespace QVR::DeviceIO
