#include "alertcore/HTTPClient.h"

#include <fstream>

#include "DeviceIO/DeviceFetch.h"
#include "alertcore/FunctionTrace.h"
#include "alertcore/PowerSaveHelper.h"
#include "plat/text.h"

namespace Alert {

namespace {

constexpr const wchar_t* kGetTrace = L"HTTPClient::Get(CString path,LPTSTR& result,DWORD& dwReturned,BOOL "
                                     L"bFile,CString fileOutput, int count)";

using QVR::DeviceIO::FetchRequest;
using QVR::DeviceIO::HttpReply;
using QVR::DeviceIO::IsFetchHost;
using QVR::DeviceIO::IsFetchTarget;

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
    if (!IsFetchHost(plat::toUtf8(host_)) || !IsFetchTarget(p))
        return {};
    std::string host = plat::toUtf8(host_);
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return "http://" + host + ":80" + p;
}

// A connection test to port 80 within the time-out.
bool HTTPClient::Connect()
{
    FunctionTrace trace(L"HTTPClient::Connect");
    DisConnect();
    if (UrlOf(L"/").empty()) {
        trace.Log(L"HTTPClient::Connect Failed- Cause of InternetOpen fail");
        return false;
    }
    if (!QVR::DeviceIO::ProbeConnect(plat::toUtf8(host_), 80, kSleepingTimeoutMs).ok()) {
        trace.Log(L"HTTPClient::Connect Failed- Cause of InternetConnect fail");
        return false;
    }
    connected_ = true;
    return true;
}

// Nothing to do.
int HTTPClient::ConnectWithAuth()
{
    return 1;
}

// Closes the handle when one is open.
int HTTPClient::DisConnect()
{
    connected_ = false;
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
        return IsFetchTarget(location) ? plat::fromUtf8(location) : std::wstring();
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
    if (!connected_)
        return 1;
    std::string url = UrlOf(path);
    if (url.empty()) {
        trace.Log(L"HTTPClient::Get- HttpOpenRequest Failed");
        DisConnect();
        return 0;
    }
    const long timeout = SetHttpTimeOuts();
    FetchRequest request;
    request.host = plat::toUtf8(host_);
    request.target = plat::toUtf8(path);
    request.agent = "QVR";
    request.headers = {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"};
    // No byte for the time-out's length ends the request, as a receive time-out does; the whole
    // exchange ends within its deadline, and the body within its ceiling.
    request.bounds.connectMs = timeout;
    request.bounds.idleMs = timeout;
    request.bounds.totalMs = kDeadlineFactor * timeout;
    request.bounds.maxBody = kMaxBodyBytes;
    HttpReply reply;
    if (!QVR::DeviceIO::DeviceFetch(request, reply).ok()) {
        trace.Log(L"HTTPClient::Get- HttpSendRequest Failed");
        DisConnect();
        return 0;
    }
    const long status = reply.Status();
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
        std::wstring next = RedirectPath(reply.Location());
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
        const std::string& body = reply.Body();
        std::ofstream out(plat::toUtf8(outputFile), std::ios::binary | std::ios::trunc);
        if (!out || !out.write(body.data(), static_cast<std::streamsize>(body.size())) || !out.flush()) {
            trace.Log(L"HTTPClient::Get- File Open Failed");
            DisConnect();
            return 0;
        }
    }
    std::string& body = reply.Body();
    lastStatus_ = status;
    returned = static_cast<DWORD>(body.size());
    result = std::move(body);
    DisConnect();
    return 1;
}

} // namespace Alert
