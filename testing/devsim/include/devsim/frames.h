// The device side of the byte streams a simulated device is sent (USB bulk OUT, TCP 9100): a
// chain of frame handlers, each answering the frames it knows.
#pragma once

#include "devsim/description.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

class FrameHandler {
public:
    enum class Result {
        NotMine,  // the bytes do not start a frame of this kind
        NeedMore, // they start one that is not complete yet
        Handled,  // a frame was taken (`consumed` bytes) and its reply appended
    };
    // What the connection does with the replies of a feed beyond sending them.
    struct Control {
        std::uint32_t delayMs = 0; // send them this late
        bool close = false;        // close the connection after sending them
        bool reset = false;        // reset the connection in place of sending them
        bool hold = false;         // the bytes after the frame wait (delayMs) before they are taken
    };
    virtual ~FrameHandler() = default;
    // Looks at the bytes waiting; on Handled sets `consumed` (at least 1) and appends the reply.
    virtual Result handle(std::string_view in, std::size_t& consumed, std::string& reply) = 0;
    // Adds what the last feed asks of the connection, and forgets it.
    virtual void takeControl(Control&) {}
    // Whether the frame just taken holds back the bytes after it until the next feed.
    virtual bool holding() const { return false; }
};

// Runs the handlers over the bytes as they arrive. Bytes no handler takes are passed over up to
// the next ESC (print data, for instance).
class FrameChain {
public:
    void add(std::unique_ptr<FrameHandler> handler);
    // Puts a handler before every other.
    void addFront(std::unique_ptr<FrameHandler> handler);
    // What the last feed asks of the connection (FrameHandler::Control).
    FrameHandler::Control takeControl();
    // Takes more bytes and returns the replies they caused.
    std::string feed(std::string_view bytes);
    // Bytes waiting for the rest of their frame.
    std::size_t pending() const { return pending_.size(); }
    // Forgets the bytes waiting (a new session starts).
    void discardPending() { pending_.clear(); }

private:
    std::vector<std::unique_ptr<FrameHandler>> handlers_;
    std::string pending_;
};

// The job-accounting login (ESC 0x91, command 4) and, with `usb` set, the device picture
// (command 3) and a header-only answer to other commands. `logins` counts the logins answered, so
// the description's per-attempt answers run on across connections.
std::unique_ptr<FrameHandler> makeCommandHandler(const Description& d, bool usb, std::size_t& logins);
// Document frames (ESC 0x24): length, data and write of the documents 0xF4 to 0xF6, the clock.
std::unique_ptr<FrameHandler> makeDocumentHandler(const Description& d);
// Settings frames (ESC 0x23): "ALL?", "DATA" and writes.
std::unique_ptr<FrameHandler> makeSettingsHandler(const Description& d);
// Scan-to-PC registration (ESC 0x9A 0x03 0x01).
std::unique_ptr<FrameHandler> makeRegistrationHandler(const Description& d);
// The diagnostic query (ESC 0xA4).
std::unique_ptr<FrameHandler> makeDiagnosticHandler(const Description& d);

// The chain of the USB bulk side.
FrameChain makeUsbChain(const Description& d, std::size_t& logins);
// The chain of TCP port 9100.
FrameChain makeRawPortChain(const Description& d, std::size_t& logins);

// The reply to the fax notify table's vendor request (0x1E) with this value.
std::string notifyTableReply(const std::string& table, std::uint16_t value);
// The reply to a vendor read request, or false when the device stalls it.
bool vendorReply(const Description& d, std::uint8_t code, std::uint16_t value, std::string& reply);

// The 80-byte job-accounting reply body for a result byte.
std::string jobAccountingBody(const JobAccounting& ja, std::uint8_t result);

// Big-endian helpers.
void putU32(std::string& out, std::uint32_t v);
std::uint32_t getU32(std::string_view in, std::size_t at);

} // namespace devsim
