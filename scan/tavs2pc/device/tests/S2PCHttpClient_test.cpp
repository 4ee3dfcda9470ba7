// The multipart HTTP client against devsim and against a raw peer that sends given bytes.
#include "S2PCHttpClient.h"

#include <devsim/device.h>
#include <qvrtest/loopback.h>
#include <qvrtest/netlab.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

const char* kDescription = R"(<device model="QVR T100">
  <http>
    <path name="/QVR/CAP.XML" file="CAP.XML" type="text/xml"/>
    <path name="/ten"><answer status="200" body="0123456789"/></path>
    <path name="/silent" serve="silent"/>
    <path name="/hold" serve="hold"><answer status="200" body="held body"/></path>
  </http>
</device>)";

struct HttpClient : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    devsim::Device dev{devsim::parseDescription(kDescription, DEVSIM_FIXTURES),
                       devsim::Options::at(addr.ip())};
    void SetUp() override { dev.start(); }
};

TEST_F(HttpClient, RequestBytesAndReplyBody)
{
    struct Case {
        std::string body;
        const char* length;
    };
    for (const Case& c : {Case{"", "143"}, Case{"abc", "146"}}) {
        std::string content = "kept";
        EXPECT_EQ(SendMultipartRequest(addr.ip(), "/ten", c.body, content, 100), "SUCCESS");
        EXPECT_EQ(content, "0123456789");
        const devsim::HttpRecord r = dev.records().http().back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/ten");
        std::vector<std::pair<std::string, std::string>> headers = {
            {"Host", addr.ip()},
            {"Accept", "*/*"},
            {"Connection", "close"},
            {"Content-Length", c.length},
            {"Content-Type", "multipart/form-data;boundary=scan-to-pc"}};
        EXPECT_EQ(r.headers, headers);
        EXPECT_EQ(
            r.body,
            "--scan-to-pc\r\nContent-Disposition: form-data; name=\"scantopc\";filename=\"scantopc\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
                c.body + "\r\n--scan-to-pc--\r\n");
        ASSERT_EQ(r.parts.size(), 1u);
        EXPECT_EQ(r.parts[0].content, c.body);
    }
}

TEST_F(HttpClient, Failures)
{
    std::string content = "kept";
    EXPECT_EQ(SendMultipartRequest(addr.ip(), "/nothing", "", content, 100), "404");
    EXPECT_EQ(content, "kept");
    EXPECT_EQ(SendMultipartRequest(addr.ip(), "/silent", "", content, 1), "TIMEOUT");
    EXPECT_EQ(content, "kept");
    const size_t sent = dev.records().http().size();
    EXPECT_EQ(SendMultipartRequest(addr.ip(), "/a b", "", content, 100), "Invalid request");
    EXPECT_EQ(SendMultipartRequest(addr.ip(), "/a\r\nX-Y: z", "", content, 100), "Invalid request");
    EXPECT_EQ(SendMultipartRequest(addr.ip() + "\r\nX-Y: z", "/ten", "", content, 100), "Invalid request");
    EXPECT_EQ(dev.records().http().size(), sent);
    EXPECT_EQ(content, "kept");
}

TEST_F(HttpClient, ReplyOfAnnouncedLengthIsCompleteOnAHeldConnection)
{
    std::string content;
    EXPECT_EQ(SendMultipartRequest(addr.ip(), "/hold", "", content, 5), "SUCCESS");
    EXPECT_EQ(content, "held body");
}

// A peer on port 80 of a loopback address that answers one request with the given bytes.
class RawPeer {
public:
    RawPeer(const std::string& ip, std::string reply, bool hold) : reply_(std::move(reply)), hold_(hold)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(80);
        ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0)
            throw std::runtime_error("cannot listen");
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawPeer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }

private:
    // Reads the request to its closing boundary, answers and closes (or waits for the client).
    void Serve()
    {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        std::string in;
        char buf[4096];
        while (in.find("--scan-to-pc--\r\n") == std::string::npos) {
            ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            in.append(buf, static_cast<size_t>(n));
        }
        size_t at = 0;
        while (at < reply_.size()) {
            ssize_t n = ::write(c, reply_.data() + at, reply_.size() - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        if (hold_)
            while (::read(c, buf, sizeof buf) > 0) {
            }
        ::close(c);
    }
    std::string reply_;
    bool hold_;
    int fd_ = -1;
    std::thread thread_;
};

TEST(HttpClientRaw, Replies)
{
    struct Case {
        const char* what;
        std::string reply;
        bool hold;
        std::string result;
        std::string content;
    };
    const std::string big(3 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"body in the headers' packet", "HTTP/1.1 200 OK\r\nServer: d\r\nX-A: b\r\n\r\n0123456789", false,
         "SUCCESS", "0123456789"},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nServer: d\r\n\r\nold", false, "SUCCESS", "old"},
        {"no status line", "<html><body>hello</body></html>\r\n\r\n", false, "Invalid response\n", "kept"},
        {"status 204", "HTTP/1.1 204 No Content\r\n\r\n", false, "204", "kept"},
        {"length announced, connection held", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdEXTRA", true,
         "SUCCESS", "abcd"},
        {"big body to the end of the stream", "HTTP/1.1 200 OK\r\nServer: d\r\n\r\n" + big, false, "SUCCESS",
         big},
        {"oversized announced body", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nx", true,
         "Reply too large", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvrtest::LoopbackAddress addr;
        RawPeer peer(addr.ip(), c.reply, c.hold);
        std::string content = "kept";
        EXPECT_EQ(SendMultipartRequest(addr.ip(), "/x", "", content, 5), c.result);
        EXPECT_TRUE(content == c.content) << content.size() << " bytes: " << content.substr(0, 40);
    }
}

TEST(HttpClientRaw, RefusedConnection)
{
    qvrtest::LoopbackAddress addr;
    std::string content = "kept";
    std::string refused = SendMultipartRequest(addr.ip(), "/x", "", content, 5);
    EXPECT_NE(refused, "SUCCESS");
    EXPECT_NE(refused, "TIMEOUT");
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(content, "kept");
}

TEST(HttpClientRaw, SecondAddressOfANameAfterTheFirstRefuses)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    qvrtest::NetLab::Host host;
    ASSERT_TRUE(lab.addHost("s2pc", "pc7", "127.0.0.2 device7\n127.0.0.3 device7\n", host)) << lab.error();
    std::string result;
    std::string content;
    ASSERT_TRUE(lab.runOnHost(host, [&] {
        RawPeer peer("127.0.0.3", "HTTP/1.1 200 OK\r\nServer: d\r\n\r\nsecond", false);
        result = SendMultipartRequest("device7", "/x", "", content, 5);
    }));
    EXPECT_EQ(result, "SUCCESS");
    EXPECT_EQ(content, "second");
}

} // namespace
