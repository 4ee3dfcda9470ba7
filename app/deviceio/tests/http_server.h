// A small HTTP server on a loopback address of the test's own, port 80: scripted answers per path and
// per attempt, a record of every request, and a count of connections the client still holds open.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

struct Answer {
    int status = 200;
    std::string body;
    std::vector<std::string> headers; // extra "Name: value" lines
};

struct Recorded {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    std::string head;                           // the request line and headers as received
    std::string body;
};

class Server {
public:
    explicit Server(const std::string& ip, std::uint16_t port = 80)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0;
        if (ok_)
            thread_ = std::thread([this] { acceptLoop(); });
    }
    ~Server()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (auto& t : workers_)
            t.join();
        ::close(fd_);
    }
    bool ok() const { return ok_; }

    // The answers to a path, one per attempt; the last one repeats.
    void script(const std::string& target, std::vector<Answer> answers)
    {
        std::lock_guard<std::mutex> l(lock_);
        script_[target] = std::move(answers);
    }
    std::vector<Recorded> requests()
    {
        std::lock_guard<std::mutex> l(lock_);
        return requests_;
    }
    // Waits until the client has closed every connection; false when some stay open for 3 s.
    bool allClosed()
    {
        std::unique_lock<std::mutex> l(lock_);
        return cv_.wait_for(l, std::chrono::seconds(3), [this] { return open_ == 0; });
    }

private:
    void acceptLoop()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            {
                std::lock_guard<std::mutex> l(lock_);
                ++open_;
            }
            workers_.emplace_back([this, c] { serve(c); });
        }
    }
    // Reads one byte at a time into `buf` until `more` bytes past the current size or a closed peer.
    bool readMore(int c, std::string& buf)
    {
        char tmp[4096];
        for (;;) {
            if (stop_)
                return false;
            pollfd p{c, POLLIN, 0};
            int r = ::poll(&p, 1, 50);
            if (r == 0)
                continue;
            ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
            if (n <= 0)
                return false;
            buf.append(tmp, static_cast<std::size_t>(n));
            return true;
        }
    }
    void serve(int c)
    {
        std::string buf;
        for (;;) {
            std::size_t end;
            while ((end = buf.find("\r\n\r\n")) == std::string::npos)
                if (!readMore(c, buf))
                    goto done;
            {
                Recorded rec;
                rec.head = buf.substr(0, end + 2);
                std::size_t lineEnd = buf.find("\r\n");
                std::string first = buf.substr(0, lineEnd);
                std::size_t s1 = first.find(' '), s2 = first.rfind(' ');
                rec.method = first.substr(0, s1);
                rec.target = first.substr(s1 + 1, s2 - s1 - 1);
                std::size_t pos = lineEnd + 2;
                while (pos < end) {
                    std::size_t e = buf.find("\r\n", pos);
                    std::string line = buf.substr(pos, e - pos);
                    std::size_t colon = line.find(':');
                    std::string name = line.substr(0, colon);
                    for (char& ch : name)
                        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    std::string value = line.substr(colon + 1);
                    value.erase(0, value.find_first_not_of(' '));
                    rec.headers[name] = value;
                    pos = e + 2;
                }
                std::size_t length =
                    rec.headers.count("content-length") ? std::stoul(rec.headers["content-length"]) : 0;
                buf.erase(0, end + 4);
                while (buf.size() < length)
                    if (!readMore(c, buf))
                        goto done;
                rec.body = buf.substr(0, length);
                buf.erase(0, length);
                Answer a;
                {
                    std::lock_guard<std::mutex> l(lock_);
                    int n = attempts_[rec.target]++;
                    auto it = script_.find(rec.target);
                    if (it == script_.end() || it->second.empty())
                        a = Answer{404, "not found", {}};
                    else
                        a = it->second[std::min<std::size_t>(n, it->second.size() - 1)];
                    requests_.push_back(rec);
                }
                std::string out = "HTTP/1.1 " + std::to_string(a.status) + " X\r\n";
                if (a.status == 401)
                    out += "WWW-Authenticate: Basic realm=\"device\"\r\n";
                for (const auto& h : a.headers)
                    out += h + "\r\n";
                out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n\r\n" + a.body;
                if (::send(c, out.data(), out.size(), MSG_NOSIGNAL) < 0)
                    goto done;
            }
        }
    done:
        ::close(c);
        std::lock_guard<std::mutex> l(lock_);
        --open_;
        cv_.notify_all();
    }

    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable cv_;
    int open_ = 0;
    std::map<std::string, std::vector<Answer>> script_;
    std::map<std::string, int> attempts_;
    std::vector<Recorded> requests_;
};

} // namespace httptest
