#include "statusmon/HttpFetch.h"

#include <curl/curl.h>

#include <cstdio>
#include <fstream>

#include "plat/resolve.h"
#include "plat/text.h"

namespace {

// The bounds of one fetch.
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTotalTimeoutMs = 60000;
constexpr std::uint64_t kMaxBytes = 32ull * 1024 * 1024;

struct Sink {
    std::FILE* file = nullptr;
    HttpFetchResult* result = nullptr;
};

// Writes one received block.
size_t writeBlock(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->result->bytes + n > kMaxBytes || std::fwrite(data, 1, n, sink->file) != n)
        return 0;
    sink->result->bytes += n;
    sink->result->blocks += (n + 4095) / 4096;
    return n;
}

// The URL's host part: an IPv6 address in brackets.
std::string urlHost(const std::wstring& host)
{
    const std::string h = plat::toUtf8(host);
    if (h.find(':') != std::string::npos && h.front() != '[')
        return "[" + h + "]";
    return h;
}

} // namespace

bool HttpFetch(const std::wstring& host, const std::string& path, const std::string& agent,
               const std::string& accept, const std::filesystem::path& file, HttpFetchResult& result)
{
    result = HttpFetchResult{};
    if (host.empty() || file.empty()) {
        result.error = "no host or file";
        return false;
    }
    std::filesystem::path part = file;
    part += ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) {
        result.error = "the file cannot be created";
        return false;
    }
    CURL* c = curl_easy_init();
    if (!c) {
        std::fclose(out);
        std::filesystem::remove(part);
        result.error = "no HTTP library";
        return false;
    }
    Sink sink{out, &result};
    const std::string url = "http://" + urlHost(host) + path;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Accept: " + accept).c_str());
    headers = curl_slist_append(headers, "Pragma: no-cache");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBytes));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBlock);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    result.requested = result.status != 0;
    result.complete = rc == CURLE_OK;
    if (rc != CURLE_OK)
        result.error = curl_easy_strerror(rc);
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    const bool closed = std::fclose(out) == 0;
    const bool ok = result.complete && closed && result.status >= 200 && result.status < 300;
    if (!ok && result.error.empty())
        result.error = "HTTP status " + std::to_string(result.status);
    std::error_code ec;
    if (ok)
        std::filesystem::rename(part, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}
