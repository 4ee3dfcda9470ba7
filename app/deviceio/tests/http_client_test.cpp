#include "deviceio/HTTPClient.h"
#include "deviceio/HttpReply.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "UIManager.h"
#include "common/XmlText.h"
#include "http_server.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/loopback.h"

using httptest::Answer;
using QVR::DeviceIO::HTTPClient;
using QVR::DeviceIO::HttpReply;

namespace {

std::string base64(const std::string& in)
{
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
    }
    return out;
}

std::string basic(const std::string& user, const std::string& password)
{
    return "Basic " + base64(user + ":" + password);
}

// A device on a loopback address of this test, a selected device record, a published login manager
// with stored credentials and a dialog that answers, and message boxes that are recorded.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        ASSERT_TRUE(server.ok()) << "cannot listen on " << address.ip() << ":80";
        ui = UIManager::Instance();
        DeviceData d;
        d.uniqueid = 1;
        d.ipaddress = host();
        ui->SetSelectedDevice(d);
        ui->Initialize(0);
        ui->StoreDeviceLogin(L"admin", L"st0red&<pw>");
        ui->SetLoginDialogTestHook([this](std::wstring& user, std::wstring& password) {
            ++dialogs;
            if (cancelDialog)
                return false;
            user = L"typed";
            password = L"typ\u00e9d-pw";
            return true;
        });
        ui->SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            boxes.push_back(text);
            boxTypes.push_back(type);
            EXPECT_EQ(ui->IsModalDlgShown(), 1);
            return UIManager::kIdOk;
        });
    }
    void TearDown() override
    {
        ui->SetLoginDialogTestHook(nullptr);
        ui->SetMessageBoxTestHook(nullptr);
        ui->ClearDeviceLogin();
        ui->ClearSelectedDevice();
        ui->UnInitialize(0);
    }
    std::wstring host() const { return std::wstring(address.ip().begin(), address.ip().end()); }
    void open(HTTPClient& c)
    {
        ASSERT_TRUE(c.Initialize(host()));
        ASSERT_TRUE(c.Connect());
    }
    std::string authOf(std::size_t i)
    {
        auto reqs = server.requests();
        if (i >= reqs.size())
            return "<no request>";
        auto it = reqs[i].headers.find("authorization");
        return it == reqs[i].headers.end() ? std::string() : it->second;
    }

    qvrtest::LoopbackAddress address;
    httptest::Server server{address.ip()};
    UIManager* ui = nullptr;
    int dialogs = 0;
    bool cancelDialog = false;
    std::vector<std::wstring> boxes;
    std::vector<unsigned> boxTypes;
};

} // namespace

TEST_F(HttpClientTest, GetMeetingThreeUnauthorizedAnswersMakesThreeRequestsAndReturnsNothing)
{
    server.script("/QVR/QVR.XML", {{401, "denied", {}}});
    plat::TraceCapture trace;
    HTTPClient c;
    open(c);
    std::vector<std::uint8_t> bytes{'k', 'e', 'p', 't'};
    EXPECT_EQ(c.Get(L"/QVR/QVR.XML", bytes), 0);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'k', 'e', 'p', 't'})); // the 401 body is not content
    c.Disconnect();

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(authOf(0), "");
    EXPECT_EQ(authOf(1), basic("admin", "st0red&<pw>"));
    EXPECT_EQ(authOf(2), basic("typed", "typ\xc3\xa9"
                                        "d-pw"));
    EXPECT_EQ(dialogs, 1);
    for (const auto& r : reqs) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.headers.at("user-agent"), "QVR");
    }
    EXPECT_TRUE(boxes.empty()); // a GET shows no message
    EXPECT_TRUE(server.allClosed());
    for (const auto& line : trace.lines()) {
        EXPECT_EQ(line.find("st0red"), std::string::npos) << line;
        EXPECT_EQ(line.find("typ\xc3\xa9"), std::string::npos) << line;
        EXPECT_EQ(line.find("uthorization"), std::string::npos) << line;
    }
}

TEST_F(HttpClientTest, GetReturnsSuccessBodiesOnlyWithAClosingZero)
{
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        int result;
        std::size_t requests;
    } cases[] = {
        {"200", {{200, "hello", {}}}, 5, 1},
        {"401 then 200 with stored login", {{401, "", {}}, {200, "<doc/>", {}}}, 6, 2},
        {"empty 200", {{200, "", {}}}, 0, 1},
        {"302 is not followed by Get", {{302, "moved", {"Location: /elsewhere"}}}, 5, 1},
        {"404", {{404, "nf", {}}}, 0, 1},
        {"500", {{500, "boom", {}}}, 0, 1},
    };
    int n = 0;
    for (const Case& k : cases) {
        std::string path = "/doc" + std::to_string(n++);
        server.script(path, k.answers);
        std::size_t before = server.requests().size();
        HTTPClient c;
        open(c);
        std::vector<std::uint8_t> bytes{'x'};
        int got = c.Get(std::wstring(path.begin(), path.end()), bytes);
        EXPECT_EQ(got, k.result) << k.name;
        EXPECT_EQ(server.requests().size() - before, k.requests) << k.name;
        if (k.result > 0 || k.answers.back().status == 200) {
            ASSERT_EQ(bytes.size(), static_cast<std::size_t>(k.result) + 1) << k.name;
            EXPECT_EQ(bytes.back(), 0) << k.name;
            EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), k.answers.back().body) << k.name;
        } else {
            EXPECT_EQ(bytes, std::vector<std::uint8_t>{'x'}) << k.name;
        }
        EXPECT_TRUE(c.Disconnect());
        EXPECT_TRUE(server.allClosed()) << k.name;
    }
}

TEST_F(HttpClientTest, LongPathsAndOddCharactersReachTheDeviceWhole)
{
    std::string longPath = "/images/" + std::string(300, 'a') + ".png";
    server.script(longPath, {{200, "png", {}}});
    server.script("/a%20b%0D%0AX:%20y", {{200, "odd", {}}});
    HTTPClient c;
    open(c);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(c.Get(std::wstring(longPath.begin(), longPath.end()), bytes), 3);
    open(c);
    EXPECT_EQ(c.Get(L"/a b\r\nX: y", bytes), 3); // a line break cannot add a header
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].target, longPath);
    EXPECT_EQ(reqs[1].headers.count("x"), 0u);
    EXPECT_EQ(c.Get(L"/after-the-exchange", bytes), 0); // a second request needs a new Connect
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpClientTest, DownloadFollowsRedirectsOnTheSameHostOnly)
{
    std::string self = "http://" + address.ip();
    server.script("/b", {{200, "final body", {}}});
    server.script("/rel", {{302, "", {"Location: /b"}}});
    server.script("/abs", {{302, "", {"Location: " + self + "/b"}}});
    server.script("/abs80", {{302, "", {"Location: " + self + ":80/b"}}});
    server.script("/foreign", {{302, "", {"Location: http://192.0.2.1/b"}}});
    server.script("/port", {{302, "", {"Location: " + self + ":8080/b"}}});
    server.script("/nolocation", {{302, "the 302 body", {}}});
    server.script("/loop", {{302, "", {"Location: /loop"}}});
    struct Case {
        const wchar_t* path;
        int result;
        const char* body;
        std::size_t requests;
    } cases[] = {
        {L"/rel", 1, "final body", 2},
        {L"/abs", 1, "final body", 2},
        {L"/abs80", 1, "final body", 2},
        {L"/nolocation", 1, "the 302 body", 1},
        {L"/foreign", 0, nullptr, 1},
        {L"/port", 0, nullptr, 1},
        {L"/loop", 0, nullptr, HTTPClient::kMaxRedirects + 1},
    };
    for (const Case& k : cases) {
        std::size_t before = server.requests().size();
        HTTPClient c;
        open(c);
        std::uint8_t* buffer = nullptr;
        std::uint32_t length = 77;
        EXPECT_EQ(c.DownloadFile(k.path, &buffer, &length, false, L"", 0), k.result);
        EXPECT_EQ(server.requests().size() - before, k.requests);
        if (k.result) {
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), k.body);
        } else {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(length, 77u);
        }
        std::free(buffer);
        EXPECT_TRUE(server.allClosed());
    }
}

TEST_F(HttpClientTest, DownloadToFileKeepsTheOldFileWhenTheDeviceFails)
{
    std::filesystem::path file = plat::userDataDir() / "IMG_DB" / "device.png";
    server.script("/images/device.png", {{200, "new picture", {}}, {404, "gone", {}}});
    std::uint8_t* buffer = static_cast<std::uint8_t*>(std::malloc(4));
    std::uint32_t length = 0;
    HTTPClient c;
    open(c);
    ASSERT_EQ(c.DownloadFile(L"/images/device.png", &buffer, &length, true, plat::fromUtf8(file.string()), 0),
              1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "new picture");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new picture");

    open(c);
    EXPECT_EQ(c.DownloadFile(L"/images/device.png", &buffer, &length, true, plat::fromUtf8(file.string()), 0),
              0);
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "new picture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
    std::free(buffer);

    HTTPClient idle; // never connected
    std::uint8_t* untouched = reinterpret_cast<std::uint8_t*>(0x1);
    std::uint32_t len = 5;
    EXPECT_EQ(idle.DownloadFile(L"/images/device.png", &untouched, &len, false, L"", 0), 0);
    EXPECT_EQ(untouched, reinterpret_cast<std::uint8_t*>(0x1));
    EXPECT_EQ(len, 5u);
    EXPECT_TRUE(idle.Disconnect());
}

TEST_F(HttpClientTest, ConfigDocumentPostIsByteExact)
{
    server.script("/QVR/StoreQVR.cgi", {{200, "stored \xe2\x9c\x93", {}}});
    std::wstring doc = L"<QVR><name>Caf\u00e9 \u20ac \u4e2d</name></QVR>";
    std::wstring reply, result;
    HTTPClient c;
    open(c);
    EXPECT_EQ(c.PostConfigDocument(L"/QVR/StoreQVR.cgi", doc, reply, result, 0, true), 1);
    EXPECT_EQ(reply, L"stored \u2713");
    std::wstring v;
    EXPECT_TRUE(XmlText::GetTagValue(result, L"cancel", v));
    EXPECT_EQ(v, L"FALSE");
    EXPECT_TRUE(XmlText::GetTagValue(result, L"DisplayMsg", v));
    EXPECT_EQ(v, L"TRUE");

    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].target, "/QVR/StoreQVR.cgi");
    EXPECT_EQ(reqs[0].headers.at("content-type"),
              "multipart/form-data; boundary=---------------------------qvrupdater");
    EXPECT_EQ(reqs[0].headers.count("expect"), 0u);
    const std::string expected =
        "-----------------------------qvrupdater\r\n"
        "Content-Disposition: form-data; name=\"qvr_download\";filename=\"c:\\QVR.XML\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "<QVR><name>Caf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad</name></QVR>"
        "\r\n-----------------------------qvrupdater--\r\n";
    EXPECT_EQ(reqs[0].body, expected);
    EXPECT_TRUE(server.allClosed());
}

TEST_F(HttpClientTest, ConfigDocumentPostAfterUnauthorizedAnswers)
{
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        bool cancel;
        int result;
        std::size_t requests;
        const wchar_t* cancelTag;
        const wchar_t* displayTag;
        std::size_t boxes;
    } cases[] = {
        {"three 401", {{401, "", {}}}, false, 0, 3, L"FALSE", L"FALSE", 1},
        {"dialog cancelled", {{401, "", {}}}, true, 0, 2, L"TRUE", L"TRUE", 0},
        {"401 401 500", {{401, "", {}}, {401, "", {}}, {500, "", {}}}, false, 0, 3, L"FALSE", L"TRUE", 0},
        {"500", {{500, "", {}}}, false, 0, 1, L"FALSE", L"TRUE", 0},
        {"401 then 200", {{401, "", {}}, {200, "ok", {}}}, false, 1, 2, L"FALSE", L"TRUE", 0},
    };
    int n = 0;
    for (const Case& k : cases) {
        std::string path = "/QVR/StoreQVR" + std::to_string(n++) + ".cgi";
        server.script(path, k.answers);
        boxes.clear();
        cancelDialog = k.cancel;
        std::size_t before = server.requests().size();
        std::wstring reply = L"untouched", result = L"<page>1</page>";
        HTTPClient c;
        open(c);
        EXPECT_EQ(
            c.PostConfigDocument(std::wstring(path.begin(), path.end()), L"<QVR/>", reply, result, 0, false),
            k.result)
            << k.name;
        EXPECT_EQ(server.requests().size() - before, k.requests) << k.name;
        std::wstring v;
        EXPECT_TRUE(XmlText::GetTagValue(result, L"cancel", v));
        EXPECT_EQ(v, k.cancelTag) << k.name;
        EXPECT_TRUE(XmlText::GetTagValue(result, L"DisplayMsg", v));
        EXPECT_EQ(v, k.displayTag) << k.name;
        EXPECT_TRUE(XmlText::GetTagValue(result, L"page", v)); // the rest of the document stays
        EXPECT_EQ(reply, L"untouched") << k.name;
        ASSERT_EQ(boxes.size(), k.boxes) << k.name;
        if (k.boxes) {
            EXPECT_EQ(boxes[0], L"Invalid username password");
            EXPECT_EQ(boxTypes[0], UIManager::kIconError);
        }
        EXPECT_EQ(ui->IsModalDlgShown(), 0);
        EXPECT_TRUE(server.allClosed()) << k.name;
    }
}

TEST_F(HttpClientTest, AddressBookPostSendsTheTextAsItIs)
{
    server.script("/FileDownload.cgi", {{401, "", {}}});
    server.script("/FileDownload2.cgi", {{200, "", {}}});
    std::string header = "Content-Type: multipart/form-data; boundary=ab";
    std::string body = std::string("--ab\r\nname,number\r\n--ab--\r\n\0tail", 31);
    std::string holder = "same";
    HTTPClient c;
    open(c);
    EXPECT_EQ(c.PostAddressBookCsv("/FileDownload2.cgi", header, body, holder, 0), 1);
    open(c);
    EXPECT_EQ(c.PostAddressBookCsv("/FileDownload.cgi", header, body, holder, 0), 0);
    EXPECT_EQ(holder, "same");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].body, "--ab\r\nname,number\r\n--ab--\r\n");
    EXPECT_EQ(reqs[0].headers.at("content-type"), "multipart/form-data; boundary=ab");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Invalid username password");
}

TEST_F(HttpClientTest, WithoutAPublishedLoginManagerA401EndsTheExchange)
{
    ui->UnInitialize(0);
    server.script("/QVR/QVR.XML", {{401, "", {}}});
    HTTPClient c;
    open(c);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(c.Get(L"/QVR/QVR.XML", bytes), 0);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(HttpClientTest, TimeoutsFollowTheDeviceResponseTime)
{
    struct Case {
        std::uint32_t deviceTimeout;
        bool flag;
        std::uint32_t expected;
    } cases[] = {{1000, false, 4000}, {1000, true, 5000}, {3000, false, 5000}, {3000, true, 5000}};
    for (const Case& k : cases) {
        DeviceData d;
        d.uniqueid = 3;
        d.devicecaps.timeout = k.deviceTimeout;
        ui->SetSelectedDevice(d);
        HTTPClient c;
        c.SetTimeoutFlag(k.flag);
        EXPECT_EQ(c.RequestTimeoutMs(), k.expected) << k.deviceTimeout << " " << k.flag;
    }
}

TEST(HttpReply, DeviceAnnouncedLengthsAreCapped)
{
    HttpReply r(100);
    EXPECT_TRUE(r.OnHeaderLine("HTTP/1.1 302 Found\r\n"));
    EXPECT_TRUE(r.OnHeaderLine("location:  /next \r\n"));
    EXPECT_EQ(r.Status(), 302);
    EXPECT_EQ(r.Location(), "/next");
    EXPECT_FALSE(r.OnHeaderLine("Content-Length: 4294967295\r\n"));
    EXPECT_TRUE(r.TooLarge());

    r.Reset();
    EXPECT_TRUE(r.OnHeaderLine("HTTP/1.1 200 OK"));
    EXPECT_TRUE(r.OnHeaderLine("Content-Length: 99999999999999999999999"));
    EXPECT_EQ(r.AnnouncedLength(), -1);
    EXPECT_TRUE(r.OnBody(std::string(60, 'a').data(), 60));
    EXPECT_FALSE(r.OnBody(std::string(41, 'a').data(), 41));
    EXPECT_EQ(r.Body().size(), 60u);
    EXPECT_TRUE(r.TooLarge());
}
