#include "alertcore/HTTPClient.h"

#include <curl/curl.h>

#include <fstream>

#include "alertcore/FunctionTrace.h"
#include "alertcore/PowerSaveHelper.h"
#include "plat/text.h"

namespace Alert {

namespace {

constexpr const wchar_t* kGetTrace = L"HTTPClient::Get(CString path,LPTSTR& result,DWORD& dwReturned,BOOL "
                                     L"bFile,CString fileOutput, int count)";

// Appends a received block to the body.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Whether a host text is a plain name or address (nothing that changes the URL).
bool plainHost(const std::wstring& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (wchar_t c : host)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
              c == L'-' || c == L':' || c == L'%' || c == L'_'))
            return false;
    return true;
}

// Whether a request path is an absolute path without blanks or control characters.
bool plainPath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.compare(0, 2, "//") == 0)
        return false;
    for (unsigned char c : path)
        if (c <= 0x20 || c == 0x7F || c == '#')
            return false;
    return true;
}

} // namespace

// The power-save helper decides the time-outs.
HTTPClient::HTTPClient()
    : sleeping_(
          [](const std::wstring& host) { return PowerSaveHelper::Instance()->IsNetworkDeviceSleeping(host); })
{
}

// The given power-save test decides the time-outs.
HTTPClient::HTTPClient(SleepTest sleeping) : sleeping_(std::move(sleeping)) {}

// Closes what is open.
HTTPClient::~HTTPClient()
{
    DisConnect();
}

// Keeps the host.
int HTTPClient::Initialize(const std::wstring& host)
{
    host_ = host;
    return 1;
}

// "http://host:80" and the path; an IPv6 address in brackets.
std::string HTTPClient::UrlOf(const std::wstring& path) const
{
    std::string p = plat::toUtf8(path);
    if (!plainHost(host_) || !plainPath(p))
        return {};
    std::string host = plat::toUtf8(host_);
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return "http://" + host + ":80" + p;
}

// A session handle and a connection test to port 80 within the time-out.
bool HTTPClient::Connect()
{
    FunctionTrace trace(L"HTTPClient::Connect");
    DisConnect();
    std::string url = UrlOf(L"/");
    CURL* c = url.empty() ? nullptr : curl_easy_init();
    if (c == nullptr) {
        trace.Log(L"HTTPClient::Connect Failed- Cause of InternetOpen fail");
        return false;
    }
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kSleepingTimeoutMs);
    if (curl_easy_perform(c) != CURLE_OK) {
        trace.Log(L"HTTPClient::Connect Failed- Cause of InternetConnect fail");
        curl_easy_cleanup(c);
        return false;
    }
    curl_easy_cleanup(c);
    curl_ = curl_easy_init();
    return curl_ != nullptr;
}

// Nothing to do.
int HTTPClient::ConnectWithAuth()
{
    return 1;
}

// Closes the handle when one is open.
int HTTPClient::DisConnect()
{
    if (curl_ != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = nullptr;
    return 1;
}

// The time-out the power-save test chooses.
long HTTPClient::SetHttpTimeOuts()
{
    return sleeping_ && sleeping_(host_) ? kSleepingTimeoutMs : kTimeoutMs;
}

// A path on this device: an absolute path, or an http URL of the same host on port 80.
std::wstring HTTPClient::RedirectPath(const std::string& location) const
{
    if (location.empty() || location.size() > kMaxLocation)
        return {};
    if (location[0] == '/')
        return plainPath(location) ? plat::fromUtf8(location) : std::wstring();
    std::string self = UrlOf(L"/");
    self.pop_back();
    std::string noPort = self.substr(0, self.size() - 3);
    for (const std::string& prefix : {self, noPort})
        if (location.size() > prefix.size() && location.compare(0, prefix.size(), prefix) == 0 &&
            location[prefix.size()] == '/')
            return plat::fromUtf8(location.substr(prefix.size()));
    return {};
}

// One GET; a 302 with a Location on this device is followed up to the bound, a 401 ends in failure.
int HTTPClient::Get(const std::wstring& path, std::string& result, DWORD& returned, bool toFile,
                    const std::wstring& outputFile, int count)
{
    FunctionTrace trace(kGetTrace);
    CURL* c = static_cast<CURL*>(curl_);
    if (c == nullptr)
        return 1;
    std::string url = UrlOf(path);
    if (url.empty()) {
        trace.Log(L"HTTPClient::Get- HttpOpenRequest Failed");
        DisConnect();
        return 0;
    }
    curl_easy_reset(c);
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    long timeout = SetHttpTimeOuts();
    std::string body;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "QVR");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    // No byte for the time-out's length ends the request, as a receive time-out does.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, (timeout + 999) / 1000);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
        trace.Log(L"HTTPClient::Get- HttpSendRequest Failed");
        DisConnect();
        return 0;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    int attempt = count + 1;
    if (status == 401) {
        // No credentials are kept for these devices: asking again cannot succeed.
        trace.Log(L"HTTPClient::Get- Server Authentication Required");
        DisConnect();
        ConnectWithAuth();
        trace.Log(L"HTTPClient::Get- Authentication Fails");
        return 0;
    }
    if (status == 302) {
        curl_header* h = nullptr;
        std::string location;
        if (curl_easy_header(c, "Location", 0, CURLH_HEADER, -1, &h) == CURLHE_OK && h != nullptr)
            location = h->value;
        std::wstring next = RedirectPath(location);
        if (!next.empty()) {
            if (attempt > kMaxRedirects) {
                trace.Log(L"HTTPClient::Get- Too many redirects");
                DisConnect();
                return 0;
            }
            return Get(next, result, returned, toFile, outputFile, attempt);
        }
    }
    if (toFile) {
        std::ofstream out(plat::toUtf8(outputFile), std::ios::binary | std::ios::trunc);
        if (!out || !out.write(body.data(), static_cast<std::streamsize>(body.size())) || !out.flush()) {
            trace.Log(L"HTTPClient::Get- File Open Failed");
            DisConnect();
            return 0;
        }
    }
    lastStatus_ = status;
    returned = static_cast<DWORD>(body.size());
    result = std::move(body);
    DisConnect();
    return 1;
}

} // namespace Alert
