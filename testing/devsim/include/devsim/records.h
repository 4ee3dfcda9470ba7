// What a simulated device was sent, in order, for tests to assert on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace devsim {

struct MultipartPart {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string name;     // from Content-Disposition
    std::string filename; // from Content-Disposition
    std::string content;
};

struct HttpRecord {
    std::string method;
    std::string target;
    // Header names and values as sent; the value of Authorization is kept only as "<scheme> <redacted>".
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string scheme;            // the scheme of an Authorization header ("Basic", "Digest", ...)
    bool credentialsSent = false;  // a Basic or Digest Authorization header came
    std::string user;              // the user id it named
    bool credentialsValid = false; // it named the configured user id and password (Digest: and the
                                   // response fits a nonce this device gave, the target and a new count)
    std::string boundary;          // multipart/form-data only
    std::vector<MultipartPart> parts;
    bool multipartClosed = false; // the closing delimiter line came
    int status = 0;               // the status answered
    int attempt = 0;              // the how-many-th request to this path

    // The first header of this name (any case), or "".
    std::string header(const std::string& name) const;
};

struct TcpRecord {
    std::uint16_t port = 0;
    int connection = 0; // numbered from 1 per device
    std::string bytes;  // one chunk as received
};

struct UsbRecord {
    enum class Kind { Open, Close, Write, Read, DeviceId, Vendor, Timeouts };
    Kind kind = Kind::Open;
    std::string data;            // bytes written, bytes answered, the vendor request bytes
    std::uint32_t timeoutMs = 0; // the transfer's time-out (Write, Read)
    std::uint32_t length = 0;    // the length asked (Read, Vendor)
    std::uint32_t whole = 0, write = 0, read = 0, between = 0; // Timeouts
    std::int32_t retries = -1;                                 // Timeouts
};

// Thread-safe log of everything the device was sent. With a folder set, every record is also
// appended to "records.log" there, with raw bytes in numbered files beside it.
class Recorder {
public:
    void setFolder(const std::filesystem::path& folder);

    void add(const HttpRecord& r);
    void add(TcpRecord r);
    void add(const UsbRecord& r);

    std::vector<HttpRecord> http() const;
    std::vector<TcpRecord> tcp() const;
    std::vector<UsbRecord> usb() const;
    // Everything received on a TCP port over one connection (0: all connections), in order.
    std::string tcpBytes(std::uint16_t port, int connection = 0) const;
    // Everything written over USB, in order.
    std::string usbWritten() const;
    // HTTP requests to one path (the target up to '?').
    std::vector<HttpRecord> httpTo(const std::string& path) const;
    void clear();

private:
    // Writes one numbered raw file in the folder and returns its name.
    std::string dump(const std::string& prefix, const std::string& bytes);
    void logLine(const std::string& line);

    mutable std::mutex lock_;
    std::filesystem::path folder_;
    int fileNo_ = 0;
    std::vector<HttpRecord> http_;
    std::vector<TcpRecord> tcp_;
    std::vector<UsbRecord> usb_;
};

} // namespace devsim
