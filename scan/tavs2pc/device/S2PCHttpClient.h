// The HTTP client of the scan-to-PC program: one multipart/form-data POST to a device's port 80,
// one HTTP response of status 200, its body handed back.
#pragma once

#include <utility> // before Asio, which uses std::exchange without it

#include <boost/asio.hpp>

#include <array>
#include <string>

// Sends `body` as the one part of a multipart POST to http://host/path and waits at most `timeout`
// seconds: "SUCCESS" with the reply's body in `content`, "TIMEOUT", or the failure's text (the
// status code for a status other than 200); `content` keeps its value on every failure.
std::string SendMultipartRequest(std::string host, std::string path, std::string body, std::string& content,
                                 int timeout);

class CS2PCHttpClient {
public:
    // The largest reply body taken; a longer one fails the exchange.
    static constexpr std::size_t kMaxBody = 64u << 20;

    // Builds the request, arms the deadline and starts resolving the host; returns at once.
    CS2PCHttpClient(boost::asio::io_context& io, boost::asio::ip::tcp::socket& socket,
                    const std::string& host, const std::string& path, const std::string& body,
                    std::string* content, int timeout);

    bool TimedOut() const { return timedOut_; }
    bool Done() const { return done_; }
    bool Failed() const { return failed_; }
    const std::string& ErrorText() const { return error_; }
    // Assigns the body read to `out` and returns its length.
    std::size_t CopyBody(std::string& out) const;

    // The service (port) requests go to: "http" unless set; an empty text restores it.
    static void SetService(const std::string& service);

    // The request bytes for a host, path and body.
    static std::string BuildRequest(const std::string& host, const std::string& path,
                                    const std::string& body);

private:
    using error_code = boost::system::error_code;
    using results = boost::asio::ip::tcp::resolver::results_type;

    void OnDeadline(const error_code& ec);
    void OnResolve(const error_code& ec, const results& endpoints);
    void Connect(results::const_iterator at);
    void OnConnect(const error_code& ec, results::const_iterator at);
    void OnWrite(const error_code& ec);
    void OnStatusLine(const error_code& ec);
    void OnHeaders(const error_code& ec);
    void ReadContent();
    void OnContent(const error_code& ec, std::size_t n);
    // Takes what the response buffer holds into the body; false when that passes the limit.
    bool TakeBuffered();
    // Whether the body announced by Content-Length is complete.
    bool BodyComplete() const;
    void Fail(const std::string& text);

    boost::asio::ip::tcp::resolver resolver_;
    boost::asio::ip::tcp::socket& socket_;
    boost::asio::streambuf request_;
    boost::asio::streambuf response_;
    boost::asio::steady_timer deadline_;
    results endpoints_;
    bool timedOut_ = false;
    bool done_ = false;
    bool connected_ = false;
    bool failed_ = false;
    std::string error_;
    std::string body_;
    long long contentLength_ = -1;
    std::array<char, 64 * 1024> chunk_{};
};
