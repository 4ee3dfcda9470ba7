// The scan-to-PC program's multipart HTTP client over Boost.Asio.
#include "S2PCHttpClient.h"

#include "TavS2PCLog.h"

#include <charconv>
#include <istream>
#include <memory>
#include <mutex>

namespace {

const char kPartStart[] = "--scan-to-pc\r\n";
const char kPartHeader[] = "Content-Disposition: form-data; name=\"scantopc\";filename=\"scantopc\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n";
const char kPartEnd[] = "\r\n--scan-to-pc--\r\n";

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

// The value of a "Content-Length:" header line (any case), or -1.
long long ContentLengthOf(const std::string& line)
{
    static const char name[] = "content-length:";
    if (line.size() < sizeof name - 1)
        return -1;
    for (size_t i = 0; i < sizeof name - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return -1;
    size_t at = sizeof name - 1;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    long long v = -1;
    auto [end, ec] = std::from_chars(line.data() + at, line.data() + line.size(), v);
    if (ec != std::errc() || end == line.data() + at || v < 0)
        return -1;
    return v;
}

std::mutex g_serviceLock;
std::string g_service = "http";

// The service requests go to.
std::string Service()
{
    std::lock_guard<std::mutex> lock(g_serviceLock);
    return g_service;
}

} // namespace

// The service (port) requests go to: "http" unless set; an empty text restores it.
void CS2PCHttpClient::SetService(const std::string& service)
{
    std::lock_guard<std::mutex> lock(g_serviceLock);
    g_service = service.empty() ? std::string("http") : service;
}

// The request bytes for a host, path and body.
std::string CS2PCHttpClient::BuildRequest(const std::string& host, const std::string& path,
                                          const std::string& body)
{
    const std::size_t length =
        body.size() + sizeof kPartStart - 1 + sizeof kPartHeader - 1 + sizeof kPartEnd - 1;
    std::string r;
    r.reserve(body.size() + 512);
    r += "POST " + path + " HTTP/1.1\r\n";
    r += "Host: " + host + "\r\n";
    r += "Accept: */*\r\n";
    r += "Connection: close\r\n";
    r += "Content-Length: " + std::to_string(length) + "\r\n";
    r += "Content-Type: multipart/form-data;boundary=scan-to-pc\r\n\r\n";
    r += kPartStart;
    r += kPartHeader;
    r += body;
    r += kPartEnd;
    return r;
}

// Makes the object.
CS2PCHttpClient::CS2PCHttpClient(boost::asio::io_context& io, boost::asio::ip::tcp::socket& socket,
                                 const std::string& host, const std::string& path, const std::string& body,
                                 std::string* /*content*/, int timeout)
    : resolver_(io), socket_(socket), deadline_(io)
{
    // A host or path that could rewrite the request is never sent.
    if (!FitsRequestLine(host) || !FitsRequestLine(path)) {
        Fail("Invalid request");
        return;
    }
    std::ostream out(&request_);
    out << BuildRequest(host, path, body);
    deadline_.expires_after(std::chrono::seconds(timeout < 0 ? 0 : timeout));
    deadline_.async_wait([this](const error_code& ec) { OnDeadline(ec); });
    // An address needs no name lookup (and no lookup thread): it is its own one endpoint.
    const std::string service = Service();
    error_code bad;
    const auto address = boost::asio::ip::make_address(host, bad);
    unsigned short port = 0;
    const bool numericPort =
        service == "http" ||
        std::from_chars(service.data(), service.data() + service.size(), port).ec == std::errc();
    if (!bad && numericPort) {
        const boost::asio::ip::tcp::endpoint at(address, service == "http" ? 80 : port);
        boost::asio::post(io, [this, r = results::create(at, host, service)] { OnResolve({}, r); });
        return;
    }
    resolver_.async_resolve(host, service,
                            [this](const error_code& ec, const results& r) { OnResolve(ec, r); });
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

// The deadline passed: the exchange times out.
void CS2PCHttpClient::OnDeadline(const error_code&)
{
    timedOut_ = true;
    error_code ignored;
    socket_.close(ignored);
}

// Connects to the first endpoint of the name.
void CS2PCHttpClient::OnResolve(const error_code& ec, const results& endpoints)
{
    if (failed_ || timedOut_)
        return;
    if (ec)
        return Fail(ec.message());
    endpoints_ = endpoints;
    Connect(endpoints_.begin());
}

// Connects to one endpoint.
void CS2PCHttpClient::Connect(results::const_iterator at)
{
    socket_.async_connect(at->endpoint(), [this, at](const error_code& ec) { OnConnect(ec, at); });
}

// Sends the request, or tries the next endpoint.
void CS2PCHttpClient::OnConnect(const error_code& ec, results::const_iterator at)
{
    if (failed_ || timedOut_)
        return;
    if (ec) {
        error_code ignored;
        socket_.close(ignored);
        if (++at != endpoints_.end())
            return Connect(at);
        return Fail(ec.message());
    }
    if (connected_)
        return;
    connected_ = true;
    boost::asio::async_write(socket_, request_, [this](const error_code& e, std::size_t) { OnWrite(e); });
}

// Reads the status line.
void CS2PCHttpClient::OnWrite(const error_code& ec)
{
    if (failed_ || timedOut_)
        return;
    if (ec)
        return Fail(ec.message());
    boost::asio::async_read_until(socket_, response_, "\r\n",
                                  [this](const error_code& e, std::size_t) { OnStatusLine(e); });
}

// Checks the status line; only 200 goes on to the headers.
void CS2PCHttpClient::OnStatusLine(const error_code& ec)
{
    if (failed_ || timedOut_)
        return;
    if (ec)
        return Fail(ec.message());
    std::istream in(&response_);
    std::string version;
    unsigned int status = 0;
    in >> version >> status;
    std::string rest;
    std::getline(in, rest);
    if (!in || version.substr(0, 5) != "HTTP/") {
        S2PC_TRACE("Invalid response\n");
        return Fail("Invalid response\n");
    }
    if (status != 200) {
        S2PC_TRACE("Response returned with status code %u\n", status);
        return Fail(std::to_string(status));
    }
    boost::asio::async_read_until(socket_, response_, "\r\n\r\n",
                                  [this](const error_code& e, std::size_t) { OnHeaders(e); });
}

// Reads the headers and what follows them.
void CS2PCHttpClient::OnHeaders(const error_code& ec)
{
    if (failed_ || timedOut_)
        return;
    if (ec)
        return Fail(ec.message());
    std::istream in(&response_);
    std::string line;
    while (std::getline(in, line) && line != "\r") {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (long long n = ContentLengthOf(line); n >= 0)
            contentLength_ = n;
    }
    if (contentLength_ > static_cast<long long>(kMaxBody))
        return Fail("Reply too large");
    if (contentLength_ > 0)
        body_.reserve(static_cast<std::size_t>(contentLength_));
    if (!TakeBuffered())
        return;
    ReadContent();
}

// Takes what the response buffer holds into the body; false when that passes the limit.
bool CS2PCHttpClient::TakeBuffered()
{
    if (response_.size() > 0) {
        if (body_.size() + response_.size() > kMaxBody) {
            Fail("Reply too large");
            return false;
        }
        const auto data = response_.data();
        body_.append(static_cast<const char*>(data.data()), data.size());
        response_.consume(data.size());
    }
    return true;
}

// Whether the body announced by Content-Length is complete.
bool CS2PCHttpClient::BodyComplete() const
{
    return contentLength_ >= 0 && body_.size() >= static_cast<std::size_t>(contentLength_);
}

// Reads more of the body, or ends when the announced length is there.
void CS2PCHttpClient::ReadContent()
{
    // A reply that announced its length is complete with that many bytes, whether or not the
    // device closes the connection.
    if (BodyComplete()) {
        body_.resize(static_cast<std::size_t>(contentLength_));
        done_ = true;
        return;
    }
    // Body bytes go straight into the body, a large piece at a time.
    boost::asio::async_read(socket_, boost::asio::buffer(chunk_), boost::asio::transfer_at_least(1),
                            [this](const error_code& e, std::size_t n) { OnContent(e, n); });
}

// Takes a piece of the body.
void CS2PCHttpClient::OnContent(const error_code& ec, std::size_t n)
{
    if (failed_ || timedOut_)
        return;
    if (body_.size() + n > kMaxBody)
        return Fail("Reply too large");
    body_.append(chunk_.data(), n);
    if (ec == boost::asio::error::eof) {
        done_ = true;
        return;
    }
    if (ec)
        return Fail(ec.message());
    ReadContent();
}

// Posts `body` as one multipart part and waits for the reply's body.
std::string SendMultipartRequest(std::string host, std::string path, std::string body, std::string& content,
                                 int timeout)
{
    std::string result;
    boost::asio::io_context io;
    {
        boost::asio::ip::tcp::socket socket(io);
        CS2PCHttpClient client(io, socket, host, path, body, &content, timeout);
        io.restart();
        while (true) {
            if (client.Failed()) {
                result = client.ErrorText();
                break;
            }
            if (io.run_one() == 0)
                break;
            if (client.TimedOut()) {
                S2PC_TRACE("Time out");
                result = "TIMEOUT";
                break;
            }
            if (client.Done()) {
                client.CopyBody(content);
                result = "SUCCESS";
                break;
            }
        }
        // The client and its socket go before the handlers still queued are dropped with the I/O
        // context; none of them runs again.
        io.stop();
    }
    return result;
}
