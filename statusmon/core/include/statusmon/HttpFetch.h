// One HTTP GET of a device file into a local file, bounded in time and size: a bounded device
// exchange (DeviceIO/DeviceFetch.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct HttpFetchResult {
    bool requested = false;   // the request was sent and a response began
    long status = 0;          // the HTTP status
    std::uint64_t bytes = 0;  // body bytes received
    std::uint64_t blocks = 0; // in blocks of 4096 bytes
    bool complete = false;    // the whole body the server announced arrived
    std::string error;        // why it failed
};

// GETs http://<host><path> with the agent name and the accepted type. The file is replaced only when
// a response with a 2xx status came whole (an empty body included); a failed, short or refused
// response leaves the file as it was. True when the file was replaced.
bool HttpFetch(const std::wstring& host, const std::string& path, const std::string& agent,
               const std::string& accept, const std::filesystem::path& file, HttpFetchResult& result);
