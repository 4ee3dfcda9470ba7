// One simulated device on a loopback address of its own: HTTP on port 80, the raw port 9100, SNMP on
// UDP 161 when the description has it and, when a socket path is given, the USB side for the
// loopback USB backend.
#pragma once

#include "devsim/description.h"
#include "devsim/fax.h"
#include "devsim/frames.h"
#include "devsim/records.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace devsim {

class SnmpAgent;
class SnmpResponder;

struct Options {
    std::string ip = "127.0.0.1";
    std::uint16_t httpPort = 80;     // 0: any free port
    std::uint16_t rawPort = 9100;    // 0: any free port
    std::uint16_t faxPort = 9402;    // a FAX3 fax unit's own port; 0: any free port
    std::filesystem::path usbSocket; // empty: no USB side
    std::filesystem::path recordDir; // empty: records in memory only
    bool snmpResponder = false;      // SNMP from devsim's own responder in place of snmpd
    std::string snmpIpv6;            // SNMP answered on this IPv6 address too ("::1", "fe80::7%eth0")
    int rawReceiveBuffer = 0;        // port 9100's receive buffer in bytes; 0: the system's (a fax
                                     // unit's own size wins)
    bool recordRawBytes = true;      // the bytes of port 9100 (and a fax port) kept in records() (a
                                     // benchmark's device may read without the copy)

    // The standard ports on this address, no USB side.
    static Options at(const std::string& ip)
    {
        Options o;
        o.ip = ip;
        return o;
    }
};

class Device {
public:
    Device(Description description, Options options);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Binds every listener and starts serving; throws std::runtime_error naming what failed.
    void start();
    // Stops serving and closes every connection; harmless when stopped.
    void stop();

    // Adds a handler to the chain of each new port 9100 connection, after the built-in ones
    // (PJL, for instance). Before start().
    void addRawPortHandler(std::function<std::unique_ptr<FrameHandler>()> make);
    // Adds a handler to the USB bulk chain, after the built-in ones. Before start().
    void addUsbHandler(std::function<std::unique_ptr<FrameHandler>()> make);
    // Answers HTTP requests before the description's paths: sets status, body and type and returns
    // true, or returns false to leave the request to the description. Called on the I/O thread.
    // Before start().
    using HttpHook =
        std::function<bool(const HttpRecord& request, int& status, std::string& body, std::string& type)>;
    void setHttpHook(HttpHook hook);
    // The PJL side of ports 9100 and USB: its answers and the commands it took.
    PjlResponder& pjl();
    // Refuses new port 9100 connections and USB opens for `ms` milliseconds of plat::tickMs(), as a
    // restarting device does; 0 ends a refusal at once. Returns once the change is in force.
    void refuseConnections(std::uint64_t ms);
    bool refusingConnections() const;
    // Replaces the status bytes the USB side answers to the status request (vendor code 2).
    void setUsbStatus(const std::string& bytes);
    // Replaces the USB side's reply to one vendor request (code and 16-bit value) while it runs;
    // nullopt goes back to the description's reply.
    void setUsbVendorReply(std::uint8_t code, std::uint16_t value, std::optional<std::string> reply);
    // Makes the USB side refuse one vendor request (code and 16-bit value) while it runs, or take it
    // again.
    void refuseUsbVendorRequest(std::uint8_t code, std::uint16_t value, bool refuse = true);
    // HTTP and port 9100 connections open right now (a client that closed its own is gone).
    int openConnections() const;

    const std::string& ip() const;
    std::uint16_t httpPort() const;
    std::uint16_t rawPort() const;
    // The FAX3 fax port's number; 0 when the device has none.
    std::uint16_t faxPort() const;
    // The fax unit: its script and what it was sent; null when the description has none.
    FaxSim* fax();
    const std::filesystem::path& usbSocket() const;
    const Description& description() const;
    // The device's configuration state; null when the description has none.
    ConfigState* configuration();
    // The device's solution-settings state; null when the description has none.
    ConfigState* solution();
    // What the device was sent so far.
    Recorder& records();
    // The SNMP side when the description has one: snmpd, or the responder; null otherwise.
    SnmpAgent* snmpAgent();
    SnmpResponder* snmpResponder();

    struct Impl; // the listeners and their state (device.cpp)

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace devsim
