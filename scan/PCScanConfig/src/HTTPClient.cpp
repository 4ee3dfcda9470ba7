#include "HTTPClient.h"

#include "devicelist/NetworkAddress.h"

#include <plat/text.h>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace QVR::DeviceIO {
inline namespace ConfigServer {

namespace {

// libcurl's process-wide start, once.
void startCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The answer so far; false once it would grow past the bound.
struct Answer {
    std::string bytes;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<Answer*>(user);
    const size_t n = size * count;
    if (answer->bytes.size() + n > HTTPClient::kMaxReplyBytes) {
        answer->tooLarge = true;
        return 0;
    }
    answer->bytes.append(data, n);
    return n;
}

// A page path: "/" first, no blanks or control characters.
bool isPagePath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    for (unsigned char c : path)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

HTTPClient::~HTTPClient()
{
    Disconnect();
}

// The name's or address's dotted IPv4 address when it resolves.
int HTTPClient::Initialize(const std::wstring& host)
{
    std::wstring address;
    host_ = SUCCEEDED(ResolveHostAddress(host, address)) ? address : host;
    requestFlags_ = kRequestFlags;
    return 1;
}

// One transfer handle stands for the session and the connection.
bool HTTPClient::Connect()
{
    Disconnect();
    startCurl();
    session_ = curl_easy_init();
    connected_ = session_ != nullptr && !host_.empty();
    return connected_;
}

bool HTTPClient::PostConfigDocument(const std::wstring& path, const std::wstring& document,
                                    std::wstring& reply, int, bool readReply)
{
    const std::string target = plat::toCodePage(path);
    std::string body =
        std::string("--") + kBoundary +
        "\r\nContent-Disposition: form-data; name=\"qvr_download\";filename=\"c:\\QVR.XML\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n";
    body += plat::toUtf8(document);
    body += std::string("\r\n--") + kBoundary + "--\r\n";
    if (!connected_ || !isPagePath(target)) {
        Disconnect();
        return false;
    }
    CURL* c = static_cast<CURL*>(session_);
    std::string host = plat::toUtf8(host_);
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    const std::string url = "http://" + host + ":80" + target;
    const std::string contentType = std::string("Content-Type: multipart/form-data; boundary=") + kBoundary;
    curl_slist* headers = curl_slist_append(nullptr, contentType.c_str());
    headers = curl_slist_append(headers, "Accept: */*");
    if (requestFlags_ & 0x100)
        headers = curl_slist_append(headers, "Pragma: no-cache");
    headers = curl_slist_append(headers, "Expect:");
    Answer answer;
    bool ok = headers != nullptr && curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK;
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "QVR");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, (kTimeoutMs + 999) / 1000);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kDeadlineMs);
    long status = 0;
    if (ok)
        ok = curl_easy_perform(c) == CURLE_OK && !answer.tooLarge &&
             curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_slist_free_all(headers);
    // Another upload needs Connect again.
    Disconnect();
    if (!ok)
        return false;
    if (readReply) {
        const std::size_t end = answer.bytes.find('\0');
        reply = plat::fromUtf8(answer.bytes.substr(0, end));
    }
    return true;
}

int HTTPClient::Disconnect()
{
    if (session_)
        curl_easy_cleanup(static_cast<CURL*>(session_));
    session_ = nullptr;
    connected_ = false;
    return 1;
}

} // namespace ConfigServer
} // namespace QVR::DeviceIO
