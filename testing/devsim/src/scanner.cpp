// The scanner byte side: scripted exchanges over TCP (one I/O thread) and on the USB bulk chain.
#include "devsim/scanner.h"

#include "cloexec.h"

#include <utility>

#include <boost/asio.hpp>

#include <array>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

namespace devsim {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

ScannerScript::ScannerScript(std::vector<ScannerExchange> exchanges, bool repeatLast)
    : exchanges_(std::move(exchanges)), repeatLast_(repeatLast)
{
}

// The waiting exchange.
const ScannerExchange* ScannerScript::current() const
{
    std::lock_guard l(lock_);
    if (next_ < exchanges_.size())
        return &exchanges_[next_];
    return repeatLast_ && !exchanges_.empty() ? &exchanges_.back() : nullptr;
}

// Keeps a request and moves on.
void ScannerScript::take(std::string request)
{
    std::lock_guard l(lock_);
    requests_.push_back(std::move(request));
    if (next_ < exchanges_.size())
        ++next_;
}

std::vector<std::string> ScannerScript::requests() const
{
    std::lock_guard l(lock_);
    return requests_;
}

std::string ScannerScript::extra() const
{
    std::lock_guard l(lock_);
    return extra_;
}

void ScannerScript::addExtra(const std::string& bytes)
{
    std::lock_guard l(lock_);
    extra_ += bytes;
}

namespace {

// One connection playing the script.
class ScannerSession : public std::enable_shared_from_this<ScannerSession> {
public:
    ScannerSession(tcp::socket s, std::shared_ptr<ScannerScript> script)
        : sock_(std::move(s)), timer_(sock_.get_executor()), script_(std::move(script))
    {
    }

    // Reads unless the waiting exchange is deaf.
    void read()
    {
        const ScannerExchange* e = script_->current();
        if (e && e->mode == ScannerExchange::Mode::Deaf) {
            // Holds the connection open, reading nothing, until the port stops.
            timer_.expires_after(std::chrono::hours(1));
            timer_.async_wait([self = shared_from_this()](error_code) {});
            return;
        }
        sock_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](error_code ec, std::size_t n) {
            if (ec)
                return;
            self->pending_.append(self->buf_.data(), n);
            self->play();
        });
    }

private:
    // Takes the requests that are complete and answers the first one; reads on when none is.
    void play()
    {
        const ScannerExchange* e = script_->current();
        if (!e) {
            script_->addExtra(pending_);
            pending_.clear();
            return read();
        }
        if (e->mode == ScannerExchange::Mode::Deaf || pending_.size() < e->request.size() || pending_.empty())
            return read();
        const std::size_t n = e->request.empty() ? pending_.size() : e->request.size();
        const ScannerExchange exchange = *e;
        script_->take(pending_.substr(0, n));
        pending_.erase(0, n);
        switch (exchange.mode) {
        case ScannerExchange::Mode::Silent:
        case ScannerExchange::Mode::Deaf:
            return play();
        case ScannerExchange::Mode::Whole:
            return send(std::make_shared<std::string>(exchange.reply), false);
        case ScannerExchange::Mode::Cut:
            return send(std::make_shared<std::string>(exchange.reply.substr(0, exchange.cutAt)), true);
        case ScannerExchange::Mode::Pieces:
            return sendPieces(std::make_shared<std::string>(exchange.reply), 0, exchange.piece,
                              exchange.gapMs);
        }
    }

    // Sends the bytes, then plays on or closes.
    void send(std::shared_ptr<std::string> bytes, bool thenClose)
    {
        asio::async_write(sock_, asio::buffer(*bytes),
                          [self = shared_from_this(), bytes, thenClose](error_code ec, std::size_t) {
                              if (ec)
                                  return;
                              if (thenClose) {
                                  error_code ignored;
                                  self->sock_.shutdown(tcp::socket::shutdown_both, ignored);
                                  self->sock_.close(ignored);
                                  return;
                              }
                              self->play();
                          });
    }

    // Sends the reply piece by piece with a pause between pieces.
    void sendPieces(std::shared_ptr<std::string> reply, std::size_t at, std::size_t piece, unsigned gapMs)
    {
        if (at >= reply->size())
            return play();
        const std::size_t n = std::min(std::max<std::size_t>(piece, 1), reply->size() - at);
        asio::async_write(
            sock_, asio::buffer(reply->data() + at, n),
            [self = shared_from_this(), reply, at, n, piece, gapMs](error_code ec, std::size_t) {
                if (ec)
                    return;
                self->timer_.expires_after(std::chrono::milliseconds(gapMs));
                self->timer_.async_wait([self, reply, at, n, piece, gapMs](error_code ec2) {
                    if (!ec2)
                        self->sendPieces(reply, at + n, piece, gapMs);
                });
            });
    }

    tcp::socket sock_;
    asio::steady_timer timer_;
    std::shared_ptr<ScannerScript> script_;
    std::array<char, 65536> buf_{};
    std::string pending_;
};

} // namespace

struct ScannerPort::Impl {
    std::shared_ptr<ScannerScript> script;
    std::string ip;
    std::uint16_t port;
    std::unique_ptr<asio::io_context> io;
    std::optional<tcp::acceptor> acceptor;
    std::thread thread;
    std::atomic<int> connections{0};

    // Accepts connections one after the other.
    void accept()
    {
        acceptor->async_accept([this](error_code ec, tcp::socket s) {
            if (ec)
                return;
            ++connections;
            keepFromChildren(s);
            std::make_shared<ScannerSession>(std::move(s), script)->read();
            accept();
        });
    }
};

ScannerPort::ScannerPort(std::shared_ptr<ScannerScript> script, std::string ip, std::uint16_t port)
    : impl_(std::make_unique<Impl>())
{
    impl_->script = std::move(script);
    impl_->ip = std::move(ip);
    impl_->port = port;
}

ScannerPort::~ScannerPort()
{
    stop();
}

// Binds the port and starts the I/O thread.
void ScannerPort::start()
{
    Impl& m = *impl_;
    if (m.thread.joinable())
        return;
    try {
        tcp::endpoint ep(asio::ip::make_address(m.ip), m.port);
        m.io = std::make_unique<asio::io_context>();
        m.acceptor.emplace(*m.io);
        openCloexec(*m.acceptor, ep.protocol());
        m.acceptor->set_option(asio::socket_base::reuse_address(true));
        m.acceptor->bind(ep);
        m.acceptor->listen();
        m.port = m.acceptor->local_endpoint().port();
    } catch (const std::exception& e) {
        m.acceptor.reset();
        m.io.reset();
        throw std::runtime_error("cannot listen on " + m.ip + ":" + std::to_string(m.port) + ": " + e.what());
    }
    m.accept();
    m.thread = std::thread([&m] { m.io->run(); });
}

// Stops the I/O thread; the connections go with the context.
void ScannerPort::stop()
{
    Impl& m = *impl_;
    if (!m.thread.joinable())
        return;
    m.io->stop();
    m.thread.join();
    m.acceptor.reset();
    m.io.reset(); // drops every open connection
}

std::uint16_t ScannerPort::port() const
{
    return impl_->port;
}

int ScannerPort::connections() const
{
    return impl_->connections.load();
}

namespace {

// The script on the USB bulk chain: a request must begin like the exchange's.
class ScannerUsbHandler final : public FrameHandler {
public:
    explicit ScannerUsbHandler(std::shared_ptr<ScannerScript> script) : script_(std::move(script)) {}

    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        const ScannerExchange* e = script_->current();
        if (!e || e->request.empty())
            return Result::NotMine;
        const std::size_t n = std::min(in.size(), e->request.size());
        if (in.substr(0, n) != std::string_view(e->request).substr(0, n))
            return Result::NotMine;
        if (in.size() < e->request.size())
            return Result::NeedMore;
        const ScannerExchange exchange = *e;
        consumed = exchange.request.size();
        script_->take(std::string(in.substr(0, consumed)));
        switch (exchange.mode) {
        case ScannerExchange::Mode::Whole:
        case ScannerExchange::Mode::Pieces:
            reply += exchange.reply;
            break;
        case ScannerExchange::Mode::Cut:
            reply += exchange.reply.substr(0, exchange.cutAt);
            break;
        case ScannerExchange::Mode::Silent:
        case ScannerExchange::Mode::Deaf:
            break;
        }
        return Result::Handled;
    }

private:
    std::shared_ptr<ScannerScript> script_;
};

} // namespace

std::unique_ptr<FrameHandler> makeScannerUsbHandler(std::shared_ptr<ScannerScript> script)
{
    return std::make_unique<ScannerUsbHandler>(std::move(script));
}

} // namespace devsim
