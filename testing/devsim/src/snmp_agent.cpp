// The SNMP side of a simulated device: net-snmp's snmpd, or devsim's own small responder.
#include "devsim/snmp_agent.h"

#include "plat/folders.h"
#include "plat/process.h"
#include "plat/resolve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace devsim {

// ---- identifiers and values ----

// Dotted identifier text to arcs.
std::vector<std::uint32_t> parseOid(const std::string& text)
{
    std::vector<std::uint32_t> arcs;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        unsigned long long v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v <= 0xFFFFFFFFull)
            v = v * 10 + static_cast<unsigned>(text[i++] - '0');
        if (i == start || v > 0xFFFFFFFFull || (i < text.size() && (text[i] != '.' || i + 1 == text.size())))
            throw std::runtime_error("bad object identifier \"" + text + "\"");
        arcs.push_back(static_cast<std::uint32_t>(v));
        if (i < text.size())
            ++i;
    }
    if (arcs.size() < 2 || arcs.size() > 128 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39))
        throw std::runtime_error("bad object identifier \"" + text + "\"");
    return arcs;
}

namespace {

// A decimal number within [lo, hi].
long long decimal(const std::string& s, long long lo, long long hi)
{
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || errno || *end || v < lo || v > hi)
        throw std::runtime_error("bad number \"" + s + "\"");
    return v;
}

// The shortest two's-complement content of an integer.
std::string integerContent(long long v)
{
    std::string out;
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    while (out.size() > 1 && ((out[0] == 0 && !(out[1] & 0x80)) ||
                              (static_cast<unsigned char>(out[0]) == 0xFF && (out[1] & 0x80))))
        out.erase(0, 1);
    return out;
}

// A BER length.
std::string berLength(std::size_t n)
{
    if (n < 0x80)
        return std::string(1, static_cast<char>(n));
    std::string b;
    for (std::size_t v = n; v; v >>= 8)
        b.insert(b.begin(), static_cast<char>(v & 0xFF));
    return std::string(1, static_cast<char>(0x80 | b.size())) + b;
}

// A whole BER item.
std::string tlv(std::uint8_t tag, const std::string& content)
{
    return std::string(1, static_cast<char>(tag)) + berLength(content.size()) + content;
}

// The BER content of arcs.
std::string oidContent(const std::vector<std::uint32_t>& arcs)
{
    std::string out;
    auto put = [&out](std::uint64_t v) {
        std::string b(1, static_cast<char>(v & 0x7F));
        for (v >>= 7; v; v >>= 7)
            b.insert(b.begin(), static_cast<char>(0x80 | (v & 0x7F)));
        out += b;
    };
    put(static_cast<std::uint64_t>(arcs[0]) * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i)
        put(arcs[i]);
    return out;
}

// The hex digits of bytes.
std::string hexOf(const std::string& bytes)
{
    static const char d[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// A reader over BER items.
struct Ber {
    const std::string& s;
    std::size_t pos;
    std::size_t end;

    // Reads a header; false when broken or past the end.
    bool header(std::uint8_t& tag, std::size_t& length)
    {
        if (pos + 2 > end)
            return false;
        tag = static_cast<std::uint8_t>(s[pos++]);
        std::size_t n = static_cast<std::uint8_t>(s[pos++]);
        if (n & 0x80) {
            std::size_t k = n & 0x7F;
            if (k == 0 || k > 3 || pos + k > end)
                return false;
            n = 0;
            while (k--)
                n = n << 8 | static_cast<std::uint8_t>(s[pos++]);
        }
        if (pos + n > end)
            return false;
        length = n;
        return true;
    }
    // Reads an item of the expected tag and gives its content.
    bool item(std::uint8_t want, std::string& content)
    {
        std::uint8_t tag;
        std::size_t n;
        if (!header(tag, n) || tag != want)
            return false;
        content = s.substr(pos, n);
        pos += n;
        return true;
    }
};

// Arcs from BER content; empty when broken.
std::vector<std::uint32_t> decodeOid(const std::string& c)
{
    std::vector<std::uint32_t> arcs;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        v = v << 7 | (static_cast<std::uint8_t>(c[i]) & 0x7F);
        if (v > 0xFFFFFFFFull * 40)
            return {};
        if (!(c[i] & 0x80)) {
            if (arcs.empty()) {
                arcs.push_back(v < 80 ? static_cast<std::uint32_t>(v / 40) : 2);
                arcs.push_back(static_cast<std::uint32_t>(v < 80 ? v % 40 : v - 80));
            } else {
                arcs.push_back(static_cast<std::uint32_t>(v));
            }
            v = 0;
        }
    }
    return arcs;
}

// Whether `oid` lies below `root`.
bool below(const std::vector<std::uint32_t>& oid, const std::vector<std::uint32_t>& root)
{
    return !root.empty() && oid.size() > root.size() && std::equal(root.begin(), root.end(), oid.begin());
}

} // namespace

// The BER tag and content of a description value.
std::pair<std::uint8_t, std::string> encodeSnmpValue(const SnmpValue& v)
{
    if (v.size > 0) {
        if (v.type != "string" && v.type != "hex")
            throw std::runtime_error("a size is for string and hex values only");
        std::string unit = v.type == "hex" ? fromHex(v.value) : v.value;
        if (unit.empty())
            unit = "x";
        std::string bytes;
        while (bytes.size() < v.size)
            bytes += unit;
        bytes.resize(v.size);
        return {0x04, bytes};
    }
    if (v.type == "string") {
        if (v.value.size() > 1024)
            throw std::runtime_error("string value longer than 1024 bytes");
        return {0x04, v.value};
    }
    if (v.type == "hex")
        return {0x04, fromHex(v.value)};
    if (v.type == "integer")
        return {0x02, integerContent(decimal(v.value, INT32_MIN, INT32_MAX))};
    std::uint8_t tag = v.type == "counter"     ? 0x41
                       : v.type == "gauge"     ? 0x42
                       : v.type == "timeticks" ? 0x43
                                               : 0;
    if (!tag)
        throw std::runtime_error("unknown value type \"" + v.type + "\"");
    return {tag, integerContent(decimal(v.value, 0, 0xFFFFFFFFll))};
}

// ---- snmpd ----

struct SnmpAgent::Proc {
    plat::Process process;
};

SnmpAgent::SnmpAgent(const Snmp& snmp, std::string ip, std::string ip6)
    : snmp_(snmp), ip_(std::move(ip)), ip6_(std::move(ip6))
{
}

SnmpAgent::~SnmpAgent()
{
    stop();
}

namespace {

// A get of sysUpTime.0 with the community, as a datagram.
std::string upTimeProbe(const std::string& community)
{
    std::string bind = tlv(0x30, tlv(0x06, oidContent({1, 3, 6, 1, 2, 1, 1, 3, 0})) + tlv(0x05, ""));
    std::string pdu = tlv(0xA0, tlv(0x02, integerContent(1)) + tlv(0x02, integerContent(0)) +
                                    tlv(0x02, integerContent(0)) + tlv(0x30, bind));
    return tlv(0x30, tlv(0x02, integerContent(0)) + tlv(0x04, community) + pdu);
}

// Sends the probe from `from` every 200 ms until an answer comes, the time is up or `alive` says no.
template <typename Alive>
bool waitForAnswer(const std::string& ip, const std::string& from, const std::string& community,
                   int timeoutMs, Alive alive)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (!from.empty() && inet_pton(AF_INET, from.c_str(), &local.sin_addr) == 1)
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(161);
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    const std::string probe = upTimeProbe(community);
    bool ok = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ok && std::chrono::steady_clock::now() < end && alive()) {
        sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buf[2048];
            ok = recv(fd, buf, sizeof buf, 0) > 0;
        }
    }
    close(fd);
    return ok;
}

// Reads a whole file; empty when it cannot be read.
std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Writes the configuration and starts snmpd on the device's address.
void SnmpAgent::start()
{
    if (proc_)
        return;
    std::string templ = (plat::tempDir() / "devsim-snmpd-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("snmpd: no temporary folder");
    dir_ = templ;
    std::filesystem::create_directories(dir_ / "persist");
    {
        std::ofstream conf(dir_ / "snmpd.conf");
        // No persistent store: snmpd syncs it to disk line by line as it starts, which on a busy disk
        // holds its first answer up for seconds.
        conf << "[snmp] noPersistentLoad yes\n[snmp] noPersistentSave yes\n"
             << "agentaddress udp:" << ip_ << ":161" << (ip6_.empty() ? "" : ",udp6:[" + ip6_ + "]:161")
             << "\n";
        for (const std::string& community : snmp_.communities)
            conf << "rocommunity " << community << " " << (snmp_.source.empty() ? "default" : snmp_.source)
                 << "\n"
                 << (ip6_.empty() ? "" : "rocommunity6 " + community + " default\n");
        conf << "sysdescr devsim\n";
        for (const SnmpValue& v : snmp_.values) {
            auto [tag, content] = encodeSnmpValue(v);
            conf << "override " << v.oid << " ";
            switch (tag) {
            case 0x04:
                conf << "octet_str " << (content.empty() ? "\"\"" : "0x" + hexOf(content));
                break;
            case 0x02:
                conf << "integer " << v.value;
                break;
            case 0x41:
                conf << "counter " << v.value;
                break;
            case 0x42:
                conf << "unsigned " << v.value;
                break;
            default:
                conf << "timeticks " << v.value;
                break;
            }
            conf << "\n";
        }
    }
    for (const SnmpValue& v : snmp_.values)
        if (v.size > 0 || !v.answer.empty())
            throw std::runtime_error("snmpd cannot serve " + v.oid +
                                     ": its size or answer needs the responder");
    proc_ = std::make_unique<Proc>();
    plat::ProcessOptions o;
    o.environment["SNMP_PERSISTENT_DIR"] = (dir_ / "persist").string();
    o.environment["SNMPCONFPATH"] = dir_.string();
    o.environment["MIBS"] = "";
    o.stdoutFile = dir_ / "snmpd.out";
    o.stderrFile = dir_ / "snmpd.err";
    std::filesystem::path program = "/usr/sbin/snmpd";
    std::vector<std::string> args{"-f", "-Lf", (dir_ / "snmpd.log").string(), "-C", "-c",
                                  (dir_ / "snmpd.conf").string(), "-p", (dir_ / "snmpd.pid").string()};
    // Started from the main thread, snmpd is killed with the process that started it: a test killed
    // on its time-out leaves no agent on the device's address. (The signal follows the thread that
    // started the child, so from another thread it starts plain.)
    if (::gettid() == ::getpid() && std::filesystem::exists("/usr/bin/setpriv")) {
        args.insert(args.begin(), {"--pdeathsig", "KILL", "--", program.string()});
        program = "/usr/bin/setpriv";
    }
    if (!proc_->process.start(program, args, o)) {
        proc_.reset();
        std::filesystem::remove_all(dir_);
        throw std::runtime_error("snmpd cannot be started");
    }
    // The probe comes from the only source the agent answers, when one is set.
    std::string from = snmp_.source.find('/') == std::string::npos ? snmp_.source : "";
    if (!waitForAnswer(ip_, from, snmp_.communities.front(), 10000,
                       [this] { return proc_->process.running(); })) {
        std::string why = log();
        stop();
        throw std::runtime_error("snmpd on " + ip_ + " does not answer: " + why);
    }
}

// Stops snmpd by its process id and removes its folder.
void SnmpAgent::stop()
{
    if (!proc_)
        return;
    if (proc_->process.running()) {
        proc_->process.kill();
        proc_->process.wait(5000);
    }
    proc_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Requests snmpd logged, the readiness probes included.
int SnmpAgent::requestCount() const
{
    std::string text = slurp(dir_ / "snmpd.log");
    int n = 0;
    for (std::size_t p = text.find("Connection from"); p != std::string::npos;
         p = text.find("Connection from", p + 1))
        ++n;
    return n;
}

// The agent's log and output.
std::string SnmpAgent::log() const
{
    return slurp(dir_ / "snmpd.log") + slurp(dir_ / "snmpd.out") + slurp(dir_ / "snmpd.err");
}

// ---- devsim's own responder ----

SnmpResponder::SnmpResponder(const Snmp& snmp, std::string ip, std::uint16_t port, std::string ip6)
    : snmp_(snmp), ip_(std::move(ip)), ip6_(std::move(ip6)), port_(port)
{
    for (const SnmpValue& v : snmp_.values)
        store(v);
}

SnmpResponder::~SnmpResponder()
{
    stop();
}

// Binds a UDP socket of the address's family to it and the port; throws when it cannot.
void SnmpResponder::bindSocket(const std::string& ip, int& fd)
{
    sockaddr_storage a{};
    socklen_t length = 0;
    const bool v6 = ip.find(':') != std::string::npos;
    if (v6) {
        // An IPv6 text may name its zone ("fe80::77%eth0").
        const plat::ResolvedAddress r = plat::ResolvedAddress::fromNumeric(ip);
        auto& a6 = reinterpret_cast<sockaddr_in6&>(a);
        if (r.family == AF_INET6)
            std::memcpy(&a6, &r.address, sizeof a6);
        a6.sin6_port = htons(port_);
        length = r.family == AF_INET6 ? sizeof a6 : 0;
    } else {
        auto& a4 = reinterpret_cast<sockaddr_in&>(a);
        a4.sin_family = AF_INET;
        a4.sin_port = htons(port_);
        length = sizeof a4;
        if (inet_pton(AF_INET, ip.c_str(), &a4.sin_addr) != 1)
            length = 0;
    }
    fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int only6 = 1;
    if (fd >= 0 && v6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only6, sizeof only6);
    if (fd < 0 || length == 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0) {
        int e = errno;
        stop();
        throw std::runtime_error("SNMP responder cannot bind " + ip + ":" + std::to_string(port_) + ": " +
                                 std::strerror(e));
    }
    length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port_ =
        ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(a).sin6_port : reinterpret_cast<sockaddr_in&>(a).sin_port);
}

// Binds the UDP port (and the IPv6 one) and starts the answering thread.
void SnmpResponder::start()
{
    if (thread_.joinable())
        return;
    bindSocket(ip_, fd_);
    if (!ip6_.empty())
        bindSocket(ip6_, fd6_);
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        int e = errno;
        stop();
        throw std::runtime_error(std::string("SNMP responder: no pipe: ") + std::strerror(e));
    }
    thread_ = std::thread([this] { run(); });
}

// Stops the thread and closes the sockets.
void SnmpResponder::stop()
{
    if (thread_.joinable()) {
        char c = 1;
        if (write(wake_[1], &c, 1) != 1) {
        }
        thread_.join();
    }
    for (int* fd : {&fd_, &fd6_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// Sets one object.
void SnmpResponder::set(const SnmpValue& value)
{
    std::lock_guard<std::mutex> l(lock_);
    store(value);
}

// Stores one object and how requests reaching it are answered; the caller holds the lock.
void SnmpResponder::store(const SnmpValue& value)
{
    auto arcs = parseOid(value.oid);
    values_[arcs] = encodeSnmpValue(value);
    if (value.answer.empty())
        answers_.erase(arcs);
    else
        answers_[arcs] = {value.answer == "silent", value.error};
}

// Scripts the object's answers in turn; its place in the tree holds the first value given.
void SnmpResponder::script(const std::string& oid, std::vector<SnmpValue> answers)
{
    auto arcs = parseOid(oid);
    Script sc;
    for (SnmpValue& a : answers) {
        a.oid = oid;
        Scripted one;
        one.silent = a.answer == "silent";
        one.error = a.answer == "error" ? a.error : 0;
        if (!one.silent && !one.error)
            one.value = encodeSnmpValue(a);
        sc.answers.push_back(one);
    }
    std::lock_guard<std::mutex> l(lock_);
    if (sc.answers.empty()) {
        scripts_.erase(arcs);
        return;
    }
    auto first = std::find_if(sc.answers.begin(), sc.answers.end(),
                              [](const Scripted& a) { return !a.silent && !a.error; });
    values_[arcs] =
        first != sc.answers.end() ? first->value : std::make_pair<std::uint8_t, std::string>(0x05, "");
    scripts_[arcs] = std::move(sc);
}

// Sets sysUpTime.0.
void SnmpResponder::setUpTime(std::uint32_t hundredths)
{
    set({snmpoid::kUpTime, "timeticks", std::to_string(hundredths)});
}

// The requests whose sender was the address.
int SnmpResponder::requestsFrom(const std::string& ip) const
{
    std::lock_guard<std::mutex> l(lock_);
    auto it = sources_.find(ip);
    return it == sources_.end() ? 0 : it->second;
}

// The distinct sender address and port pairs.
int SnmpResponder::senderPorts() const
{
    std::lock_guard<std::mutex> l(lock_);
    return static_cast<int>(senders_.size());
}

// Leaves the next requests unanswered.
void SnmpResponder::dropNext(int n)
{
    std::lock_guard<std::mutex> l(lock_);
    drop_ = n;
}

// Answers the next request, or the one after `skip` more, with an error status.
void SnmpResponder::failNext(int errorStatus, int skip)
{
    std::lock_guard<std::mutex> l(lock_);
    fail_ = errorStatus;
    failSkip_ = skip > 0 ? skip : 0;
}

// Makes every get-next below root answer `answer`.
void SnmpResponder::loopBelow(const std::string& root, const std::string& answer)
{
    auto r = parseOid(root), a = parseOid(answer);
    std::lock_guard<std::mutex> l(lock_);
    loopRoot_ = r;
    loopAnswer_ = a;
}

// Answers datagrams on both sockets until stopped.
namespace {

// What settle() sends: no request, as a request begins with a sequence's tag.
constexpr std::string_view kSettleMarker = "devsim: settle";

} // namespace

bool SnmpResponder::settle(std::uint32_t ms)
{
    std::unique_lock<std::mutex> l(lock_);
    const std::uint64_t wanted = markers_ + (fd6_ >= 0 ? 2 : 1);
    l.unlock();
    for (int fd : {fd_, fd6_}) {
        if (fd < 0)
            continue;
        sockaddr_storage self{};
        socklen_t length = sizeof self;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length) != 0)
            return false;
        const int s = socket(self.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return false;
        const bool sent = sendto(s, kSettleMarker.data(), kSettleMarker.size(), 0,
                                 reinterpret_cast<sockaddr*>(&self), length) ==
                          static_cast<ssize_t>(kSettleMarker.size());
        close(s);
        if (!sent)
            return false;
    }
    l.lock();
    return markerTaken_.wait_for(l, std::chrono::milliseconds(ms), [&] { return markers_ >= wanted; });
}

void SnmpResponder::run()
{
    std::string buf(65536, '\0');
    for (;;) {
        pollfd p[3] = {{wake_[0], POLLIN, 0}, {fd_, POLLIN, 0}, {fd6_, POLLIN, 0}};
        if (poll(p, fd6_ >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents)
            return;
        const int fd = p[1].revents ? fd_ : fd6_;
        sockaddr_storage from{};
        socklen_t fl = sizeof from;
        ssize_t n = recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n <= 0)
            continue;
        if (std::string_view(buf.data(), static_cast<std::size_t>(n)) == kSettleMarker) {
            std::lock_guard<std::mutex> l(lock_);
            ++markers_;
            markerTaken_.notify_all();
            continue;
        }
        char sender[INET6_ADDRSTRLEN] = {};
        const void* address = from.ss_family == AF_INET6
                                  ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6&>(from).sin6_addr)
                                  : static_cast<const void*>(&reinterpret_cast<sockaddr_in&>(from).sin_addr);
        inet_ntop(from.ss_family, address, sender, sizeof sender);
        {
            const std::uint16_t senderPort =
                ntohs(from.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(from).sin6_port
                                                 : reinterpret_cast<sockaddr_in&>(from).sin_port);
            std::lock_guard<std::mutex> l(lock_);
            ++sources_[sender];
            senders_.emplace(sender, senderPort);
        }
        ++requests_;
        std::string reply = answer(buf.substr(0, static_cast<std::size_t>(n)));
        if (const int delay = static_cast<int>(delayMs_.load()); delay > 0 && !reply.empty()) {
            // A slow device: the answer waits, a stop does not.
            pollfd w{wake_[0], POLLIN, 0};
            if (poll(&w, 1, delay) > 0)
                return;
        }
        if (!reply.empty())
            sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
    }
}

// The response to one request datagram; empty to stay silent.
std::string SnmpResponder::answer(const std::string& request)
{
    Ber top{request, 0, request.size()};
    std::string message, version, community, pduContent;
    if (!top.item(0x30, message))
        return {};
    Ber m{message, 0, message.size()};
    if (!m.item(0x02, version) || version != std::string(1, '\0') || !m.item(0x04, community) ||
        std::find(snmp_.communities.begin(), snmp_.communities.end(), community) == snmp_.communities.end())
        return {};
    std::uint8_t type;
    std::size_t len;
    if (!m.header(type, len) || (type != 0xA0 && type != 0xA1))
        return {};
    Ber pdu{message, m.pos, m.pos + len};
    std::string id, es, ei, list;
    if (!pdu.item(0x02, id) || !pdu.item(0x02, es) || !pdu.item(0x02, ei) || !pdu.item(0x30, list))
        return {};

    std::lock_guard<std::mutex> l(lock_);
    if (drop_ > 0) {
        --drop_;
        return {};
    }
    int error = 0, index = 0;
    if (fail_ && failSkip_ > 0) {
        --failSkip_;
    } else if (fail_) {
        error = fail_;
        index = 1;
        fail_ = 0;
    }
    std::string binds;
    Ber b{list, 0, list.size()};
    int position = 0;
    while (b.pos < b.end) {
        std::string bind, oidc;
        if (!b.item(0x30, bind))
            return {};
        ++position;
        Ber bb{bind, 0, bind.size()};
        if (!bb.item(0x06, oidc))
            return {};
        std::vector<std::uint32_t> oid = decodeOid(oidc), found;
        std::pair<std::uint8_t, std::string> value{0x05, ""};
        if (type == 0xA0) {
            auto it = values_.find(oid);
            if (it != values_.end()) {
                found = oid;
                value = it->second;
            }
        } else if (below(oid, loopRoot_) || oid == loopRoot_) {
            found = loopAnswer_;
            auto it = values_.find(loopAnswer_);
            value =
                it != values_.end() ? it->second : std::make_pair<std::uint8_t, std::string>(0x02, "\x01");
        } else {
            auto it = values_.upper_bound(oid);
            if (it != values_.end()) {
                found = it->first;
                value = it->second;
            }
        }
        if (auto sc = found.empty() ? scripts_.end() : scripts_.find(found); sc != scripts_.end()) {
            // A scripted object: its next answer, the last one repeating.
            Script& script = sc->second;
            const Scripted& next = script.answers[std::min(script.next, script.answers.size() - 1)];
            ++script.next;
            if (next.silent)
                return {};
            if (next.error && !error) {
                error = next.error;
                index = position;
            }
            if (!next.error)
                value = next.value;
        }
        auto special = found.empty() ? answers_.end() : answers_.find(found);
        if (special != answers_.end() && special->second.first)
            return {}; // an object whose requests stay unanswered
        if (special != answers_.end() && !error) {
            error = special->second.second;
            index = position;
        }
        if (found.empty()) {
            if (!error) {
                error = 2; // noSuchName
                index = position;
            }
            binds += tlv(0x30, tlv(0x06, oidc) + tlv(0x05, ""));
        } else {
            binds += tlv(0x30, tlv(0x06, oidContent(found)) + tlv(value.first, value.second));
        }
    }
    if (error) {
        // A version 1 error answer carries the request's bindings.
        binds = list;
    }
    std::string body = tlv(0x02, id) + tlv(0x02, integerContent(error)) + tlv(0x02, integerContent(index)) +
                       tlv(0x30, binds);
    return tlv(0x30, tlv(0x02, version) + tlv(0x04, community) + tlv(0xA2, body));
}

} // namespace devsim
