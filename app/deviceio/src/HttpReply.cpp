#include "deviceio/HttpReply.h"

#include <algorithm>

namespace QVR::DeviceIO {

namespace {

// At most this much is set aside up front on the device's word.
constexpr std::size_t kMaxReserve = 4u * 1024u * 1024u;

// The text without blanks, tabs and line ends at either end.
std::string_view trim(std::string_view s)
{
    const char* blanks = " \t\r\n";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos)
        return std::string_view();
    std::size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Whether two header names are equal without regard to case.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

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

} // namespace

// A reply that holds a body of at most maxBody bytes.
HttpReply::HttpReply(std::size_t maxBody) : maxBody_(maxBody) {}

// Forgets everything received.
void HttpReply::Reset()
{
    status_ = 0;
    location_.clear();
    announced_ = -1;
    body_.clear();
    tooLarge_ = false;
}

// Takes one header line.
bool HttpReply::OnHeaderLine(std::string_view line)
{
    line = trim(line);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new status line (after an interim 100 answer) starts the headers afresh.
        status_ = 0;
        location_.clear();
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
    if (sameName(name, "Location")) {
        location_.assign(value);
    } else if (sameName(name, "Content-Length")) {
        announced_ = parseLength(value);
        if (announced_ > static_cast<std::int64_t>(maxBody_)) {
            tooLarge_ = true;
            return false;
        }
        if (announced_ > 0)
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

} // namespace QVR::DeviceIO
