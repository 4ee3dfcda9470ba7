// The scan-to-PC program's multipart HTTP client.
#include "S2PCHttpClient.h"

#include "DeviceIO/DeviceFetch.h"
#include "TavS2PCLog.h"

#include <charconv>
#include <cstring>
#include <mutex>

namespace {

const char kPartStart[] = "--scan-to-pc\r\n";
const char kPartHeader[] = "Content-Disposition: form-data; name=\"scantopc\";filename=\"scantopc\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n";
const char kPartEnd[] = "\r\n--scan-to-pc--\r\n";
const char kContentType[] = "multipart/form-data;boundary=scan-to-pc";

// Whether a text may stand in the request line or the Host header: printable ASCII without blanks.
bool FitsRequestLine(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

std::mutex g_serviceLock;
std::string g_service = "http";

// The port requests go to; 0 for a service that names none.
unsigned short Port()
{
    std::lock_guard<std::mutex> lock(g_serviceLock);
    if (g_service == "http")
        return 80;
    unsigned short port = 0;
    const char* end = g_service.data() + g_service.size();
    if (std::from_chars(g_service.data(), end, port).ptr != end)
        return 0;
    return port;
}

} // namespace

// The service (port) requests go to: "http" unless set; an empty text restores it.
void CS2PCHttpClient::SetService(const std::string& service)
{
    std::lock_guard<std::mutex> lock(g_serviceLock);
    g_service = service.empty() ? std::string("http") : service;
}

// The multipart document that carries `body` as its one part.
std::string CS2PCHttpClient::BuildBody(const std::string& body)
{
    std::string r;
    r.reserve(body.size() + sizeof kPartStart + sizeof kPartHeader + sizeof kPartEnd);
    r += kPartStart;
    r += kPartHeader;
    r += body;
    r += kPartEnd;
    return r;
}

// The request bytes for a host, path and body.
std::string CS2PCHttpClient::BuildRequest(const std::string& host, const std::string& path,
                                          const std::string& body)
{
    const std::string document = BuildBody(body);
    std::string r;
    r.reserve(document.size() + 256);
    r += "POST " + path + " HTTP/1.1\r\n";
    r += "Host: " + host + "\r\n";
    r += "Accept: */*\r\n";
    r += "Connection: close\r\n";
    r += "Content-Length: " + std::to_string(document.size()) + "\r\n";
    r += std::string("Content-Type: ") + kContentType + "\r\n\r\n";
    r += document;
    return r;
}

// Builds the request.
CS2PCHttpClient::CS2PCHttpClient(const std::string& host, const std::string& path, const std::string& body,
                                 int timeout)
    : host_(host), path_(path), timeout_(timeout)
{
    // A host or path that could rewrite the request is never sent.
    if (!FitsRequestLine(host) || !FitsRequestLine(path)) {
        Fail("Invalid request");
        return;
    }
    document_ = BuildBody(body);
}

// Assigns the body read to `out` and returns its length.
std::size_t CS2PCHttpClient::CopyBody(std::string& out) const
{
    out = body_;
    return out.size();
}

// Ends the exchange with a failure text.
void CS2PCHttpClient::Fail(const std::string& text)
{
    failed_ = true;
    error_ = text;
}

// One bounded exchange: only a 200 answer read whole is done.
void CS2PCHttpClient::Run()
{
    if (failed_ || done_ || timedOut_)
        return;
    if (timeout_ <= 0) {
        timedOut_ = true;
        return;
    }
    QVR::DeviceIO::FetchRequest request;
    request.host = host_;
    request.port = Port();
    request.method = "POST";
    request.target = path_;
    request.headers = {"Connection: close", "Content-Length: " + std::to_string(document_.size()),
                       std::string("Content-Type: ") + kContentType, "Expect:"};
    request.body = document_;
    request.bounds.connectMs = 0;
    request.bounds.idleMs = 0;
    request.bounds.totalMs = 1000L * timeout_;
    request.bounds.maxBody = kMaxBody;
    QVR::DeviceIO::HttpReply reply;
    const QVR::DeviceIO::FetchResult r = QVR::DeviceIO::DeviceFetch(request, reply);
    using QVR::DeviceIO::FetchOutcome;
    switch (r.outcome) {
    case FetchOutcome::done:
        break;
    case FetchOutcome::timedOut:
        timedOut_ = true;
        return;
    case FetchOutcome::badRequest:
        return Fail("Invalid request");
    case FetchOutcome::notHttp:
        S2PC_TRACE("Invalid response\n");
        return Fail("Invalid response\n");
    case FetchOutcome::tooLarge:
        return Fail("Reply too large");
    default:
        return Fail(r.osError ? std::strerror(r.osError) : r.text);
    }
    if (reply.Status() != 200) {
        S2PC_TRACE("Response returned with status code %d\n", reply.Status());
        return Fail(std::to_string(reply.Status()));
    }
    body_ = std::move(reply.Body());
    done_ = true;
}

// Posts `body` as one multipart part and waits for the reply's body.
std::string SendMultipartRequest(std::string host, std::string path, std::string body, std::string& content,
                                 int timeout)
{
    CS2PCHttpClient client(host, path, body, timeout);
    client.Run();
    if (client.TimedOut()) {
        S2PC_TRACE("Time out");
        return "TIMEOUT";
    }
    if (client.Done()) {
        client.CopyBody(content);
        return "SUCCESS";
    }
    return client.Failed() ? client.ErrorText() : std::string();
}
