// The simulated device's address book: record stores, the packets of port 9403 and USB, and the
// phone book's CSV file over HTTP.
#include "devsim/addressbook.h"

#include "devsim/frames.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace devsim {

namespace {

constexpr std::uint16_t kBookPort = 9403;

// Whether the bytes and the prefix agree as far as both go (false for an empty prefix).
bool startsWith(std::string_view in, const std::string& prefix)
{
    if (prefix.empty())
        return false;
    std::size_t n = std::min(in.size(), prefix.size());
    return in.substr(0, n) == std::string_view(prefix).substr(0, n);
}

// Sizes the record store to the entries.
void sizeRecords(AddressBookLayout& l)
{
    l.records.resize(l.totalEntries, std::string(2 + l.fieldsSize, '\0'));
    for (auto& r : l.records)
        r.resize(2 + l.fieldsSize, '\0');
}

// Takes the records of a write packet (behind its header) into the store.
void storePacket(AddressBookLayout& l, std::string_view packet)
{
    const std::size_t size = 4 + l.fieldsSize;
    std::size_t at = l.setHeader.size();
    for (std::uint32_t i = 0; i < l.totalEntries && at + size <= packet.size(); ++i, at += size) {
        unsigned entry = (std::uint8_t(packet[at]) << 8) | std::uint8_t(packet[at + 1]);
        if (entry == 0 || entry > l.totalEntries)
            break;
        l.records[entry - 1] = std::string(packet.substr(at + 2, size - 2));
    }
}

} // namespace

class AddressBookSim::Handler final : public FrameHandler {
public:
    Handler(AddressBookSim& sim, bool usb) : sim_(sim), usb_(usb) {}

    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        std::lock_guard<std::mutex> l(sim_.lock_);
        Result r = userFrame(in, consumed, reply);
        if (r != Result::NotMine || !usb_)
            return r;
        r = legacyFrame(sim_.phone_, in, consumed, reply);
        return r != Result::NotMine ? r : legacyFrame(sim_.email_, in, consumed, reply);
    }

private:
    // The read header, the records in entry order (or the scripted order) and, for a write, the status.
    Result userFrame(std::string_view in, std::size_t& consumed, std::string& reply)
    {
        AddressBookLayout& u = sim_.user_;
        if (startsWith(in, u.getRequest)) {
            if (in.size() < u.getRequest.size())
                return Result::NeedMore;
            consumed = u.getRequest.size();
            std::string data;
            std::vector<std::uint16_t> order = sim_.order_;
            if (order.empty())
                for (std::uint32_t i = 1; i <= u.totalEntries; ++i)
                    order.push_back(static_cast<std::uint16_t>(i));
            for (std::uint16_t e : order) {
                data += static_cast<char>(e >> 8);
                data += static_cast<char>(e & 0xFF);
                data +=
                    e >= 1 && e <= u.totalEntries ? u.records[e - 1] : std::string(2 + u.fieldsSize, '\0');
            }
            std::string header(u.replyHeaderSize >= 16 ? u.replyHeaderSize : 16, '\0');
            std::string length;
            putU32(length, static_cast<std::uint32_t>(data.size()));
            header.replace(12, 4, length);
            if (sim_.fault_ != Fault::None)
                data.resize(data.size() / 2);
            reply += header + data;
            return Result::Handled;
        }
        if (startsWith(in, u.setHeader)) {
            if (in.size() < u.setPacketSize)
                return Result::NeedMore;
            consumed = u.setPacketSize;
            sim_.writes_.emplace_back(in.substr(0, u.setPacketSize));
            if (sim_.status_ == 0)
                storePacket(u, in.substr(0, u.setPacketSize));
            reply += std::string(u.setReplySize >= 4 ? u.setReplySize - 4 : 0, '\0');
            putU32(reply, sim_.status_);
            return Result::Handled;
        }
        return Result::NotMine;
    }

    // A legacy book's read reply (header, records, padding) or write reply.
    Result legacyFrame(AddressBookLayout& b, std::string_view in, std::size_t& consumed, std::string& reply)
    {
        if (startsWith(in, b.getRequest)) {
            if (in.size() < b.getRequest.size())
                return Result::NeedMore;
            consumed = b.getRequest.size();
            std::string out(b.replyHeaderSize, '\0');
            for (std::uint32_t i = 0; i < b.totalEntries; ++i) {
                std::uint16_t e = static_cast<std::uint16_t>(i + 1);
                if (!sim_.order_.empty())
                    e = i < sim_.order_.size() ? sim_.order_[i] : 0;
                out += static_cast<char>(e >> 8);
                out += static_cast<char>(e & 0xFF);
                out += e >= 1 && e <= b.totalEntries ? b.records[e - 1] : std::string(2 + b.fieldsSize, '\0');
            }
            out.resize(std::max<std::size_t>(out.size(), b.replySize), '\0');
            out.resize(b.replySize);
            reply += out;
            return Result::Handled;
        }
        if (startsWith(in, b.setHeader)) {
            if (in.size() < b.setPacketSize)
                return Result::NeedMore;
            consumed = b.setPacketSize;
            sim_.writes_.emplace_back(in.substr(0, b.setPacketSize));
            storePacket(b, in.substr(0, b.setPacketSize));
            reply += std::string(b.setReplySize, '\0');
            return Result::Handled;
        }
        return Result::NotMine;
    }

    AddressBookSim& sim_;
    bool usb_;
};

AddressBookSim::~AddressBookSim()
{
    stop();
}

void AddressBookSim::setUserBook(AddressBookLayout layout)
{
    std::lock_guard<std::mutex> l(lock_);
    user_ = std::move(layout);
    sizeRecords(user_);
}

void AddressBookSim::setLegacyBooks(AddressBookLayout phone, AddressBookLayout email)
{
    std::lock_guard<std::mutex> l(lock_);
    phone_ = std::move(phone);
    email_ = std::move(email);
    sizeRecords(phone_);
    sizeRecords(email_);
}

// The user-based book's packets and sizes for a shape.
AddressBookLayout AddressBookSim::userBookLayout(const UserBookShape& s)
{
    const int total = s.individuals + s.faxGroups + s.emailGroups;
    const int fields = s.nameSize + s.numberSize + s.emailSize;
    AddressBookLayout l;
    l.getRequest = std::string("\x1b\x25\x00\x0a", 4);
    l.setHeader = std::string("\x1b\x26\x00\x00\x00\x01", 6);
    l.setPacketSize = static_cast<std::uint32_t>(6 + total * (4 + fields));
    l.setReplySize = 8;
    l.fieldsSize = static_cast<std::uint32_t>(fields);
    l.totalEntries = static_cast<std::uint32_t>(total);
    return l;
}

// Joins the device: its USB chain, its HTTP side and, with `tcp`, port 9403 of its address.
void AddressBookSim::attach(Device& device, bool tcp)
{
    device.addUsbHandler([this] { return std::make_unique<Handler>(*this, true); });
    device.setHttpHook([this](const HttpRecord& r, int& status, std::string& body, std::string& type) {
        std::string path = r.target.substr(0, r.target.find('?'));
        if (path != "/phone_book.csv" && path != "/FileDownload.cgi")
            return false;
        std::lock_guard<std::mutex> l(lock_);
        type = "text/plain";
        if (requireLogin_ && !(r.scheme == "Basic" && r.credentialsValid)) {
            status = 401;
            body = "401 Unauthorized";
            return true;
        }
        if (path == "/phone_book.csv") {
            status = r.method == "GET" ? 200 : 405;
            body = status == 200 ? csv_ : "";
            type = "text/csv";
            return true;
        }
        status = 400;
        if (r.method != "POST") {
            status = 405;
            return true;
        }
        for (const MultipartPart& p : r.parts)
            if (p.name == "pb_csv_download" && r.multipartClosed) {
                if (!refuseUpload_)
                    csv_ = p.content;
                status = 200;
            }
        body = status != 200 ? "bad upload"
               : refuseUpload_ ? "<html><body><Result>FAIL</Result></body></html>"
                               : "<html><body>OK</body></html>";
        return true;
    });
    if (!tcp)
        return;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kBookPort);
    ::inet_pton(AF_INET, device.ip().c_str(), &a.sin_addr);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 8) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("address book: cannot listen on " + device.ip() + ":9403");
    }
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// Accepts connections until stopped; one thread per connection.
void AddressBookSim::acceptLoop()
{
    for (;;) {
        pollfd p{listenFd_, POLLIN, 0};
        int n = ::poll(&p, 1, 50);
        std::lock_guard<std::mutex> l(lock_);
        if (stopping_)
            return;
        if (n <= 0)
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        sessionFds_.push_back(fd);
        sessions_.emplace_back([this, fd] { serve(fd); });
    }
}

// Runs one port 9403 connection through the book's frames.
void AddressBookSim::serve(int fd)
{
    FrameChain chain;
    chain.add(std::make_unique<Handler>(*this, false));
    char buf[65536];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        {
            std::lock_guard<std::mutex> l(lock_);
            tcpChunks_.emplace_back(buf, static_cast<std::size_t>(n));
        }
        std::string out = chain.feed(std::string_view(buf, static_cast<std::size_t>(n)));
        std::size_t at = 0;
        while (at < out.size()) {
            ssize_t w = ::send(fd, out.data() + at, out.size() - at, MSG_NOSIGNAL);
            if (w <= 0)
                break;
            at += static_cast<std::size_t>(w);
        }
        Fault fault;
        {
            std::lock_guard<std::mutex> l(lock_);
            fault = fault_;
        }
        if (!out.empty() && fault == Fault::CutShort)
            break;
    }
    ::shutdown(fd, SHUT_RDWR);
}

// Stops the listener, ends every connection and joins their threads.
void AddressBookSim::stop()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        stopping_ = true;
        for (int fd : sessionFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    if (acceptor_.joinable())
        acceptor_.join();
    for (auto& t : sessions_)
        if (t.joinable())
            t.join();
    sessions_.clear();
    for (int fd : sessionFds_)
        ::close(fd);
    sessionFds_.clear();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
}

void AddressBookSim::setStatus(std::uint32_t status)
{
    std::lock_guard<std::mutex> l(lock_);
    status_ = status;
}

void AddressBookSim::setFault(Fault fault)
{
    std::lock_guard<std::mutex> l(lock_);
    fault_ = fault;
}

void AddressBookSim::setEntryOrder(std::vector<std::uint16_t> order)
{
    std::lock_guard<std::mutex> l(lock_);
    order_ = std::move(order);
}

void AddressBookSim::setPhoneBookCsv(std::string csv)
{
    std::lock_guard<std::mutex> l(lock_);
    csv_ = std::move(csv);
}

void AddressBookSim::setRequireLogin(bool on)
{
    std::lock_guard<std::mutex> l(lock_);
    requireLogin_ = on;
}

// Refuses phone book uploads, or takes them again.
void AddressBookSim::setRefuseUpload(bool on)
{
    std::lock_guard<std::mutex> l(lock_);
    refuseUpload_ = on;
}

AddressBookLayout AddressBookSim::userBook() const
{
    std::lock_guard<std::mutex> l(lock_);
    return user_;
}

AddressBookLayout AddressBookSim::phoneBook() const
{
    std::lock_guard<std::mutex> l(lock_);
    return phone_;
}

AddressBookLayout AddressBookSim::emailBook() const
{
    std::lock_guard<std::mutex> l(lock_);
    return email_;
}

std::string AddressBookSim::phoneBookCsv() const
{
    std::lock_guard<std::mutex> l(lock_);
    return csv_;
}

std::vector<std::string> AddressBookSim::userWrites() const
{
    std::lock_guard<std::mutex> l(lock_);
    return writes_;
}

std::vector<std::string> AddressBookSim::tcpReads() const
{
    std::lock_guard<std::mutex> l(lock_);
    return tcpChunks_;
}

} // namespace devsim
