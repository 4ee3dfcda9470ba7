// The alert program's HTTP client for one device on port 80: the device I/O library's client, whose
// Get here follows the device's redirects (a bounded number of them) and keeps the body in memory
// or a file, with the alert program's bounds: a time-out per step, a deadline of three of them for
// the whole exchange and a ceiling on the body.
#pragma once

#include <cstddef>
#include <string>

#include "DeviceIO/HTTPClient.h"
#include "plat/types.h"

namespace Alert {

class HTTPClient : public DevIO::HTTPClient {
public:
    // The library's client with the alert program's bounds.
    HTTPClient();

    // The time-out the next request gets: 5000 ms for a device the power-save library reports
    // asleep, else 4000 ms.
    long SetHttpTimeOuts();
    // Gets the path: the body into result (and, with toFile, a whole 200 answer's body in the output
    // file's place) and its size into returned. 1 when a body was stored, and without a connection
    // (nothing touched); 0 on failure, on an authentication request, when the redirects do not end
    // and, with toFile, for an answer other than 200 (the file is left as it was).
    int Get(const std::wstring& path, std::string& result, DWORD& returned, bool toFile,
            const std::wstring& outputFile, int count);

    // The most redirects followed for one Get.
    static constexpr int kMaxRedirects = 5;
    // The longest Location value taken.
    static constexpr std::size_t kMaxLocation = 2048;
    static constexpr long kSleepingTimeoutMs = kPowerSaveTimeoutMs;
    // A request's whole exchange ends within this many of its time-outs.
    static constexpr long kDeadlineFactor = 3;
    // The largest body taken (status documents and pictures are far smaller); a longer one fails.
    static constexpr std::size_t kMaxBodyBytes = 16u * 1024u * 1024u;
};

} // namespace Alert
