// What a device answered to one HTTP request: the status, the headers the client acts on and the
// body, read as the transfer delivers them. The body is held in memory up to a fixed ceiling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace QVR::DeviceIO {

class HttpReply {
public:
    // The largest body a device may send (pictures, documents and address books are far smaller).
    static constexpr std::size_t kMaxBody = 64u * 1024u * 1024u;
    // The log-in schemes a challenge can name.
    static constexpr unsigned kSchemeBasic = 1;
    static constexpr unsigned kSchemeDigest = 2;

    explicit HttpReply(std::size_t maxBody = kMaxBody);

    // Forgets everything received.
    void Reset();
    // Forgets everything received and takes a new ceiling; without holdBody the body goes elsewhere
    // and no room is set aside for it.
    void Reset(std::size_t maxBody, bool holdBody = true);
    // Takes one header line (a status line or "Name: value", line end included or not); false when
    // the reply is to be refused (an announced length over the ceiling).
    bool OnHeaderLine(std::string_view line);
    // Takes a chunk of the body; false when the body would pass the ceiling.
    bool OnBody(const char* data, std::size_t size);

    // The status of the last status line, 0 before one arrived.
    int Status() const { return status_; }
    // The "Location" header's value with blanks trimmed; empty when there is none.
    const std::string& Location() const { return location_; }
    // The schemes the "WWW-Authenticate" headers name (kScheme... bits); 0 when there is none.
    unsigned Challenges() const { return challenges_; }
    // The length the device announced, or -1.
    std::int64_t AnnouncedLength() const { return announced_; }
    // The body received so far.
    const std::string& Body() const { return body_; }
    std::string& Body() { return body_; }
    // Whether the reply was refused for its size.
    bool TooLarge() const { return tooLarge_; }

    // The path to fetch for a Location on the host `own` (port 80, plain HTTP): a path of its own,
    // or an absolute URL naming that host; false for another host, scheme, port or a user part.
    static bool RedirectPath(const std::string& location, const std::string& own, std::string& path);

private:
    std::size_t maxBody_;
    int status_ = 0;
    std::string location_;
    unsigned challenges_ = 0;
    std::int64_t announced_ = -1;
    std::string body_;
    bool tooLarge_ = false;
    bool holdBody_ = true;
};

} // namespace QVR::DeviceIO
