// The HTTP side of the simulated device, against curl.
#include "devsim/device.h"
#include "spawn.h"
#include "tcp_client.h"

#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using devsimtest::run;

namespace {

const char* kDescription = R"(<device model="QVR T100">
  <user id="Admin" password="s3cret"/>
  <http>
    <path name="/QVR/QVR.XML" body="&lt;root&gt;config&lt;/root&gt;" type="text/xml"/>
    <path name="/images/a.png" file="printer.png" type="image/png"/>
    <path name="/moved"><answer status="302" location="/QVR/QVR.XML"/></path>
    <path name="/moved-nowhere"><answer status="302" body="no location here"/></path>
    <path name="/flaky"><answer status="401"/><answer status="500"/><answer status="200" body="third"/></path>
    <path name="/QVR/StoreQVR.cgi" method="POST" auth="basic"><answer status="200" body="OK"/></path>
    <path name="/digest" auth="digest"><answer status="200" body="inside"/></path>
  </http>
</device>)";

struct Http : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    devsim::Device dev{devsim::parseDescription(kDescription, DEVSIM_FIXTURES),
                       devsim::Options::at(addr.ip())};
    void SetUp() override { dev.start(); }
    std::string url(const std::string& path) const { return "http://" + addr.ip() + path; }
    // curl's output with the status code appended on its own last line.
    devsimtest::Ran curl(std::vector<std::string> args)
    {
        std::vector<std::string> argv{"curl", "-s", "--max-time", "10", "-w", "\n%{http_code}"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
    static std::string status(const devsimtest::Ran& r) { return r.out.substr(r.out.rfind('\n') + 1); }
    static std::string body(const devsimtest::Ran& r) { return r.out.substr(0, r.out.rfind('\n')); }
};

TEST_F(Http, ServesDocumentsAndPictures)
{
    auto r = curl({url("/QVR/QVR.XML")});
    EXPECT_EQ(status(r), "200");
    EXPECT_EQ(body(r), "<root>config</root>");

    std::ifstream png(std::string(DEVSIM_FIXTURES) + "/printer.png", std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(png)), {});
    auto p = curl({url("/images/a.png")});
    EXPECT_EQ(status(p), "200");
    EXPECT_EQ(body(p), expected);

    EXPECT_EQ(status(curl({url("/nothing/here")})), "404");
    auto recs = dev.records().http();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].method, "GET");
    EXPECT_EQ(recs[0].target, "/QVR/QVR.XML");
    EXPECT_EQ(recs[2].status, 404);
    EXPECT_FALSE(recs[0].credentialsSent);
    EXPECT_EQ(recs[0].header("User-Agent").substr(0, 5), "curl/");
    // curl has gone, and so have its connections.
    for (int i = 0; i < 200 && dev.openConnections() != 0; ++i)
        usleep(10000);
    EXPECT_EQ(dev.openConnections(), 0);
}

TEST_F(Http, RedirectsWithAndWithoutLocation)
{
    auto r = curl({"-D", "-", url("/moved")});
    EXPECT_EQ(status(r), "302");
    EXPECT_NE(r.out.find("Location: /QVR/QVR.XML"), std::string::npos) << r.out;
    auto followed = curl({"-L", url("/moved")});
    EXPECT_EQ(body(followed), "<root>config</root>");

    auto n = curl({"-D", "-", url("/moved-nowhere")});
    EXPECT_EQ(status(n), "302");
    EXPECT_EQ(n.out.find("Location:"), std::string::npos);
    EXPECT_NE(n.out.find("no location here"), std::string::npos);
}

TEST_F(Http, AnswersPerAttemptAndRepeatsTheLast)
{
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(status(curl({url("/flaky")})));
    EXPECT_EQ(got, (std::vector<std::string>{"401", "500", "200", "200"}));
    auto recs = dev.records().httpTo("/flaky");
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].attempt, 1);
    EXPECT_EQ(recs[3].attempt, 4);
}

TEST_F(Http, BasicAuthenticationChecksTheConfiguredUser)
{
    // No credentials, wrong password, right ones.
    auto none = curl({"-D", "-", "-F", "a=b", url("/QVR/StoreQVR.cgi")});
    EXPECT_EQ(status(none), "401");
    EXPECT_NE(none.out.find("WWW-Authenticate: Basic realm=\"QVR T100\""), std::string::npos) << none.out;
    EXPECT_EQ(status(curl({"-u", "Admin:wrong", "-F", "a=b", url("/QVR/StoreQVR.cgi")})), "401");
    auto ok = curl({"-u", "Admin:s3cret", "-F", "a=b", url("/QVR/StoreQVR.cgi")});
    EXPECT_EQ(status(ok), "200");
    EXPECT_EQ(body(ok), "OK");
    // GET is not the method this path takes.
    EXPECT_EQ(status(curl({"-u", "Admin:s3cret", url("/QVR/StoreQVR.cgi")})), "405");

    auto recs = dev.records().httpTo("/QVR/StoreQVR.cgi");
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_FALSE(recs[0].credentialsSent);
    EXPECT_TRUE(recs[1].credentialsSent);
    EXPECT_EQ(recs[1].user, "Admin");
    EXPECT_FALSE(recs[1].credentialsValid);
    EXPECT_TRUE(recs[2].credentialsValid);
    // The password never stands in the record.
    for (const auto& r : recs)
        for (const auto& [n, v] : r.headers)
            EXPECT_EQ(v.find("s3cret"), std::string::npos);
    EXPECT_EQ(recs[2].header("authorization"), "Basic <redacted>");
}

TEST_F(Http, DigestAuthenticationChecksTheResponse)
{
    auto none = curl({"-D", "-", url("/digest")});
    EXPECT_EQ(status(none), "401");
    EXPECT_NE(
        none.out.find("WWW-Authenticate: Digest realm=\"QVR T100\", qop=\"auth\", algorithm=MD5, nonce=\""),
        std::string::npos)
        << none.out;
    EXPECT_EQ(status(curl({"--digest", "-u", "Admin:wrong", url("/digest")})), "401");
    EXPECT_EQ(status(curl({"--digest", "-u", "Other:s3cret", url("/digest")})), "401");
    EXPECT_EQ(status(curl({"--basic", "-u", "Admin:s3cret", url("/digest")})), "401");
    // The right credentials; the trace shows the Authorization line curl sent.
    auto ok = curl({"--digest", "-u", "Admin:s3cret", "--trace-ascii", "-", url("/digest")});
    EXPECT_EQ(status(ok), "200");
    EXPECT_NE(ok.out.find("inside"), std::string::npos);
    std::size_t at = ok.out.find("Authorization: Digest ");
    ASSERT_NE(at, std::string::npos) << ok.out;
    std::string sent = ok.out.substr(at, ok.out.find('\n', at) - at);
    // The same response again (a replayed nonce count) and one for another target are refused.
    EXPECT_EQ(status(curl({"-H", sent, url("/digest")})), "401");
    EXPECT_EQ(status(curl({"-H", sent, url("/digest?x")})), "401");

    auto recs = dev.records().httpTo("/digest");
    ASSERT_EQ(recs.size(), 10u);
    EXPECT_EQ(recs[7].scheme, "Digest");
    EXPECT_TRUE(recs[7].credentialsValid);
    EXPECT_EQ(recs[7].user, "Admin");
    EXPECT_EQ(recs[7].header("authorization"), "Digest <redacted>");
    EXPECT_EQ(recs[5].scheme, "Basic");
    EXPECT_FALSE(recs[8].credentialsValid);
    EXPECT_FALSE(recs[9].credentialsValid);
}

TEST_F(Http, RecordsAMultipartPostFromCurl)
{
    // The client waits for "100 Continue" before it sends the body.
    std::string doc = "<?xml version=\"1.0\"?><root><QVRInfo>\xc3\xa9t\xc3\xa9" + std::string(100000, 'x') +
                      "</QVRInfo></root>";
    std::string file = (qvrtest::currentHome().tmp() / "QVR.XML").string();
    std::ofstream(file, std::ios::binary) << doc;
    auto r = curl({"-u", "Admin:s3cret", "-H", "Expect: 100-continue", "-F",
                   "qvr_download=@" + file + ";type=application/octet-stream", url("/QVR/StoreQVR.cgi")});
    EXPECT_EQ(status(r), "200");
    auto recs = dev.records().httpTo("/QVR/StoreQVR.cgi");
    ASSERT_EQ(recs.size(), 1u);
    const auto& rec = recs[0];
    EXPECT_EQ(rec.method, "POST");
    EXPECT_EQ(rec.header("Expect"), "100-continue");
    EXPECT_FALSE(rec.boundary.empty());
    EXPECT_TRUE(rec.multipartClosed);
    ASSERT_EQ(rec.parts.size(), 1u);
    EXPECT_EQ(rec.parts[0].name, "qvr_download");
    EXPECT_EQ(rec.parts[0].filename, "QVR.XML");
    EXPECT_EQ(rec.parts[0].content, doc);
}

TEST_F(Http, KeepsAHandMadeBodyByteForByte)
{
    // The form the suite's own client sends: no blank before filename, one backslash in it.
    const std::string b = "---------------------------qvrupdater";
    const std::string doc = "<root>\xe4\xb8\xad</root>";
    const std::string body =
        "--" + b +
        "\r\nContent-Disposition: form-data; name=\"qvr_download\";filename=\"c:\\QVR.XML\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        doc + "\r\n--" + b + "--\r\n";
    auto r = run({"curl", "-s", "--max-time", "10", "-u", "Admin:s3cret", "-H",
                  "Content-Type: multipart/form-data; boundary=" + b, "--data-binary", "@-",
                  url("/QVR/StoreQVR.cgi")},
                 body);
    EXPECT_EQ(r.out, "OK");
    auto recs = dev.records().httpTo("/QVR/StoreQVR.cgi");
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].body, body);
    EXPECT_EQ(recs[0].boundary, b);
    ASSERT_EQ(recs[0].parts.size(), 1u);
    EXPECT_EQ(recs[0].parts[0].filename, "c:\\QVR.XML");
    EXPECT_EQ(recs[0].parts[0].content, doc);
    EXPECT_TRUE(recs[0].multipartClosed);
}

TEST(HttpSideBySide, TwoDevicesOnTwoAddresses)
{
    qvrtest::LoopbackAddress a, b;
    devsim::Device one(devsim::parseDescription(
                           R"(<device model="One"><http><path name="/m" body="one"/></http></device>)", "."),
                       devsim::Options::at(a.ip()));
    devsim::Device two(devsim::parseDescription(
                           R"(<device model="Two"><http><path name="/m" body="two"/></http></device>)", "."),
                       devsim::Options::at(b.ip()));
    one.start();
    two.start();
    EXPECT_EQ(run({"curl", "-s", "--max-time", "10", "http://" + a.ip() + "/m"}).out, "one");
    EXPECT_EQ(run({"curl", "-s", "--max-time", "10", "http://" + b.ip() + "/m"}).out, "two");
    EXPECT_EQ(one.records().http().size(), 1u);
    EXPECT_EQ(two.records().http().size(), 1u);
}

// A stalled answer: the headers with the whole length, the first bytes of the body, then nothing
// more while the connection stays open; the <http> element's serve covers every other path.
TEST(HttpStall, SendsPartOfTheBodyAndKeepsTheConnection)
{
    qvrtest::LoopbackAddress a;
    const std::string doc(4000, 'd');
    devsim::Device dev(devsim::parseDescription(R"(<device model="One"><http serve="stall">
        <path name="/QVR/CAP.XML" body=")" + doc + R"(" type="text/xml"/>
        <path name="/short" serve="stall" stall-bytes="10" body="tiny"/>
        <path name="/whole" serve="hold" body="all of it"/></http></device>)",
                                                "."),
                       devsim::Options::at(a.ip()));
    dev.start();
    struct Case {
        std::string path, length, body;
    } cases[] = {
        {"/QVR/CAP.XML", "4000", doc.substr(0, 300)},
        {"/short", "11", "tiny      "},
        {"/not/listed", "", ""},
    };
    for (const Case& c : cases) {
        devsimtest::Client client(a.ip(), 80);
        ASSERT_TRUE(client.connected());
        client.send("GET " + c.path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        const std::string got = client.receive(1 << 16, 1000);
        const std::size_t end = got.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << c.path << ": " << got;
        if (!c.length.empty()) {
            EXPECT_NE(got.find("Content-Length: " + c.length + "\r\n"), std::string::npos) << got;
            EXPECT_EQ(got.substr(end + 4), c.body) << c.path;
        } else {
            EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 404") << got;
        }
        EXPECT_EQ(dev.openConnections(), 1) << c.path << ": the connection stays";
    }
    // A path's own serve holds over the element's.
    EXPECT_EQ(run({"curl", "-s", "--max-time", "10", "http://" + a.ip() + "/whole"}).out, "all of it");
}

} // namespace
