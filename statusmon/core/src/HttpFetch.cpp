#include "statusmon/HttpFetch.h"

#include <cstdio>

#include "DeviceIO/DeviceFetch.h"
#include "plat/text.h"

namespace {

// The bounds of one fetch.
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTotalTimeoutMs = 60000;
constexpr std::uint64_t kMaxBytes = 32ull * 1024 * 1024;

} // namespace

// One bounded device exchange into a private file beside the target, renamed over it when whole.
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
    QVR::DeviceIO::FetchRequest request;
    request.host = plat::toUtf8(host);
    if (request.host.size() > 2 && request.host.front() == '[' && request.host.back() == ']')
        request.host = request.host.substr(1, request.host.size() - 2);
    request.target = path;
    request.agent = agent;
    request.headers = {"Accept: " + accept, "Pragma: no-cache", "Cache-Control: no-cache"};
    request.bounds.connectMs = kConnectTimeoutMs;
    request.bounds.idleMs = 0;
    request.bounds.totalMs = kTotalTimeoutMs;
    request.bounds.maxBody = kMaxBytes;
    request.sink = [&](const char* data, std::size_t n) {
        if (std::fwrite(data, 1, n, out) != n)
            return false;
        result.bytes += n;
        result.blocks += (n + 4095) / 4096;
        return true;
    };
    QVR::DeviceIO::HttpReply reply;
    const QVR::DeviceIO::FetchResult fetched = QVR::DeviceIO::DeviceFetch(request, reply);
    result.status = reply.Status();
    result.requested = result.status != 0;
    result.complete = fetched.ok();
    if (!fetched.ok())
        result.error = fetched.text;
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
