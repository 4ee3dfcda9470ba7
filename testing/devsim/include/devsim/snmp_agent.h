// The SNMP side of a simulated device.
//
// SnmpAgent runs net-snmp's snmpd on the device's address, UDP port 161, serving the description's
// fixed values (its own configuration, persistent folder and pid file in a temporary folder; stopped
// by its process id). SnmpResponder is devsim's own small version 1 responder for what snmpd cannot
// do: values changed while it runs, dropped requests, error answers and a looping get-next.
#pragma once

#include "devsim/description.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

// The objects the description's short elements stand for.
namespace snmpoid {
inline constexpr const char* kFirmware = "1.3.6.1.4.1.236.11.5.1.1.1.2.0";
inline constexpr const char* kUpTime = "1.3.6.1.2.1.1.3.0";
inline constexpr const char* kLocation = "1.3.6.1.2.1.1.6.0";
inline constexpr const char* kPictureColumn = "1.3.6.1.4.1.236.11.5.11.64.1.2.1.9";
inline constexpr const char* kStatus = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";
inline constexpr const char* kScanStatus = "1.3.6.1.4.1.236.11.5.1.1.9.16.0";
inline constexpr const char* kJobAccounting = "1.3.6.1.4.1.236.11.5.11.81.3.2.14.0";
// The fax unit's network notify table.
inline constexpr const char* kFaxNotifyTable = "1.3.6.1.4.1.236.11.5.11.53.91.6.1.0";
// The scan-request object of a registered PC, before its instance number.
inline constexpr const char* kScanRequest = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2";
} // namespace snmpoid

class SnmpAgent {
public:
    // `ip6`, when given, is an IPv6 address the agent answers on too ("::1").
    SnmpAgent(const Snmp& snmp, std::string ip, std::string ip6 = {});
    ~SnmpAgent(); // stops the agent
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // Writes the configuration, starts snmpd and waits until it answers; throws std::runtime_error
    // with its log when it does not within 10 seconds.
    void start();
    // Stops snmpd by its process id and removes its folder; harmless when stopped.
    void stop();
    // Requests snmpd has logged so far.
    int requestCount() const;
    // The agent's log.
    std::string log() const;

private:
    Snmp snmp_;
    std::string ip_;
    std::string ip6_;
    std::filesystem::path dir_;
    struct Proc;
    std::unique_ptr<Proc> proc_;
};

class SnmpResponder {
public:
    // `ip6`, when given, is an IPv6 address answered on the same port too ("::1").
    SnmpResponder(const Snmp& snmp, std::string ip, std::uint16_t port = 161, std::string ip6 = {});
    ~SnmpResponder();
    SnmpResponder(const SnmpResponder&) = delete;
    SnmpResponder& operator=(const SnmpResponder&) = delete;

    // Binds the port and starts answering; throws std::runtime_error when it cannot bind.
    void start();
    void stop();
    std::uint16_t port() const { return port_; }

    // Sets (or adds) one object; the description's value types, size and answer.
    void set(const SnmpValue& value);
    // Scripts one object's answers in turn: each request reaching it (a get of it, a get-next
    // landing on it) takes the next answer of the list, and the last one repeats. Each answer is a
    // value of the object (its `oid` is not read), or silence or an error status by its `answer`.
    void script(const std::string& oid, std::vector<SnmpValue> answers);
    // Sets sysUpTime.0 in hundredths of a second.
    void setUpTime(std::uint32_t hundredths);
    // Leaves the next n requests unanswered.
    void dropNext(int n);
    // Holds every answer back for `ms` milliseconds, as a slow device does; 0 answers at once.
    void delayAnswers(std::uint32_t ms) { delayMs_ = ms; }
    // Answers a request with the error status (index 1): the next one, or the one after `skip` more.
    void failNext(int errorStatus, int skip = 0);
    // Answers every get-next below `root` with `answer` and its value: an agent that loops.
    void loopBelow(const std::string& root, const std::string& answer);
    // Returns once every request that reached the responder before the call has been answered: a
    // marker sent to each of its sockets comes out of the socket's queue after them. False when the
    // markers did not come within `ms`.
    bool settle(std::uint32_t ms = 10000);
    // Requests received so far (answered or not).
    int requestCount() const { return requests_.load(); }
    // Those of them that came from the address ("127.0.0.1").
    int requestsFrom(const std::string& ip) const;
    // The distinct senders (address and port) of the requests so far: the sockets they came from.
    int senderPorts() const;

private:
    void run();
    std::string answer(const std::string& request);
    void store(const SnmpValue& value);
    void bindSocket(const std::string& ip, int& fd);

    // One scripted answer: the value's tag and content, or silence, or an error status.
    struct Scripted {
        std::pair<std::uint8_t, std::string> value;
        bool silent = false;
        int error = 0;
    };
    struct Script {
        std::vector<Scripted> answers;
        std::size_t next = 0;
    };

    Snmp snmp_;
    std::string ip_;
    std::string ip6_;
    std::uint16_t port_;
    int fd_ = -1;
    int fd6_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<int> requests_{0};
    std::atomic<std::uint32_t> delayMs_{0};
    mutable std::mutex lock_;
    std::condition_variable markerTaken_;
    std::uint64_t markers_ = 0; // settle() markers taken
    std::map<std::vector<std::uint32_t>, std::pair<std::uint8_t, std::string>> values_; // tag, content
    std::map<std::vector<std::uint32_t>, std::pair<bool, int>> answers_; // silent, else the error status
    std::map<std::vector<std::uint32_t>, Script> scripts_;
    std::map<std::string, int> sources_; // requests by sender address
    std::set<std::pair<std::string, std::uint16_t>> senders_; // sender address and port
    int drop_ = 0;
    int fail_ = 0;
    int failSkip_ = 0;
    std::vector<std::uint32_t> loopRoot_, loopAnswer_;
};

// Dotted identifier text to arcs; throws std::runtime_error when it is not one.
std::vector<std::uint32_t> parseOid(const std::string& text);
// The BER tag and content bytes of a description value; throws std::runtime_error on a bad one.
std::pair<std::uint8_t, std::string> encodeSnmpValue(const SnmpValue& value);

} // namespace devsim
