// The alert program's HTTP client for one device on port 80: connect, get one path (following the
// device's redirects, a bounded number of them) into memory or a file, disconnect. Each request is
// one bounded device exchange (DeviceIO/DeviceFetch.h): a time-out per step, a deadline for the
// whole exchange and a ceiling on the body.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "plat/types.h"

namespace Alert {

class HTTPClient {
public:
    // Whether the device at the host sleeps in its micro power-save mode.
    using SleepTest = std::function<bool(const std::wstring& host)>;

    // The power-save test of the process-wide power-save helper.
    HTTPClient();
    // A client with its own power-save test.
    explicit HTTPClient(SleepTest sleeping);
    // Closes what is open.
    ~HTTPClient();
    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

    // Keeps the host (an address or host name); 1.
    int Initialize(const std::wstring& host);
    // Opens the session and the connection to port 80; false when the host does not answer.
    bool Connect();
    // Does nothing (no credentials are kept for these devices); 1.
    int ConnectWithAuth();
    // Closes the connection and the session; 1.
    int DisConnect();
    // The time-out of each step of a request: 5000 ms for a sleeping device, else 4000 ms.
    long SetHttpTimeOuts();

    // Gets the path: the body into result (and, with toFile, into the output file) and its size into
    // returned. 1 when a body was stored, and without a connection (nothing touched); 0 on failure,
    // on an authentication request and when the redirects do not end.
    int Get(const std::wstring& path, std::string& result, DWORD& returned, bool toFile,
            const std::wstring& outputFile, int count);

    // The status of the last answer stored by Get; 0 before one.
    long LastStatus() const { return lastStatus_; }

    // The most redirects followed for one Get.
    static constexpr int kMaxRedirects = 5;
    // The longest Location value taken.
    static constexpr std::size_t kMaxLocation = 2048;
    static constexpr long kTimeoutMs = 4000;
    static constexpr long kSleepingTimeoutMs = 5000;
    // A request's whole exchange ends within this many of its time-outs.
    static constexpr long kDeadlineFactor = 3;
    // The largest body taken (status documents and pictures are far smaller); a longer one fails.
    static constexpr std::size_t kMaxBodyBytes = 16u * 1024u * 1024u;

private:
    // The URL of a path on the host; empty when the host or path could change where it goes.
    std::string UrlOf(const std::wstring& path) const;
    // The path a Location value names on this device; empty when it names none.
    std::wstring RedirectPath(const std::string& location) const;

    SleepTest sleeping_;
    std::wstring host_;
    bool connected_ = false;
    long lastStatus_ = 0;
};

} // namespace Alert
