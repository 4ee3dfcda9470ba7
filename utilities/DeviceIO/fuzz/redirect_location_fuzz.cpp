// Fuzzes the Location handling of redirects: a reply's header lines (the first input byte chooses
// the device's own host), then the path a download would fetch next. An accepted Location must give
// a path of this host that no URL parser reads as another host or port.
#include "DeviceIO/HttpReply.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Whether two texts are equal without regard to ASCII case.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Aborts when libcurl reads an accepted absolute Location as naming another host or port.
void checkWithCurl(const std::string& location, const std::string& own)
{
    CURLU* u = curl_url();
    if (!u)
        return;
    if (curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string h = host;
            if (h.size() > 1 && h.front() == '[' && h.back() == ']')
                h = h.substr(1, h.size() - 2);
            if (!sameText(h, own))
                std::abort();
        }
        if (curl_url_get(u, CURLUPART_PORT, &port, 0) == CURLUE_OK && std::string(port) != "80")
            std::abort();
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const hosts[] = {"192.0.2.7", "printer.example", "fe80::1"};
    const std::string own = hosts[data[0] % 3];
    std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    QVR::DeviceIO::HttpReply reply(1024);
    while (!in.empty()) {
        std::size_t end = in.find('\n');
        std::string_view line = in.substr(0, end == std::string_view::npos ? in.size() : end + 1);
        in.remove_prefix(line.size());
        if (!reply.OnHeaderLine(line))
            break;
    }
    const std::string& location = reply.Location();
    std::string path = "unset";
    if (!QVR::DeviceIO::HttpReply::RedirectPath(location, own, path)) {
        if (path != "unset")
            std::abort(); // a refused Location leaves the path alone
        return 0;
    }
    // The path is one of this host: a path, and the Location's own tail; a network-path reference
    // ("//host/...") is never one.
    if (path.empty() || path[0] != '/' || location.compare(0, 2, "//") == 0)
        std::abort();
    if (location[0] == '/') {
        if (path != location)
            std::abort();
        return 0;
    }
    auto endsWith = [&](std::string_view tail) {
        return location.size() >= tail.size() &&
               location.compare(location.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (!endsWith(path) && !endsWith(std::string_view(path).substr(1)))
        std::abort();
    checkWithCurl(location, own);
    return 0;
}
