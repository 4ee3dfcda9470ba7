// The HTTP client against the simulated device.
#include "deviceio/HTTPClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include "UIManager.h"
#include "common/XmlText.h"
#include "controls/CDevSettingLoginDlg.h"
#include "credentials/CredentialRecord.h"
#include "devsim/device.h"
#include "plat/folders.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/devicelogin.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/netlab.h"
#include "qvrtest/qtapp.h"
#include "uimanager/IUIManagerServices.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using QVR::DeviceIO::HTTPClient;

namespace {

struct Answer {
    Answer(int s = 200, std::string b = {}, std::string l = {})
        : status(s), body(std::move(b)), location(std::move(l))
    {
    }
    int status;
    std::string body;     // empty: the device's own page for the status
    std::string location; // empty: no Location header
};

// Text for an XML attribute value.
std::string attr(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A simulated device on a loopback address of this test, a selected device record, a published
// login manager with stored credentials and a dialog that answers, and message boxes that are
// recorded. Paths are scripted first; the device starts with the first client.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        ui = UIManager::Instance();
        DeviceData d;
        d.uniqueid = 1;
        d.ipaddress = host();
        ui->SetSelectedDevice(d);
        // A program folder with a page layout, so the UI manager starts and publishes its login
        // manager.
        std::filesystem::path program = qvrtest::currentHome().root() / "program";
        std::filesystem::create_directories(program / "HTML Layouts");
        std::ofstream(program / "HTML Layouts" / "index.html") << "page";
        ui->SetProgramFolder(program);
        ASSERT_EQ(ui->Initialize(0), 1);
        qvrtest::StoreDeviceLogin(*ui, L"admin", L"st0red&<pw>");
        // The log-in dialog, answered as a user would: typed/"typéd-pw" and Login, or Cancel.
        qvrtest::qtApp("deviceio_tests");
        CDevSettingLoginDlg::SetTestHook([this](CDevSettingLoginDlg& d) {
            ++dialogs;
            EXPECT_EQ(ui->IsModalDlgShown(), 1);
            if (cancelDialog) {
                d.CancelButton()->click();
                return;
            }
            d.IdField()->setText(QString::fromStdWString(typedUser));
            d.PasswordField()->setText(QString::fromStdWString(L"typ\u00e9d-pw"));
            d.LoginButton()->click();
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
        CDevSettingLoginDlg::SetTestHook(nullptr);
        ui->SetMessageBoxTestHook(nullptr);
        qvrtest::ClearDeviceLogins();
        ui->ClearSelectedDevice();
        ui->UnInitialize(0);
        ui->SetProgramFolder({});
    }
    // The answers of a path, one per request; the last repeats. With `auth` ("basic" or "digest")
    // the device wants the credentials typed/"typéd-pw" in that scheme and answers 401 to all others;
    // `extra` adds attributes to the path.
    void script(const std::string& path, const std::vector<Answer>& answers, const char* auth = nullptr,
                const std::string& extra = {})
    {
        paths += "<path name=\"" + attr(path) + "\"" + (auth ? std::string(" auth=\"") + auth + "\"" : "") +
                 extra + ">";
        for (const Answer& a : answers) {
            paths += "<answer status=\"" + std::to_string(a.status) + "\"";
            if (!a.body.empty())
                paths += " body=\"" + attr(a.body) + "\"";
            if (!a.location.empty())
                paths += " location=\"" + attr(a.location) + "\"";
            paths += "/>";
        }
        paths += "</path>";
    }
    std::wstring host() const { return plat::fromUtf8(address.ip()); }
    std::wstring wide(const std::string& s) const { return plat::fromUtf8(s); }
    void open(HTTPClient& c)
    {
        if (!device)
            device = startScripted(address);
        ASSERT_TRUE(c.Initialize(host()));
        ASSERT_TRUE(c.Connect());
    }
    // A simulated device with the scripted paths on the address, wanting typed/"typéd-pw".
    std::unique_ptr<devsim::Device> startScripted(const qvrtest::LoopbackAddress& at)
    {
        std::string xml = "<device model=\"QVR T100\"><user id=\"typed\" password=\"typ\xc3\xa9"
                          "d-pw\"/><http>" +
                          paths + "</http></device>";
        auto d = std::make_unique<devsim::Device>(devsim::parseDescription(xml, "."),
                                                  devsim::Options::at(at.ip()));
        d->start();
        return d;
    }
    std::vector<devsim::HttpRecord> to(const std::string& path) { return device->records().httpTo(path); }
    // Whether the client has closed every connection it opened.
    bool allClosed()
    {
        for (int i = 0; i < 300 && device->openConnections() != 0; ++i)
            usleep(10000);
        return device->openConnections() == 0;
    }

    qvrtest::LoopbackAddress address;
    std::string paths;
    std::unique_ptr<devsim::Device> device;
    UIManager* ui = nullptr;
    int dialogs = 0;
    bool cancelDialog = false;
    std::wstring typedUser = L"typo";
    std::vector<std::wstring> boxes;
    std::vector<unsigned> boxTypes;
};

} // namespace

TEST_F(HttpClientTest, GetAsksAnonymouslyThenWithStoredThenWithTypedCredentials)
{
    script("/QVR/QVR.XML", {{200, "<root>config</root>"}}, "basic");
    struct Case {
        const wchar_t* typed;
        int result;
    } cases[] = {{L"typo", 0}, {L"typed", 19}};
    std::size_t seen = 0;
    for (const Case& k : cases) {
        typedUser = k.typed;
        qvrtest::StoreDeviceLogin(*ui, L"admin", L"st0red&<pw>"); // the dialog keeps what was typed
        plat::TraceCapture trace;
        HTTPClient c;
        open(c);
        std::vector<std::uint8_t> bytes{'k', 'e', 'p', 't'};
        ASSERT_EQ(c.Get(L"/QVR/QVR.XML", bytes), k.result);
        if (k.result == 0)
            EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'k', 'e', 'p', 't'})); // the third 401 is no content
        else
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("<root>config</root>", 20));
        EXPECT_TRUE(c.Disconnect());

        auto reqs = to("/QVR/QVR.XML");
        ASSERT_EQ(reqs.size(), seen + 3);
        EXPECT_FALSE(reqs[seen].credentialsSent);
        EXPECT_EQ(reqs[seen + 1].user, "admin");
        EXPECT_EQ(reqs[seen + 2].user, plat::toUtf8(k.typed));
        for (std::size_t i = seen; i < reqs.size(); ++i) {
            EXPECT_EQ(reqs[i].method, "GET");
            EXPECT_EQ(reqs[i].header("User-Agent"), "QVR");
        }
        seen = reqs.size();
        EXPECT_TRUE(boxes.empty()); // a GET shows no message
        EXPECT_TRUE(allClosed());
        for (const auto& line : trace.lines()) {
            EXPECT_EQ(line.find("st0red"), std::string::npos) << line;
            EXPECT_EQ(line.find("typ\xc3\xa9"), std::string::npos) << line;
            EXPECT_EQ(line.find("uthorization"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(dialogs, 2);
}

// A typed log-in is kept only when the device answers it with success: a refusal (403) or a
// failure (500) keeps the stored one.
TEST_F(HttpClientTest, TypedLoginIsKeptOnlyOnTheDevicesSuccess)
{
    for (int status : {403, 500}) {
        const std::string path = "/Refused" + std::to_string(status) + ".cgi";
        script(path, {{401, ""}, {401, ""}, {status, "no"}});
    }
    typedUser = L"typed";
    for (int status : {403, 500}) {
        qvrtest::StoreDeviceLogin(*ui, L"admin", L"st0red&<pw>");
        HTTPClient c;
        open(c);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(c.Get(wide("/Refused" + std::to_string(status) + ".cgi"), bytes), 0) << status;
        EXPECT_EQ(dialogs, status == 403 ? 1 : 2);
        std::wstring kept;
        ASSERT_EQ(ui->GetDeviceLogin(host(), &kept, 1), 0);
        EXPECT_NE(kept.find(L"<userid>admin</userid>"), std::wstring::npos) << status;
    }
}

TEST_F(HttpClientTest, TypedLoginIsStoredProtectedForTheContactedDeviceOnly)
{
    script("/QVR/QVR.XML", {{200, "<root>config</root>"}}, "basic");
    typedUser = L"typed";
    std::vector<std::uint8_t> bytes;
    // A typed log-in the device refuses is never kept: the stored one stays.
    typedUser = L"typo";
    {
        HTTPClient c;
        open(c);
        EXPECT_EQ(c.Get(L"/QVR/QVR.XML", bytes), 0);
    }
    std::wstring kept;
    ASSERT_EQ(ui->GetDeviceLogin(wide(address.ip()), &kept, 1), 0);
    EXPECT_NE(kept.find(L"<userid>admin</userid>"), std::wstring::npos);
    device->records().clear();
    dialogs = 0;
    typedUser = L"typed";
    // The stored log-in fails, the dialog's succeeds and is kept; the next request asks no one.
    for (int dialogsAfter : {1, 1}) {
        HTTPClient c;
        open(c);
        EXPECT_EQ(c.Get(L"/QVR/QVR.XML", bytes), 19);
        EXPECT_EQ(dialogs, dialogsAfter);
    }
    auto reqs = to("/QVR/QVR.XML");
    ASSERT_EQ(reqs.size(), 5u); // anonymous, stored, typed; then anonymous, stored
    EXPECT_TRUE(reqs[2].credentialsValid);
    EXPECT_EQ(reqs[4].user, "typed");
    EXPECT_TRUE(reqs[4].credentialsValid);

    std::ifstream in(CredentialRecord::DocumentPath(), std::ios::binary);
    const std::string doc((std::istreambuf_iterator<char>(in)), {});
    const std::string ip = address.ip();
    EXPECT_NE(doc.find("userid=\"typed\" password=\"qvrenc1:"), std::string::npos) << doc;
    EXPECT_NE(doc.find("ip=\"" + ip + "\""), std::string::npos) << doc;
    EXPECT_EQ(doc.find("typ\xc3\xa9"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("st0red"), std::string::npos) << doc;
    struct stat st {};
    ASSERT_EQ(stat(CredentialRecord::DocumentPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second device, wanting the same log-in, while the first stays selected: its stored log-in
    // is its own (none), never the first device's; a cancelled dialog answers 1 and keeps nothing.
    qvrtest::LoopbackAddress second;
    std::unique_ptr<devsim::Device> other = startScripted(second);
    cancelDialog = true;
    HTTPClient c;
    ASSERT_TRUE(c.Initialize(wide(second.ip())));
    ASSERT_TRUE(c.Connect());
    EXPECT_EQ(c.Get(L"/QVR/QVR.XML", bytes), 0);
    EXPECT_EQ(dialogs, 2);
    auto otherReqs = other->records().httpTo("/QVR/QVR.XML");
    ASSERT_FALSE(otherReqs.empty());
    for (const auto& r : otherReqs) {
        EXPECT_FALSE(r.credentialsValid);
        EXPECT_NE(r.user, "typed");
    }
    std::wstring text;
    EXPECT_EQ(ui->GetDeviceLogin(wide(second.ip()), &text, 0), 1);
    EXPECT_EQ(dialogs, 3);
    ASSERT_EQ(ui->GetDeviceLogin(wide(second.ip()), &text, 1), 0);
    std::wstring user, password;
    XmlText::GetTagValue(text, L"userid", user);
    XmlText::GetTagValue(text, L"password", password);
    EXPECT_EQ(user, L""); // no user made up from the computer's name
    EXPECT_EQ(password, L"");
    std::ifstream again(CredentialRecord::DocumentPath(), std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), {});
    EXPECT_EQ(after.find("ip=\"" + second.ip() + "\""), std::string::npos) << after;
    EXPECT_TRUE(allClosed());
}

TEST_F(HttpClientTest, GetReturnsSuccessBodiesOnlyWithAClosingZero)
{
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        int result;
        std::size_t requests;
    } cases[] = {
        {"200", {{200, "hello"}}, 5, 1},
        {"401 then 200 with stored login", {{401}, {200, "<doc/>"}}, 6, 2},
        {"302 is not followed by Get", {{302, "moved", "/elsewhere"}}, 5, 1},
        {"404", {{404, "nf"}}, 0, 1},
        {"500", {{500, "boom"}}, 0, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        script("/doc" + std::to_string(i), cases[i].answers);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        std::string path = "/doc" + std::to_string(i);
        HTTPClient c;
        open(c);
        std::vector<std::uint8_t> bytes{'x'};
        EXPECT_EQ(c.Get(wide(path), bytes), k.result) << k.name;
        EXPECT_EQ(to(path).size(), k.requests) << k.name;
        if (k.result > 0) {
            ASSERT_EQ(bytes.size(), static_cast<std::size_t>(k.result) + 1) << k.name;
            EXPECT_EQ(bytes.back(), 0) << k.name;
            EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), k.answers.back().body) << k.name;
        } else {
            EXPECT_EQ(bytes, std::vector<std::uint8_t>{'x'}) << k.name;
        }
        EXPECT_TRUE(c.Disconnect());
        EXPECT_TRUE(allClosed()) << k.name;
    }
}

TEST_F(HttpClientTest, LongPathsAndOddCharactersReachTheDeviceWhole)
{
    std::string longPath = "/images/" + std::string(300, 'a') + ".png";
    script(longPath, {{200, "png"}});
    script("/a%20b%0D%0AX:%20y", {{200, "odd"}});
    HTTPClient c;
    open(c);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(c.Get(wide(longPath), bytes), 3);
    open(c);
    EXPECT_EQ(c.Get(L"/a b\r\nX: y", bytes), 3); // a line break cannot add a header
    auto reqs = device->records().http();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].target, longPath);
    EXPECT_EQ(reqs[1].header("X"), "");
    EXPECT_EQ(c.Get(L"/after-the-exchange", bytes), 0); // a second request needs a new Connect
    EXPECT_EQ(device->records().http().size(), 2u);
}

TEST_F(HttpClientTest, DownloadFollowsRedirectsOnTheSameHostOnly)
{
    std::string self = "http://" + address.ip();
    script("/b", {{200, "final body"}});
    script("/rel", {{302, "", "/b"}});
    script("/abs", {{302, "", self + "/b"}});
    script("/abs80", {{302, "", self + ":80/b"}});
    script("/foreign", {{302, "", "http://192.0.2.1/b"}});
    script("/port", {{302, "", self + ":8080/b"}});
    script("/nolocation", {{302, "the 302 body"}});
    script("/loop", {{302, "", "/loop"}});
    struct Case {
        const char* path;
        int result;
        const char* body;
        std::size_t requests; // to this path
        std::size_t finals;   // to /b
    } cases[] = {
        {"/rel", 1, "final body", 1, 1},
        {"/abs", 1, "final body", 1, 1},
        {"/abs80", 1, "final body", 1, 1},
        {"/nolocation", 1, "the 302 body", 1, 0},
        {"/foreign", 0, nullptr, 1, 0},
        {"/port", 0, nullptr, 1, 0},
        {"/loop", 0, nullptr, HTTPClient::kMaxRedirects + 1, 0},
    };
    for (const Case& k : cases) {
        HTTPClient c;
        open(c);
        std::size_t before = to("/b").size();
        std::uint8_t* buffer = nullptr;
        std::uint32_t length = 77;
        EXPECT_EQ(c.DownloadFile(wide(k.path), &buffer, &length, false, L"", 0), k.result) << k.path;
        EXPECT_EQ(to(k.path).size(), k.requests) << k.path;
        EXPECT_EQ(to("/b").size() - before, k.finals) << k.path;
        if (k.result) {
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), k.body);
        } else {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(length, 77u);
        }
        std::free(buffer);
        EXPECT_TRUE(allClosed()) << k.path;
    }
}

TEST_F(HttpClientTest, DownloadToFileKeepsTheOldFileWhenTheDeviceFails)
{
    std::filesystem::path file = plat::userDataDir() / "IMG_DB" / "device.png";
    script("/images/device.png", {{200, "new picture"}, {404, "gone"}});
    std::uint8_t* buffer = static_cast<std::uint8_t*>(std::malloc(4));
    std::uint32_t length = 0;
    HTTPClient c;
    open(c);
    ASSERT_EQ(c.DownloadFile(L"/images/device.png", &buffer, &length, true, wide(file.string()), 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "new picture");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new picture");

    open(c);
    EXPECT_EQ(c.DownloadFile(L"/images/device.png", &buffer, &length, true, wide(file.string()), 0), 0);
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
    EXPECT_TRUE(allClosed());
}

TEST_F(HttpClientTest, ConfigDocumentPostIsByteExact)
{
    script("/QVR/StoreQVR.cgi", {{200, "stored \xe2\x9c\x93"}});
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

    auto reqs = to("/QVR/StoreQVR.cgi");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].header("Content-Type"),
              "multipart/form-data; boundary=---------------------------qvrupdater");
    EXPECT_EQ(reqs[0].header("Expect"), "");
    const std::string expected =
        "-----------------------------qvrupdater\r\n"
        "Content-Disposition: form-data; name=\"qvr_download\";filename=\"c:\\QVR.XML\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "<QVR><name>Caf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad</name></QVR>"
        "\r\n-----------------------------qvrupdater--\r\n";
    EXPECT_EQ(reqs[0].body, expected);
    EXPECT_TRUE(reqs[0].multipartClosed);
    ASSERT_EQ(reqs[0].parts.size(), 1u);
    EXPECT_EQ(reqs[0].parts[0].name, "qvr_download");
    EXPECT_EQ(reqs[0].parts[0].filename, "c:\\QVR.XML");
    EXPECT_TRUE(allClosed());
}

TEST_F(HttpClientTest, ConfigDocumentPostAfterUnauthorizedAnswers)
{
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        bool auth;
        bool cancel;
        int result;
        std::size_t requests;
        const wchar_t* cancelTag;
        const wchar_t* displayTag;
        std::size_t boxes;
    } cases[] = {
        {"three 401", {{200}}, true, false, 0, 3, L"FALSE", L"FALSE", 1},
        {"dialog cancelled", {{200}}, true, true, 0, 2, L"TRUE", L"TRUE", 0},
        {"401 401 500", {{401}, {401}, {500}}, false, false, 0, 3, L"FALSE", L"TRUE", 0},
        {"500", {{500}}, false, false, 0, 1, L"FALSE", L"TRUE", 0},
        {"401 then 200", {{401}, {200, "ok"}}, false, false, 1, 2, L"FALSE", L"TRUE", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        script("/QVR/StoreQVR" + std::to_string(i) + ".cgi", cases[i].answers,
               cases[i].auth ? "basic" : nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        std::string path = "/QVR/StoreQVR" + std::to_string(i) + ".cgi";
        boxes.clear();
        cancelDialog = k.cancel;
        std::wstring reply = L"untouched", result = L"<page>1</page>";
        HTTPClient c;
        open(c);
        EXPECT_EQ(c.PostConfigDocument(wide(path), L"<QVR/>", reply, result, 0, false), k.result) << k.name;
        EXPECT_EQ(to(path).size(), k.requests) << k.name;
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
        EXPECT_TRUE(allClosed()) << k.name;
    }
}

// A 200 whose body's Result says the device failed is a failure of both posts; OK or SUCCESS, or
// no Result at all, is the device's success.
TEST_F(HttpClientTest, PostsReadTheDevicesResult)
{
    const struct {
        const char* body;
        int result;
    } cases[] = {
        {"<root><Result>FAIL</Result></root>", 0},
        {"<Result> Failed </Result>", 0},
        {"<Result>OK</Result>", 1},
        {"<root><Result>success</Result></root>", 1},
        {"stored", 1},
        // The element in any case and with attributes, and a bare failure word.
        {"<result>fail</result>", 0},
        {"<Result Code=\"1\">FAIL</Result>", 0},
        {"<RESULT/>", 0},
        {"FAIL", 0},
        {"<html><body> Failed\r\n</body></html>", 0},
        {"<Result Code=\"0\">OK</Result>", 1},
        {"<html><body>OK</body></html>", 1},
        {"<Results>3</Results>", 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        script("/QVR/Store" + std::to_string(i) + ".cgi", {{200, cases[i].body}});
        script("/Book" + std::to_string(i) + ".cgi", {{200, cases[i].body}});
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::wstring reply, result;
        HTTPClient c;
        open(c);
        EXPECT_EQ(c.PostConfigDocument(wide("/QVR/Store" + std::to_string(i) + ".cgi"), L"<QVR/>", reply, result, 0,
                                       false),
                  cases[i].result)
            << cases[i].body;
        std::wstring v;
        EXPECT_TRUE(XmlText::GetTagValue(result, L"DisplayMsg", v));
        EXPECT_EQ(v, L"TRUE") << cases[i].body;
        std::string holder;
        open(c);
        EXPECT_EQ(c.PostAddressBookCsv("/Book" + std::to_string(i) + ".cgi",
                                       "Content-Type: multipart/form-data; boundary=ab", "--ab--\r\n", holder, 0),
                  cases[i].result)
            << cases[i].body;
        EXPECT_TRUE(allClosed());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HttpClientTest, AddressBookPostSendsTheTextAsItIs)
{
    script("/FileDownload.cgi", {{401}});
    script("/FileDownload2.cgi", {{200}});
    std::string header = "Content-Type: multipart/form-data; boundary=ab";
    std::string body = std::string("--ab\r\nname,number\r\n--ab--\r\n\0tail", 31);
    std::string holder = "same";
    HTTPClient c;
    open(c);
    EXPECT_EQ(c.PostAddressBookCsv("/FileDownload2.cgi", header, body, holder, 0), 1);
    open(c);
    EXPECT_EQ(c.PostAddressBookCsv("/FileDownload.cgi", header, body, holder, 0), 0);
    EXPECT_EQ(holder, "same");
    auto sent = to("/FileDownload2.cgi");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "--ab\r\nname,number\r\n--ab--\r\n");
    EXPECT_EQ(sent[0].header("Content-Type"), "multipart/form-data; boundary=ab");
    EXPECT_EQ(to("/FileDownload.cgi").size(), 3u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Invalid username password");
    EXPECT_TRUE(allClosed());
}

TEST_F(HttpClientTest, WithoutAPublishedLoginManagerA401EndsTheExchange)
{
    ui->UnInitialize(0);
    script("/QVR/QVR.XML", {{401}});
    HTTPClient c;
    open(c);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(c.Get(L"/QVR/QVR.XML", bytes), 0);
    EXPECT_EQ(to("/QVR/QVR.XML").size(), 1u);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(allClosed());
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
        d.devicecaps.timeoutms = k.deviceTimeout;
        ui->SetSelectedDevice(d);
        HTTPClient c;
        c.SetTimeoutFlag(k.flag);
        EXPECT_EQ(c.RequestTimeoutMs(), k.expected) << k.deviceTimeout << " " << k.flag;
    }
}

TEST_F(HttpClientTest, AProgramWithoutTheUiManagersServicesStillGets)
{
    script("/QVR/QVR.XML", {{200, "<root>config</root>"}});
    struct NoServices {
        IUIManagerServices* registered = IUIManagerServices::Instance();
        NoServices() { IUIManagerServices::Unregister(registered); }
        ~NoServices() { IUIManagerServices::Register(registered); }
    } none;
    HTTPClient c;
    EXPECT_EQ(c.RequestTimeoutMs(), 4000u); // a record of the standard response time
    open(c);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(c.Get(L"/QVR/QVR.XML", bytes), 19);
}

TEST_F(HttpClientTest, CredentialsGoInTheChallengedSchemeAndOnlyAfterTheChallenge)
{
    struct Case {
        const char* scheme;
        const wchar_t* typed;
        int getResult;
        int postResult;
        std::size_t requests; // per exchange: Digest rounds with credentials are a probe and a response
    } cases[] = {
        {"basic", L"typed", 19, 1, 3},
        {"basic", L"typo", 0, 0, 3},
        {"digest", L"typed", 19, 1, 5},
        {"digest", L"typo", 0, 0, 5},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        script("/get" + std::to_string(i), {{200, "<root>config</root>"}}, cases[i].scheme);
        script("/post" + std::to_string(i), {{200, "stored"}}, cases[i].scheme);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        std::string name = std::string(k.scheme) + " " + plat::toUtf8(k.typed);
        typedUser = k.typed;
        qvrtest::StoreDeviceLogin(*ui, L"admin", L"st0red&<pw>");
        boxes.clear();
        plat::TraceCapture trace;
        HTTPClient c;
        open(c);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(c.Get(wide("/get" + std::to_string(i)), bytes), k.getResult) << name;
        qvrtest::StoreDeviceLogin(*ui, L"admin", L"st0red&<pw>"); // the dialog keeps what was typed
        HTTPClient post;
        open(post);
        std::wstring reply, result;
        EXPECT_EQ(
            post.PostConfigDocument(wide("/post" + std::to_string(i)), L"<QVR/>", reply, result, 0, false),
            k.postResult)
            << name;
        std::wstring shown;
        EXPECT_TRUE(XmlText::GetTagValue(result, L"DisplayMsg", shown));
        EXPECT_EQ(shown, k.postResult ? L"TRUE" : L"FALSE") << name;
        ASSERT_EQ(boxes.size(), k.postResult ? 0u : 1u) << name;
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0], L"Invalid username password");
        }

        const std::string scheme = std::string(k.scheme) == "basic" ? "Basic" : "Digest";
        for (const std::string& path : {"/get" + std::to_string(i), "/post" + std::to_string(i)}) {
            auto reqs = to(path);
            ASSERT_EQ(reqs.size(), k.requests) << name << " " << path;
            EXPECT_FALSE(reqs[0].credentialsSent) << name << " " << path;
            int withCredentials = 0;
            for (std::size_t j = 1; j < reqs.size(); ++j) {
                if (!reqs[j].credentialsSent)
                    continue;
                ++withCredentials;
                EXPECT_EQ(reqs[j].scheme, scheme) << name << " " << path << " " << j;
                EXPECT_EQ(reqs[j - 1].status, 401) << name << " " << path << " " << j; // after a challenge
            }
            EXPECT_EQ(withCredentials, 2) << name << " " << path; // the stored and the typed ones
            EXPECT_EQ(reqs.back().user, plat::toUtf8(k.typed)) << name << " " << path;
            EXPECT_EQ(reqs.back().credentialsValid, k.postResult == 1) << name << " " << path;
        }
        if (k.postResult) {
            EXPECT_NE(to("/post" + std::to_string(i)).back().body.find("<QVR/>"), std::string::npos) << name;
        }
        for (const auto& line : trace.lines()) {
            EXPECT_EQ(line.find("st0red"), std::string::npos) << line;
            EXPECT_EQ(line.find("typ\xc3\xa9"), std::string::npos) << line;
            EXPECT_EQ(line.find("uthorization"), std::string::npos) << line;
        }
        EXPECT_TRUE(allClosed()) << name;
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// Addresses of the test's namespace: nftables there drops every packet to port 80 of kDropped, so a
// connection to it never completes its handshake.
constexpr const char* kDropped = "127.0.0.2";
constexpr const char* kOpen = "127.0.0.3";

// Makes a namespace of the lab whose input drops TCP to port 80 of kDropped; its name, or empty.
std::string makeDroppingNamespace(qvrtest::NetLab& lab)
{
    std::string ns = lab.addNamespace("http");
    if (ns.empty())
        return {};
    auto nft = [&](const std::string& command) { return lab.exec(ns, {"/usr/sbin/nft", command}); };
    bool ok = nft("add table ip qvr") && nft("add chain ip qvr in { type filter hook input priority 0 ; }") &&
              nft(std::string("add rule ip qvr in ip daddr ") + kDropped + " tcp dport 80 drop");
    return ok ? ns : std::string();
}

// A started simulated device on an address with these HTTP paths.
std::unique_ptr<devsim::Device> startDevice(const std::string& ip, const std::string& paths)
{
    auto d = std::make_unique<devsim::Device>(
        devsim::parseDescription("<device model=\"QVR T100\"><http>" + paths + "</http></device>", "."),
        devsim::Options::at(ip));
    d->start();
    return d;
}

struct Timed {
    int result = -1;
    Clock::time_point end;
};

// A GET of a path from a host, on a thread of its own.
std::future<Timed> getOnAThread(const std::string& host, const std::wstring& path)
{
    return std::async(std::launch::async, [host, path] {
        HTTPClient c;
        c.Initialize(plat::fromUtf8(host));
        c.Connect();
        std::vector<std::uint8_t> bytes;
        Timed t;
        t.result = c.Get(path, bytes);
        t.end = Clock::now();
        return t;
    });
}

// Milliseconds between two moments.
long long msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// Whether this thread's network namespace has a connection to port 80 of the address, made or
// being made.
bool connectionTo(const std::string& ip)
{
    in_addr a{};
    inet_pton(AF_INET, ip.c_str(), &a);
    char remote[16];
    std::snprintf(remote, sizeof remote, "%08X:0050", a.s_addr); // as the kernel prints it
    std::ifstream in("/proc/thread-self/net/tcp");
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        char local[64] = {}, peer[64] = {};
        unsigned state = 0;
        if (std::sscanf(line.c_str(), "%*s %63s %63s %x", local, peer, &state) == 3 &&
            std::string(peer) == remote && (state == 0x01 || state == 0x02)) // ESTABLISHED, SYN_SENT
            return true;
    }
    return false;
}

// A GET from `stalled` that cannot finish ends, failed, within boundMs, while a GET from `other`
// started once the first is connected is served at once, not held behind it.
void expectEndedAndTheOtherServed(const std::string& stalled, const std::string& other, long long boundMs)
{
    auto start = Clock::now();
    auto first = getOnAThread(stalled, L"/stall");
    bool connected = false;
    for (int i = 0; i < 2000 && !connected; ++i) {
        connected = connectionTo(stalled);
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(connected) << "the first GET did not connect to " << stalled;
    const auto asked = Clock::now();
    auto second = getOnAThread(other, L"/QVR/QVR.XML");
    ASSERT_EQ(first.wait_for(std::chrono::milliseconds(boundMs + 20000)), std::future_status::ready);
    Timed a = first.get();
    Timed b = second.get();
    EXPECT_EQ(a.result, 0);
    EXPECT_LT(msBetween(start, a.end), boundMs);
    EXPECT_EQ(b.result, 4); // "okay", the other device's body
    EXPECT_LT(msBetween(asked, b.end), 2000) << "the other device's GET waited for the stalled one";
    EXPECT_LT(b.end, a.end);
}

const std::string kOtherPaths = "<path name=\"/QVR/QVR.XML\" body=\"okay\"/>";

} // namespace

class HttpTimeLimitTest : public HttpClientTest {
protected:
    void SetUp() override
    {
        HttpClientTest::SetUp();
        DeviceData d;
        d.uniqueid = 1;
        d.devicecaps.timeoutms = 1000;
        ui->SetSelectedDevice(d);
        HTTPClient probe;
        timeoutMs = probe.RequestTimeoutMs();
    }
    long long timeoutMs = 0;
    qvrtest::LoopbackAddress other;
};

TEST_F(HttpTimeLimitTest, AHandshakeThatNeverCompletesEndsAtTheConnectTimeout)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    std::string ns = makeDroppingNamespace(lab);
    ASSERT_FALSE(ns.empty()) << lab.error();
    ASSERT_TRUE(lab.run(ns, [&] {
        auto device = startDevice(kOpen, kOtherPaths);
        expectEndedAndTheOtherServed(kDropped, kOpen, timeoutMs + 3000);
    }));
}

TEST_F(HttpTimeLimitTest, SilentAndDrippingDevicesEndWithinTheirBounds)
{
    struct Case {
        const char* serve;
        long long boundMs;
    } cases[] = {
        {"serve=\"silent\"", timeoutMs + 3000},
        {"serve=\"drip\" drip-ms=\"250\"", HTTPClient::kDeadlineFactor * timeoutMs + 3000},
    };
    auto good = startDevice(other.ip(), kOtherPaths);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.serve);
        auto stalled =
            startDevice(address.ip(), "<path name=\"/stall\" body=\"slow\" " + std::string(k.serve) + "/>");
        expectEndedAndTheOtherServed(address.ip(), other.ip(), k.boundMs);
        EXPECT_EQ(stalled->records().httpTo("/stall").size(), 1u);
        stalled.reset();
    }
}
