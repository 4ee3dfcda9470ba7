// The HTTP client of the scan-to-PC program: one multipart/form-data POST to a device's port 80,
// one HTTP response of status 200, its body handed back. The exchange is one bounded device
// exchange (DeviceIO/DeviceFetch.h) whose deadline is the caller's time-out.
#pragma once

#include <cstddef>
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

    // Builds the request; a host or path that could rewrite it fails the client at once.
    CS2PCHttpClient(const std::string& host, const std::string& path, const std::string& body, int timeout);

    // Sends the request and reads the reply, within the deadline.
    void Run();

    bool TimedOut() const { return timedOut_; }
    bool Done() const { return done_; }
    bool Failed() const { return failed_; }
    const std::string& ErrorText() const { return error_; }
    // Assigns the body read to `out` and returns its length.
    std::size_t CopyBody(std::string& out) const;

    // The service (port) requests go to: "http" unless set; an empty text restores it.
    static void SetService(const std::string& service);

    // The multipart document that carries `body` as its one part.
    static std::string BuildBody(const std::string& body);
    // The request bytes for a host, path and body, as they go on the wire.
    static std::string BuildRequest(const std::string& host, const std::string& path,
                                    const std::string& body);

private:
    void Fail(const std::string& text);

    std::string host_;
    std::string path_;
    std::string document_;
    int timeout_ = 0;
    bool timedOut_ = false;
    bool done_ = false;
    bool failed_ = false;
    std::string error_;
    std::string body_;
};
