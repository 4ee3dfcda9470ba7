// The listeners of a simulated device: HTTP, the raw port and the USB side, on one I/O thread.
#include "devsim/device.h"

#include "cloexec.h"

#include "devsim/frames.h"
#include "devsim/multipart.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"

#include "plat/clock.h"
#include "plat/hex.h"
#include "plat/usb.h"

#include <functional>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// The device's lock file beside its socket, as a device node stands for a real device: the file
// its users lock to have the device to themselves, open to whoever may reach the socket. It is
// kept across restarts, so that a lock taken on it stays the lock of the device.
void makeUsbLockFile(const std::filesystem::path& socket)
{
    const std::string lock = socket.string() + ".lock";
    const int fd = ::open(lock.c_str(), O_CREAT | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot make " + lock + ": " + std::strerror(errno));
    struct stat st{};
    if (::stat(socket.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 0666);
    ::close(fd);
}

} // namespace

namespace devsim {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using unix_socket = asio::local::stream_protocol;
using boost::system::error_code;

constexpr std::uint64_t kBodyLimit = 64ull * 1024 * 1024;

// A USB record of one kind with nothing else.
devsim::UsbRecord usbRecord(devsim::UsbRecord::Kind kind)
{
    devsim::UsbRecord r;
    r.kind = kind;
    return r;
}

} // namespace

struct Device::Impl {
    Description d;
    Options o;
    Recorder rec;
    std::unique_ptr<asio::io_context> io;
    std::optional<tcp::acceptor> httpAcceptor, rawAcceptor, faxAcceptor;
    std::unique_ptr<FaxSim> fax; // the fax unit, when the description has one
    std::uint16_t faxPort = 0;
    std::optional<unix_socket::acceptor> usbAcceptor;
    std::thread thread;
    bool running = false;
    std::uint16_t httpPort = 0, rawPort = 0;
    std::vector<std::function<std::unique_ptr<FrameHandler>()>> rawExtra, usbExtra;
    Device::HttpHook httpHook;
    std::atomic<int> open{0};
    std::unique_ptr<PjlResponder> pjl;
    bool pjlAttached = false;
    std::atomic<bool> refusing{false};
    std::uint64_t refuseUntil = 0;
    std::optional<asio::steady_timer> restartTimer;
    std::unique_ptr<SnmpAgent> snmpAgent;
    std::unique_ptr<SnmpResponder> snmpResponder;
    std::mutex usbStatusLock;
    std::optional<std::string> usbStatus;           // the status request's reply set while running
    std::map<std::uint32_t, std::string> usbVendor; // (code << 16 | value) -> reply set while running
    std::set<std::uint32_t> usbRefused;             // (code << 16 | value) the device refuses
    std::optional<std::uint64_t> usbAwakeAt;        // a sleeper's wake-up time once it was asked to wake

    // State touched only on the I/O thread.
    std::map<std::string, int> attempts;
    std::map<std::string, unsigned long> nonces; // Digest nonces given, with the last count used
    int connections = 0;
    std::size_t logins = 0;
    std::optional<FrameChain> usbChain;
    std::string usbQueue; // bytes the device has for the bulk IN side

    Impl(Description desc, Options opt) : d(std::move(desc)), o(std::move(opt)) {}

    http::response<http::string_body> answer(const http::request<http::string_body>& req);
    std::string newNonce();
    bool digestValid(std::string_view value, const std::string& method, const std::string& target,
                     std::string& user);
    void acceptHttp();
    void acceptRaw();
    void acceptFax();
    // Serves the fax unit's notify table as it is now on the SNMP responder.
    void publishNotifyTable();
    void acceptUsb();
    std::uint8_t usbMessage(std::uint8_t op, const std::string& payload, std::string& reply, bool& opened);
    void setRefusing(std::uint64_t ms);
    // Port 9100's receive buffer: the fax unit's, else the options'.
    int rawReceiveBuffer() const
    {
        return fax && d.fax.receiveBuffer > 0 ? d.fax.receiveBuffer : o.rawReceiveBuffer;
    }
    void watchRestart();
    bool asleep();
    bool sleeperReply(std::uint8_t code, std::uint16_t value, std::string& reply);
};

namespace {

// The request path without its query.
std::string pathOf(std::string_view target)
{
    return std::string(target.substr(0, target.find('?')));
}

// Bytes as lower-case hexadecimal text.
std::string hexText(const unsigned char* p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// The MD5 of a text in lower-case hexadecimal.
std::string md5Hex(const std::string& text)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(text.data(), text.size(), out, &n, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    return hexText(out, n);
}

// The parameters of a Digest credential ("name=token" or "name=\"quoted\"", comma-separated), names
// in lower case; a repeated name makes the whole value unusable (empty result).
std::map<std::string, std::string> digestParams(std::string_view v)
{
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && (v[i] == ' ' || v[i] == '\t' || v[i] == ','))
            ++i;
        std::size_t eq = v.find('=', i);
        if (i >= v.size() || eq == std::string_view::npos)
            break;
        std::string name(v.substr(i, eq - i));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        name = plat::toLowerAscii(name);
        i = eq + 1;
        while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
            ++i;
        std::string value;
        if (i < v.size() && v[i] == '"') {
            for (++i; i < v.size() && v[i] != '"'; ++i) {
                if (v[i] == '\\' && i + 1 < v.size())
                    ++i;
                value += v[i];
            }
            if (i >= v.size())
                return {}; // an open quote
            ++i;
        } else {
            std::size_t end = v.find(',', i);
            value =
                std::string(v.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.pop_back();
            i = end == std::string_view::npos ? v.size() : end;
        }
        if (!out.emplace(name, value).second)
            return {};
    }
    return out;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket s, Device::Impl& impl) : sock_(std::move(s)), impl_(impl) { ++impl_.open; }
    ~HttpSession() { --impl_.open; }

    // Reads the next request's header.
    void readHeader()
    {
        parser_.emplace();
        parser_->body_limit(kBodyLimit);
        http::async_read_header(sock_, buf_, *parser_,
                                [self = shared_from_this()](error_code ec, std::size_t) {
                                    if (!ec)
                                        self->afterHeader();
                                });
    }

private:
    // Answers "Expect: 100-continue" before the body is read.
    void afterHeader()
    {
        const auto& req = parser_->get();
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            auto cont =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
            http::async_write(sock_, *cont, [self = shared_from_this(), cont](error_code ec, std::size_t) {
                if (!ec)
                    self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody()
    {
        http::async_read(sock_, buf_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
            if (!ec)
                self->reply();
        });
    }

    void reply()
    {
        auto req = parser_->release();
        const HttpPath* path = impl_.d.findPath(pathOf(std::string(req.target())));
        auto res = std::make_shared<http::response<http::string_body>>(impl_.answer(req));
        if (!path || path->serve == HttpPath::Serve::Normal)
            path = &impl_.d.httpDefault;
        if (path->serve == HttpPath::Serve::Silent)
            return waitForClose();
        if (path->serve == HttpPath::Serve::Drip)
            return startDrip(*res, path->dripMs);
        if (path->serve == HttpPath::Serve::Cut)
            return sendCut(*res);
        if (path->serve == HttpPath::Serve::Endless)
            return startEndless(*res, path->endlessBytes);
        if (path->serve == HttpPath::Serve::Stall)
            return sendStalled(*res, path->stallBytes);
        const bool hold = path->serve == HttpPath::Serve::Hold;
        res->keep_alive(hold || req.keep_alive());
        res->prepare_payload();
        http::async_write(sock_, *res, [self = shared_from_this(), res, hold](error_code ec, std::size_t) {
            if (ec)
                return;
            if (hold)
                return self->waitForClose();
            if (res->need_eof()) {
                error_code ignored;
                self->sock_.shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->readHeader();
        });
    }

    // Answers nothing and keeps the connection until the client closes it.
    void waitForClose()
    {
        sock_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](error_code ec, std::size_t) {
            if (!ec)
                self->waitForClose();
        });
    }

    // Sends the answer's status and headers with a long announced length, then its body (or "x")
    // one byte every `ms` milliseconds until the client goes.
    void startDrip(const http::response<http::string_body>& res, unsigned ms)
    {
        dripMs_ = ms;
        dripBody_ = res.body().empty() ? std::string("x") : res.body();
        auto head = std::make_shared<std::string>(
            "HTTP/1.1 " + std::to_string(res.result_int()) + " " + std::string(res.reason()) +
            "\r\nContent-Type: " + std::string(res[http::field::content_type]) +
            "\r\nContent-Length: 1048576\r\n\r\n");
        asio::async_write(sock_, asio::buffer(*head),
                          [self = shared_from_this(), head](error_code ec, std::size_t) {
                              if (!ec)
                                  self->dripNext();
                          });
    }

    // Sends the status, the headers with the whole body's length and the first half of the body,
    // then closes the connection.
    void sendCut(const http::response<http::string_body>& res)
    {
        const std::string& body = res.body();
        auto out = std::make_shared<std::string>(
            "HTTP/1.1 " + std::to_string(res.result_int()) + " " + std::string(res.reason()) +
            "\r\nContent-Type: " + std::string(res[http::field::content_type]) + "\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body.substr(0, body.size() / 2));
        asio::async_write(sock_, asio::buffer(*out),
                          [self = shared_from_this(), out](error_code, std::size_t) {
                              error_code ignored;
                              self->sock_.shutdown(tcp::socket::shutdown_both, ignored);
                              self->sock_.close(ignored);
                          });
    }

    // Sends the status, the headers with the whole body's length (at least one byte more than
    // `sent`) and the first `sent` bytes of the body, then nothing more while the connection stays.
    void sendStalled(const http::response<http::string_body>& res, std::size_t sent)
    {
        std::string body = res.body();
        if (body.size() <= sent)
            body.resize(sent + 1, ' ');
        auto out = std::make_shared<std::string>(
            "HTTP/1.1 " + std::to_string(res.result_int()) + " " + std::string(res.reason()) +
            "\r\nContent-Type: " + std::string(res[http::field::content_type]) + "\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, sent));
        asio::async_write(sock_, asio::buffer(*out), [self = shared_from_this(), out](error_code ec, std::size_t) {
            if (!ec)
                self->waitForClose();
        });
    }

    // Sends the answer's status and headers without a length, then body bytes (the body repeated, or
    // "x") 64 KB at a time until the client goes or `limit` bytes (0: no limit) were sent.
    void startEndless(const http::response<http::string_body>& res, std::uint64_t limit)
    {
        endlessLeft_ = limit;
        const std::string unit = res.body().empty() ? std::string("x") : res.body();
        endlessBlock_.clear();
        while (endlessBlock_.size() < 64 * 1024)
            endlessBlock_ += unit;
        auto head = std::make_shared<std::string>(
            "HTTP/1.1 " + std::to_string(res.result_int()) + " " + std::string(res.reason()) +
            "\r\nContent-Type: " + std::string(res[http::field::content_type]) +
            "\r\nConnection: close\r\n\r\n");
        asio::async_write(
            sock_, asio::buffer(*head),
            [self = shared_from_this(), head, limited = limit != 0](error_code ec, std::size_t) {
                if (!ec)
                    self->endlessNext(limited);
            });
    }

    // Sends the next block of the endless body; with `limited`, only what is left and then closes.
    void endlessNext(bool limited)
    {
        std::size_t n = endlessBlock_.size();
        if (limited) {
            if (endlessLeft_ == 0) {
                error_code ignored;
                sock_.shutdown(tcp::socket::shutdown_both, ignored);
                sock_.close(ignored);
                return;
            }
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, endlessLeft_));
            endlessLeft_ -= n;
        }
        asio::async_write(sock_, asio::buffer(endlessBlock_.data(), n),
                          [self = shared_from_this(), limited](error_code ec, std::size_t) {
                              if (!ec)
                                  self->endlessNext(limited);
                          });
    }

    // Waits, then sends the next body byte.
    void dripNext()
    {
        if (!timer_)
            timer_.emplace(sock_.get_executor());
        timer_->expires_after(std::chrono::milliseconds(dripMs_));
        timer_->async_wait([self = shared_from_this()](error_code ec) {
            if (ec)
                return;
            self->dripByte_ = self->dripBody_[self->dripPos_++ % self->dripBody_.size()];
            asio::async_write(self->sock_, asio::buffer(&self->dripByte_, 1),
                              [self](error_code ec2, std::size_t) {
                                  if (!ec2)
                                      self->dripNext();
                              });
        });
    }

    tcp::socket sock_;
    Device::Impl& impl_;
    beast::flat_buffer buf_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::array<char, 4096> drain_{};
    std::optional<asio::steady_timer> timer_;
    unsigned dripMs_ = 1000;
    std::string dripBody_;
    std::size_t dripPos_ = 0;
    char dripByte_ = 0;
    std::string endlessBlock_;
    std::uint64_t endlessLeft_ = 0;
};

class RawSession : public std::enable_shared_from_this<RawSession> {
public:
    RawSession(tcp::socket s, Device::Impl& impl, int number, std::uint16_t port, FrameChain chain)
        : sock_(std::move(s)), impl_(impl), number_(number), port_(port), chain_(std::move(chain)),
          timer_(sock_.get_executor())
    {
        ++impl_.open;
    }
    ~RawSession() { --impl_.open; }

    // Records each chunk as it comes and sends back what the handlers answer, late, cut short or
    // in place of a reset when a handler asks so.
    void read()
    {
        sock_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](error_code ec, std::size_t n) {
            if (ec)
                return;
            if (self->impl_.o.recordRawBytes)
                self->impl_.rec.add(TcpRecord{self->port_, self->number_, std::string(self->buf_.data(), n)});
            self->take(std::string_view(self->buf_.data(), n));
        });
    }

private:
    // Feeds the bytes (none: those held back) and answers; a frame that holds back what follows
    // has it taken once its delay passed, before anything more is read.
    void take(std::string_view chunk)
    {
        auto self = shared_from_this();
        {
            auto out = std::make_shared<std::string>(self->chain_.feed(chunk));
            FrameHandler::Control control = self->chain_.takeControl();
            if (control.hold) {
                self->timer_.expires_after(std::chrono::milliseconds(control.delayMs));
                self->timer_.async_wait([self, out](error_code ec2) {
                    if (ec2)
                        return;
                    if (!out->empty())
                        self->sendThen(out, [self] { self->take({}); });
                    else
                        self->take({});
                });
                return;
            }
            if (control.reset) {
                error_code ignored;
                self->sock_.set_option(asio::socket_base::linger(true, 0), ignored);
                self->sock_.close(ignored);
                return;
            }
            if (out->empty())
                return control.close ? self->closeNow() : self->read();
            if (control.delayMs) {
                self->timer_.expires_after(std::chrono::milliseconds(control.delayMs));
                self->timer_.async_wait([self, out, control](error_code ec2) {
                    if (!ec2)
                        self->send(out, control.close);
                });
                return;
            }
            self->send(out, control.close);
        }
    }

    void sendThen(const std::shared_ptr<std::string>& out, std::function<void()> then)
    {
        asio::async_write(sock_, asio::buffer(*out),
                          [self = shared_from_this(), out, then](error_code ec2, std::size_t) {
                              if (!ec2)
                                  then();
                          });
    }
    void send(const std::shared_ptr<std::string>& out, bool closeAfter)
    {
        asio::async_write(sock_, asio::buffer(*out),
                          [self = shared_from_this(), out, closeAfter](error_code ec2, std::size_t) {
                              if (ec2)
                                  return;
                              if (closeAfter)
                                  return self->closeNow();
                              self->read();
                          });
    }
    void closeNow()
    {
        error_code ignored;
        sock_.shutdown(tcp::socket::shutdown_both, ignored);
        sock_.close(ignored);
    }

    tcp::socket sock_;
    Device::Impl& impl_;
    int number_;
    std::uint16_t port_;
    FrameChain chain_;
    asio::steady_timer timer_;
    std::array<char, 65536> buf_{};
};

class UsbSession : public std::enable_shared_from_this<UsbSession> {
public:
    UsbSession(unix_socket::socket s, Device::Impl& impl) : sock_(std::move(s)), impl_(impl) {}

    // Reads one message: kind, 4-byte length, payload.
    void read()
    {
        asio::async_read(sock_, asio::buffer(head_), [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec)
                return self->lost();
            std::uint32_t n = getU32(std::string_view(self->head_.data(), 5), 1);
            if (n > plat::usbwire::kMaxPayload)
                return self->lost();
            self->payload_.assign(n, '\0');
            asio::async_read(self->sock_, asio::buffer(self->payload_), [self](error_code ec2, std::size_t) {
                if (ec2)
                    return self->lost();
                std::string body;
                std::uint8_t st = self->impl_.usbMessage(static_cast<std::uint8_t>(self->head_[0]),
                                                         self->payload_, body, self->opened_);
                auto out = std::make_shared<std::string>(1, static_cast<char>(st));
                putU32(*out, static_cast<std::uint32_t>(body.size()));
                *out += body;
                asio::async_write(self->sock_, asio::buffer(*out), [self, out](error_code ec3, std::size_t) {
                    if (!ec3)
                        self->read();
                });
            });
        });
    }

private:
    // A client that went away without closing counts as a close.
    void lost()
    {
        if (opened_)
            impl_.rec.add(usbRecord(UsbRecord::Kind::Close));
        opened_ = false;
    }

    unix_socket::socket sock_;
    Device::Impl& impl_;
    std::array<char, 5> head_{};
    std::string payload_;
    bool opened_ = false;
};

} // namespace

// Chooses the answer to one request and records what came.
http::response<http::string_body> Device::Impl::answer(const http::request<http::string_body>& req)
{
    HttpRecord r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    for (const auto& f : req) {
        std::string name(f.name_string()), value(f.value());
        if (beast::iequals(name, "Authorization")) {
            const std::string v = value;
            if (v.size() > 6 && beast::iequals(v.substr(0, 6), "Basic ")) {
                r.scheme = "Basic";
                std::string decoded;
                r.credentialsSent = decodeBase64(std::string_view(v).substr(6), decoded);
                std::size_t colon = decoded.find(':');
                r.user = decoded.substr(0, colon);
                std::string password = colon == std::string::npos ? "" : decoded.substr(colon + 1);
                r.credentialsValid = r.credentialsSent && r.user == d.userId && password == d.password;
                value = "Basic <redacted>";
            } else if (v.size() > 7 && beast::iequals(v.substr(0, 7), "Digest ")) {
                r.scheme = "Digest";
                r.credentialsSent = true;
                r.credentialsValid = digestValid(std::string_view(v).substr(7), r.method, r.target, r.user);
                value = "Digest <redacted>";
            } else {
                r.scheme = v.substr(0, v.find(' '));
                value = "<redacted>";
            }
        }
        r.headers.emplace_back(std::move(name), std::move(value));
    }
    r.body = req.body();
    r.boundary = multipartBoundary(std::string(req[http::field::content_type]));
    if (!r.boundary.empty())
        r.parts = parseMultipart(r.body, r.boundary, r.multipartClosed);

    const std::string path = pathOf(r.target);
    r.attempt = ++attempts[path];
    const HttpPath* p = d.findPath(path);

    http::response<http::string_body> res;
    res.version(req.version());
    std::string type = "text/html";
    std::optional<std::string> body;
    int status;
    std::string hooked;
    if (httpHook && httpHook(r, status, hooked, type)) {
        body = hooked;
    } else if (!p) {
        status = 404;
    } else if (!p->method.empty() && !beast::iequals(p->method, r.method)) {
        status = 405;
    } else if ((p->basicAuth && !(r.scheme == "Basic" && r.credentialsValid)) ||
               (p->digestAuth && !(r.scheme == "Digest" && r.credentialsValid))) {
        status = 401;
    } else {
        HttpAnswer a;
        if (!p->answers.empty())
            a = p->answers[std::min<std::size_t>(r.attempt - 1, p->answers.size() - 1)];
        status = a.status;
        if (a.location)
            res.set(http::field::location, *a.location);
        body = a.body;
        if (!body && status == 200 && d.configuration && path == "/QVR/QVR.XML") {
            body = d.configuration->document();
            type = p->type;
        } else if (!body && status == 200 && p->hasDocument) {
            body = p->document;
            type = p->type;
        }
        if (status == 200 && d.configuration && !a.refuse)
            for (const MultipartPart& part : r.parts) {
                if (part.name != "qvr_download")
                    continue;
                if (d.configuration->takes(part.content)) {
                    d.configuration->merge(part.content);
                } else {
                    body = "<root><Result>FAIL</Result></root>";
                    type = "text/xml";
                }
            }
        if (!a.type.empty())
            type = a.type;
    }
    if (status == 401 && p && p->digestAuth)
        res.set(http::field::www_authenticate, "Digest realm=\"" + d.model +
                                                   "\", qop=\"auth\", algorithm=MD5, nonce=\"" + newNonce() +
                                                   "\", opaque=\"qvr\"");
    else if (status == 401)
        res.set(http::field::www_authenticate, "Basic realm=\"" + d.model + "\"");
    res.result(static_cast<unsigned>(status));
    res.set(http::field::content_type, type);
    res.body() = body ? *body
                      : "<html><body>" + std::to_string(status) + " " +
                            std::string(http::obsolete_reason(static_cast<http::status>(status))) +
                            "</body></html>";
    r.status = status;
    rec.add(r);
    return res;
}

// A fresh random Digest nonce, remembered for the responses that use it.
std::string Device::Impl::newNonce()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for a nonce");
    std::string nonce = hexText(bytes, sizeof bytes);
    if (nonces.size() >= 4096)
        nonces.erase(nonces.begin());
    nonces[nonce] = 0;
    return nonce;
}

// Checks a Digest response (RFC 7616, MD5, qop "auth"): the configured user and realm, a nonce this
// device gave with a count above the last one used, the request's own target and method, and the
// response computed from the configured password. `user` gets the user id it named.
bool Device::Impl::digestValid(std::string_view value, const std::string& method, const std::string& target,
                               std::string& user)
{
    auto p = digestParams(value);
    user = p["username"];
    const std::string& nonce = p["nonce"];
    const std::string& nc = p["nc"];
    const std::string& response = p["response"];
    auto given = nonces.find(nonce);
    if (given == nonces.end() || p["realm"] != d.model || p["uri"] != target || p["qop"] != "auth" ||
        p["cnonce"].empty() || (!p["algorithm"].empty() && !beast::iequals(p["algorithm"], "MD5")))
        return false;
    if (nc.size() != 8 || nc.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
        response.size() != 32)
        return false;
    unsigned long count = std::stoul(nc, nullptr, 16);
    if (count <= given->second)
        return false; // a replayed count
    given->second = count;
    const std::string ha1 = md5Hex(user + ":" + d.model + ":" + d.password);
    const std::string ha2 = md5Hex(method + ":" + target);
    const std::string expected = md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + p["cnonce"] + ":auth:" + ha2);
    return user == d.userId && beast::iequals(response, expected);
}

void Device::Impl::acceptHttp()
{
    httpAcceptor->async_accept([this](error_code ec, tcp::socket s) {
        if (ec)
            return;
        keepFromChildren(s);
        std::make_shared<HttpSession>(std::move(s), *this)->readHeader();
        acceptHttp();
    });
}

void Device::Impl::acceptRaw()
{
    rawAcceptor->async_accept([this](error_code ec, tcp::socket s) {
        if (ec || !rawAcceptor)
            return;
        keepFromChildren(s);
        FrameChain chain = makeRawPortChain(d, logins);
        for (auto& make : rawExtra)
            chain.add(make());
        if (fax)
            chain.addFront(fax->makeHandler());
        std::make_shared<RawSession>(std::move(s), *this, ++connections, rawPort, std::move(chain))->read();
        acceptRaw();
    });
}

void Device::Impl::acceptFax()
{
    faxAcceptor->async_accept([this](error_code ec, tcp::socket s) {
        if (ec || !faxAcceptor)
            return;
        keepFromChildren(s);
        FrameChain chain;
        chain.add(fax->makeHandler());
        std::make_shared<RawSession>(std::move(s), *this, ++connections, faxPort, std::move(chain))->read();
        acceptFax();
    });
}

void Device::Impl::acceptUsb()
{
    usbAcceptor->async_accept([this](error_code ec, unix_socket::socket s) {
        if (ec)
            return;
        keepFromChildren(s);
        std::make_shared<UsbSession>(std::move(s), *this)->read();
        acceptUsb();
    });
}

// Carries out one loopback USB message; returns the status byte and fills the reply.
std::uint8_t Device::Impl::usbMessage(std::uint8_t op, const std::string& payload, std::string& reply,
                                      bool& opened)
{
    using plat::UsbStatus;
    namespace w = plat::usbwire;
    auto status = [](UsbStatus s) { return static_cast<std::uint8_t>(s); };
    UsbRecord r;
    switch (op) {
    case w::Open: {
        if (payload.size() != 4)
            return status(UsbStatus::BadInput);
        std::uint16_t vid =
            static_cast<std::uint16_t>((std::uint8_t(payload[0]) << 8) | std::uint8_t(payload[1]));
        std::uint16_t pid =
            static_cast<std::uint16_t>((std::uint8_t(payload[2]) << 8) | std::uint8_t(payload[3]));
        if (vid != d.usb.vendorId || pid != d.usb.productId || refusing)
            return status(UsbStatus::NoDevice);
        opened = true;
        // A new session starts clean: what an earlier one left unread or half-sent is gone.
        usbQueue.clear();
        usbChain->discardPending();
        r.kind = UsbRecord::Kind::Open;
        r.data = payload;
        rec.add(r);
        return status(UsbStatus::Ok);
    }
    case w::Close:
        if (opened)
            rec.add(usbRecord(UsbRecord::Kind::Close));
        opened = false;
        return status(UsbStatus::Ok);
    case w::Describe:
        // What a port list sees of the device, whether or not it is open.
        if (refusing)
            return status(UsbStatus::NoDevice);
        reply.push_back(static_cast<char>(d.usb.vendorId >> 8));
        reply.push_back(static_cast<char>(d.usb.vendorId));
        reply.push_back(static_cast<char>(d.usb.productId >> 8));
        reply.push_back(static_cast<char>(d.usb.productId));
        reply += d.usb.serial;
        reply.push_back('\0');
        reply += d.usb.productName;
        reply.push_back('\0');
        reply += d.usb.manufacturer;
        return status(UsbStatus::Ok);
    default:
        break;
    }
    if (!opened)
        return status(UsbStatus::NotOpen);
    switch (op) {
    case w::Write: {
        if (payload.size() < 4)
            return status(UsbStatus::BadInput);
        r.kind = UsbRecord::Kind::Write;
        r.timeoutMs = getU32(payload, 0);
        r.data = payload.substr(4);
        // A device with a small buffer takes the front of the write and lets the rest time out.
        const bool limited = d.usb.writeLimit && r.data.size() > d.usb.writeLimit;
        if (limited)
            r.data.resize(d.usb.writeLimit);
        rec.add(r);
        if (d.usb.failWrites)
            return status(UsbStatus::Failed);
        usbQueue += usbChain->feed(r.data);
        if (!limited)
            return status(UsbStatus::Ok);
        putU32(reply, d.usb.writeLimit);
        return status(UsbStatus::Timeout);
    }
    case w::Read: {
        if (payload.size() != 8)
            return status(UsbStatus::BadInput);
        r.kind = UsbRecord::Kind::Read;
        r.timeoutMs = getU32(payload, 0);
        r.length = getU32(payload, 4);
        std::size_t n = std::min<std::size_t>(r.length, usbQueue.size());
        reply = usbQueue.substr(0, n);
        usbQueue.erase(0, n);
        r.data = reply;
        rec.add(r);
        return status(n || r.length == 0 ? UsbStatus::Ok : UsbStatus::Timeout);
    }
    case w::DeviceId:
        r.kind = UsbRecord::Kind::DeviceId;
        rec.add(r);
        if (!d.usb.deviceId)
            return status(UsbStatus::Failed);
        reply = *d.usb.deviceId;
        return status(UsbStatus::Ok);
    case w::Vendor: {
        if (payload.size() != 7)
            return status(UsbStatus::BadInput);
        r.kind = UsbRecord::Kind::Vendor;
        r.data = payload.substr(0, 3);
        r.length = getU32(payload, 3);
        rec.add(r);
        std::uint16_t value =
            static_cast<std::uint16_t>((std::uint8_t(payload[1]) << 8) | std::uint8_t(payload[2]));
        const auto code = static_cast<std::uint8_t>(payload[0]);
        std::optional<std::string> changed;
        {
            std::lock_guard<std::mutex> l(usbStatusLock);
            if (usbRefused.count((std::uint32_t(code) << 16) | value))
                return status(UsbStatus::Failed);
            if (auto it = usbVendor.find((std::uint32_t(code) << 16) | value); it != usbVendor.end())
                changed = it->second;
            else if (code == 0x02 && value == 0)
                changed = usbStatus;
        }
        if (!changed && code == 0x1E && fax && fax->keepsNotifyTables())
            changed = notifyTableReply(fax->usbNotifyTable(), value);
        if (changed)
            reply = *changed;
        else if (!vendorReply(d, code, value, reply) && !sleeperReply(code, value, reply))
            return status(UsbStatus::Failed);
        if (code == 0x02 && value == 0 && d.usb.sleepWakeMs && asleep()) {
            // Asleep: status bytes 1 to 3 say so, whatever the status is.
            if (reply.size() < 8)
                reply.resize(8, '\0');
            reply.replace(1, 3, "\xAA\xAA\xAA");
        }
        reply.resize(std::min<std::size_t>(reply.size(), r.length));
        return status(UsbStatus::Ok);
    }
    case w::Timeouts:
        if (payload.size() != 20)
            return status(UsbStatus::BadInput);
        r.kind = UsbRecord::Kind::Timeouts;
        r.whole = getU32(payload, 0);
        r.write = getU32(payload, 4);
        r.read = getU32(payload, 8);
        r.between = getU32(payload, 12);
        r.retries = static_cast<std::int32_t>(getU32(payload, 16));
        rec.add(r);
        return status(UsbStatus::Ok);
    default:
        return status(UsbStatus::BadInput);
    }
}

void Device::Impl::publishNotifyTable()
{
    if (!snmpResponder || !fax)
        return;
    const std::string table = fax->notifyTable();
    SnmpValue v;
    v.oid = snmpoid::kFaxNotifyTable;
    v.type = "hex";
    v.value = plat::hexEncode(table.data(), table.size());
    snmpResponder->set(v);
}

// Whether a power-save sleeper is asleep: until woken and its wake time has passed.
bool Device::Impl::asleep()
{
    std::lock_guard<std::mutex> l(usbStatusLock);
    return !usbAwakeAt || plat::tickMs() < *usbAwakeAt;
}

// A sleeper's own replies where the description has none: "PWRNAP" to the power-save query, eight
// zero status bytes, an empty one to the wake request (which starts the wake-up); false for the other
// requests and for a device that does not sleep.
bool Device::Impl::sleeperReply(std::uint8_t code, std::uint16_t value, std::string& reply)
{
    if (!d.usb.sleepWakeMs)
        return false;
    if (code == 0x02 && value == 0) {
        reply.assign(8, '\0');
        return true;
    }
    if (code == 0xE0 && value == 0x0100) {
        reply = "PWRNAP";
        return true;
    }
    if (code == 0x99 && value == 0) {
        std::lock_guard<std::mutex> l(usbStatusLock);
        if (!usbAwakeAt)
            usbAwakeAt = plat::tickMs() + *d.usb.sleepWakeMs;
        reply.clear();
        return true;
    }
    return false;
}

Device::Device(Description description, Options options)
    : impl_(std::make_unique<Impl>(std::move(description), std::move(options)))
{
    if (impl_->d.configuration)
        impl_->d.configuration = impl_->d.configuration->clone();
    if (impl_->d.solution)
        impl_->d.solution = impl_->d.solution->clone();
    impl_->pjl = std::make_unique<PjlResponder>(impl_->d.pjl, *this);
    if (impl_->d.fax.present)
        impl_->fax = std::make_unique<FaxSim>(impl_->d.fax);
}

Device::~Device()
{
    stop();
}

// Binds a TCP listener on the device's address; a receive buffer other than 0 is its connections'.
static tcp::acceptor listenTcp(asio::io_context& io, const std::string& ip, std::uint16_t port,
                               int receiveBuffer = 0)
{
    try {
        tcp::endpoint ep(asio::ip::make_address(ip), port);
        tcp::acceptor a(io);
        openCloexec(a, ep.protocol());
        a.set_option(asio::socket_base::reuse_address(true));
        if (receiveBuffer > 0)
            a.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
        a.bind(ep);
        a.listen();
        return a;
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot listen on " + ip + ":" + std::to_string(port) + ": " + e.what());
    }
}

// Closes the raw port for `ms` milliseconds (0: opens it again); on the I/O thread.
void Device::Impl::setRefusing(std::uint64_t ms)
{
    if (ms == 0) {
        refusing = false;
        restartTimer.reset();
        if (!rawAcceptor && io) {
            rawAcceptor.emplace(listenTcp(*io, o.ip, rawPort, rawReceiveBuffer()));
            acceptRaw();
        }
        return;
    }
    refusing = true;
    std::uint64_t now = plat::tickMs();
    refuseUntil = ms > UINT64_MAX - now ? UINT64_MAX : now + ms;
    rawAcceptor.reset();
    restartTimer.emplace(*io);
    watchRestart();
}

// Ends the refusal once its time has passed on the clock in force.
void Device::Impl::watchRestart()
{
    restartTimer->expires_after(std::chrono::milliseconds(5));
    restartTimer->async_wait([this](error_code ec) {
        if (ec || !refusing)
            return;
        if (plat::tickMs() >= refuseUntil)
            return setRefusing(0);
        watchRestart();
    });
}

void Device::start()
{
    Impl& m = *impl_;
    if (m.running)
        return;
    if (!m.pjlAttached) {
        // The PJL responder comes last, so handlers added from outside see PJL lines first.
        PjlResponder* p = m.pjl.get();
        m.rawExtra.push_back([p] { return p->makeHandler(false); });
        m.usbExtra.push_back([p] { return p->makeHandler(true); });
        m.pjlAttached = true;
    }
    m.io = std::make_unique<asio::io_context>();
    m.attempts.clear();
    m.usbQueue.clear();
    m.usbChain.emplace(makeUsbChain(m.d, m.logins));
    for (auto& make : m.usbExtra)
        m.usbChain->add(make());
    if (m.fax)
        m.usbChain->addFront(m.fax->makeHandler());
    if (!m.o.recordDir.empty()) {
        m.rec.setFolder(m.o.recordDir);
        if (m.fax)
            m.fax->setRecordFolder(m.o.recordDir);
    }
    // A fax unit that reports outcomes in turn keeps its SNMP notify object current, which only
    // devsim's own responder can serve.
    const bool notifies = m.fax && m.fax->keepsNotifyTables() && m.d.snmp.present;
    try {
        m.httpAcceptor.emplace(listenTcp(*m.io, m.o.ip, m.o.httpPort));
        m.httpPort = m.httpAcceptor->local_endpoint().port();
        const int faxBuffer = m.fax ? m.d.fax.receiveBuffer : 0;
        m.rawAcceptor.emplace(listenTcp(*m.io, m.o.ip, m.o.rawPort, m.rawReceiveBuffer()));
        m.rawPort = m.rawAcceptor->local_endpoint().port();
        if (m.fax && m.d.fax.fax3) {
            m.faxAcceptor.emplace(listenTcp(*m.io, m.o.ip, m.o.faxPort, faxBuffer));
            m.faxPort = m.faxAcceptor->local_endpoint().port();
        }
        if (!m.o.usbSocket.empty()) {
            std::error_code fec;
            if (std::filesystem::is_socket(m.o.usbSocket, fec))
                std::filesystem::remove(m.o.usbSocket, fec);
            try {
                const unix_socket::endpoint ep(m.o.usbSocket.string());
                m.usbAcceptor.emplace(*m.io);
                openCloexec(*m.usbAcceptor, ep.protocol());
                m.usbAcceptor->bind(ep);
                m.usbAcceptor->listen();
                makeUsbLockFile(m.o.usbSocket);
            } catch (const std::exception& e) {
                throw std::runtime_error("cannot listen on " + m.o.usbSocket.string() + ": " + e.what());
            }
        }
    } catch (...) {
        m.httpAcceptor.reset();
        m.rawAcceptor.reset();
        m.faxAcceptor.reset();
        m.usbAcceptor.reset();
        m.io.reset();
        throw;
    }
    try {
        if (m.d.snmp.present && (m.o.snmpResponder || notifies)) {
            m.snmpResponder = std::make_unique<SnmpResponder>(m.d.snmp, m.o.ip, 161, m.o.snmpIpv6);
            m.snmpResponder->start();
            if (notifies) {
                m.publishNotifyTable();
                m.fax->onOutcome([&m] { m.publishNotifyTable(); });
            }
        } else if (m.d.snmp.present) {
            m.snmpAgent = std::make_unique<SnmpAgent>(m.d.snmp, m.o.ip, m.o.snmpIpv6);
            m.snmpAgent->start();
        }
    } catch (...) {
        m.snmpAgent.reset();
        m.snmpResponder.reset();
        m.httpAcceptor.reset();
        m.rawAcceptor.reset();
        m.faxAcceptor.reset();
        m.usbAcceptor.reset();
        m.io.reset();
        throw;
    }
    m.acceptHttp();
    m.acceptRaw();
    if (m.faxAcceptor)
        m.acceptFax();
    if (m.usbAcceptor)
        m.acceptUsb();
    m.running = true;
    m.thread = std::thread([&m] { m.io->run(); });
}

void Device::stop()
{
    Impl& m = *impl_;
    if (!m.running)
        return;
    m.io->stop();
    m.thread.join();
    m.restartTimer.reset();
    m.refusing = false;
    m.httpAcceptor.reset();
    m.rawAcceptor.reset();
    m.faxAcceptor.reset();
    if (m.usbAcceptor) {
        m.usbAcceptor.reset();
        std::error_code fec;
        std::filesystem::remove(m.o.usbSocket, fec);
    }
    m.io.reset(); // drops every open connection
    m.snmpAgent.reset();
    m.snmpResponder.reset();
    m.running = false;
}

void Device::addRawPortHandler(std::function<std::unique_ptr<FrameHandler>()> make)
{
    impl_->rawExtra.push_back(std::move(make));
}

void Device::addUsbHandler(std::function<std::unique_ptr<FrameHandler>()> make)
{
    impl_->usbExtra.push_back(std::move(make));
}

void Device::setHttpHook(HttpHook hook)
{
    impl_->httpHook = std::move(hook);
}

PjlResponder& Device::pjl()
{
    return *impl_->pjl;
}

// Replaces the 8 status bytes the USB side answers from now on.
void Device::setUsbStatus(const std::string& bytes)
{
    std::lock_guard<std::mutex> l(impl_->usbStatusLock);
    impl_->usbStatus = bytes;
}

// Replaces or restores one vendor request's reply.
void Device::setUsbVendorReply(std::uint8_t code, std::uint16_t value, std::optional<std::string> reply)
{
    std::lock_guard<std::mutex> l(impl_->usbStatusLock);
    const std::uint32_t key = (std::uint32_t(code) << 16) | value;
    if (reply)
        impl_->usbVendor[key] = *reply;
    else
        impl_->usbVendor.erase(key);
}

void Device::refuseUsbVendorRequest(std::uint8_t code, std::uint16_t value, bool refuse)
{
    std::lock_guard<std::mutex> l(impl_->usbStatusLock);
    const std::uint32_t key = (std::uint32_t(code) << 16) | value;
    if (refuse)
        impl_->usbRefused.insert(key);
    else
        impl_->usbRefused.erase(key);
}

void Device::refuseConnections(std::uint64_t ms)
{
    Impl& m = *impl_;
    if (!m.running)
        return;
    if (m.io->get_executor().running_in_this_thread())
        return m.setRefusing(ms);
    std::promise<void> done;
    asio::post(*m.io, [&] {
        try {
            m.setRefusing(ms);
        } catch (...) {
        }
        done.set_value();
    });
    done.get_future().wait();
}

bool Device::refusingConnections() const
{
    return impl_->refusing;
}

int Device::openConnections() const
{
    return impl_->open.load();
}

const std::string& Device::ip() const
{
    return impl_->o.ip;
}
std::uint16_t Device::httpPort() const
{
    return impl_->httpPort;
}
std::uint16_t Device::faxPort() const
{
    return impl_->faxPort;
}

FaxSim* Device::fax()
{
    return impl_->fax.get();
}

std::uint16_t Device::rawPort() const
{
    return impl_->rawPort;
}
const std::filesystem::path& Device::usbSocket() const
{
    return impl_->o.usbSocket;
}
const Description& Device::description() const
{
    return impl_->d;
}

// The device's configuration state.
ConfigState* Device::configuration()
{
    return impl_->d.configuration.get();
}

// The device's solution-settings state.
ConfigState* Device::solution()
{
    return impl_->d.solution.get();
}
Recorder& Device::records()
{
    return impl_->rec;
}
SnmpAgent* Device::snmpAgent()
{
    return impl_->snmpAgent.get();
}
SnmpResponder* Device::snmpResponder()
{
    return impl_->snmpResponder.get();
}

} // namespace devsim
