// The device HTTP client against devsim's web server (and once against Python's http.server):
// requests only after Connect and one per Connect, no second request after a 401, the upload form
// byte for byte, bounds of 4000 ms and, for a sleeping device, 5000 ms.
#include "DeviceIO/HTTPClient.h"

#include "NetworkDevice_fixture.h"

#include "pwrnap/control.h"
#include "qvrtest/child.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Alert::DevIO;

namespace {

using devio_test::NetworkDevice;

class HTTPClientTest : public NetworkDevice {
protected:
    void SetUp() override
    {
        std::ofstream(qvrtest::currentHome().tmp() / "text.bin", std::ios::binary)
            << std::string("h\0i\0\xAC\x20", 6);
        std::string drip(200, 'x');
        start(
            {},
            "<path name=\"/QVR/doc.xml\"><answer status=\"200\" body=\"&lt;doc/&gt;\"/></path>"
            "<path name=\"/gone.xml\"><answer status=\"404\" body=\"not here\"/></path>"
            "<path name=\"/boom.xml\"><answer status=\"500\" body=\"server error\"/></path>"
            "<path name=\"/locked.xml\"><answer status=\"401\"/><answer status=\"200\" body=\"open\"/></path>"
            "<path name=\"/text.bin\" file=\"../text.bin\"/>"
            "<path name=\"/drip.xml\" serve=\"drip\" drip-ms=\"300\"><answer status=\"200\" body=\"" +
                drip +
                "\"/></path>"
                "<path name=\"/QVR/StoreQVR.cgi\" method=\"POST\"><answer status=\"200\"/><answer "
                "status=\"500\"/></path>");
    }
    HTTPClient connected()
    {
        HTTPClient c;
        c.Initialize(plat::fromUtf8(address.ip()));
        EXPECT_EQ(c.Connect(), TRUE);
        return c;
    }
    std::size_t requests() const { return device->records().http().size(); }
};

// A file's bytes.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Milliseconds a call takes.
template <typename F> long long msOf(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

TEST_F(HTTPClientTest, RequestsNeedAConnectEach)
{
    HTTPClient client;
    client.Initialize(plat::fromUtf8(address.ip()));
    wchar_t* result = nullptr;
    DWORD returned = 7;
    BYTE* bytes = nullptr;
    wchar_t* text = nullptr;
    // Before Connect nothing is asked.
    EXPECT_EQ(client.Get(L"/QVR/doc.xml", result, returned, FALSE, L"", 0), FALSE);
    EXPECT_EQ(client.Get(L"/QVR/doc.xml", bytes), 0u);
    EXPECT_EQ(client.Get(L"/QVR/doc.xml", text, 0), 0u);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(returned, 7u);
    EXPECT_EQ(requests(), 0u);

    // Into the buffer and the file the caller names.
    const std::filesystem::path file = qvrtest::currentHome().tmp() / "doc.xml";
    std::ofstream(file) << "an older and longer document";
    ASSERT_EQ(client.Connect(), TRUE);
    ASSERT_EQ(client.Get(L"/QVR/doc.xml", result, returned, TRUE, plat::fromUtf8(file.string()), 0), TRUE);
    EXPECT_EQ(returned, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(result), returned), "<doc/>");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<doc/>");
    EXPECT_EQ(client.LastStatus(), 200);
    // The request closed the connection.
    EXPECT_EQ(client.Get(L"/QVR/doc.xml", result, returned, FALSE, L"", 0), FALSE);
    EXPECT_EQ(requests(), 1u);

    // A copy of a connected client opens nothing of its own; the original still asks.
    client.Connect();
    HTTPClient copy(client);
    HTTPClient assigned;
    assigned = client;
    EXPECT_EQ(copy.Get(L"/QVR/doc.xml", bytes), 0u);
    EXPECT_EQ(assigned.Get(L"/QVR/doc.xml", bytes), 0u);
    EXPECT_EQ(requests(), 1u);
    ASSERT_EQ(client.Get(L"/QVR/doc.xml", bytes), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 6), "<doc/>");
    delete[] bytes;
    ASSERT_EQ(copy.Connect(), TRUE);
    EXPECT_EQ(copy.Get(L"/QVR/doc.xml", bytes), 6u);
    delete[] bytes;
    EXPECT_EQ(requests(), 3u);

    // An error page is a body like any other; the status tells.
    client.Connect();
    EXPECT_EQ(client.Get(L"/gone.xml", result, returned, FALSE, L"", 0), TRUE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(result), returned), "not here");
    EXPECT_EQ(client.LastStatus(), 404);
    std::free(result);

    // The text form reads UTF-16.
    client.Connect();
    EXPECT_EQ(client.Get(L"/text.bin", text, 0), 6u);
    EXPECT_EQ(std::wstring(text), L"hi\u20AC");
    delete[] text;
    client.Connect();
    EXPECT_EQ(client.Get(L"/" + std::wstring(259, L'a'), text, 0), 0u);

    // A host that takes no connection, or no host at all, fails at Connect.
    qvrtest::LoopbackAddress nobody;
    for (const std::wstring& host : {plat::fromUtf8(nobody.ip()), std::wstring(), std::wstring(L"a/b")}) {
        HTTPClient none;
        none.Initialize(host);
        EXPECT_EQ(none.Connect(), FALSE) << plat::toUtf8(host);
        EXPECT_EQ(none.Get(L"/QVR/doc.xml", bytes), 0u);
    }
}

// Into a file, only a whole 200 answer takes the file's place; an error page leaves it as it was.
TEST_F(HTTPClientTest, AnErrorPageNeverReplacesTheFile)
{
    const std::filesystem::path file = qvrtest::currentHome().tmp() / "kept.xml";
    std::ofstream(file) << "<kept/>";
    for (const wchar_t* path : {L"/gone.xml", L"/boom.xml"}) {
        HTTPClient client = connected();
        wchar_t* result = nullptr;
        DWORD returned = 0;
        EXPECT_EQ(client.Get(path, result, returned, TRUE, plat::fromUtf8(file.string()), 0), FALSE)
            << plat::toUtf8(path);
        std::free(result);
        EXPECT_EQ(readAll(file), "<kept/>") << plat::toUtf8(path);
    }
    HTTPClient client = connected();
    wchar_t* result = nullptr;
    DWORD returned = 0;
    EXPECT_EQ(client.Get(L"/QVR/doc.xml", result, returned, TRUE, plat::fromUtf8(file.string()), 0), TRUE);
    std::free(result);
    EXPECT_EQ(readAll(file), "<doc/>");
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_EQ(e.path().filename().string().find("kept.xml."), std::string::npos) << e.path();
}

TEST_F(HTTPClientTest, LogInRequestEndsWithoutAnotherRequest)
{
    HTTPClient client = connected();
    wchar_t* result = nullptr;
    DWORD returned = 0;
    EXPECT_EQ(client.Get(L"/locked.xml", result, returned, FALSE, L"", 0), FALSE);
    const auto sent = device->records().httpTo("/locked.xml");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].credentialsSent);
    EXPECT_EQ(result, nullptr);
    // A caller already past its attempts reads the page.
    client.Connect();
    EXPECT_EQ(client.Get(L"/locked.xml", result, returned, FALSE, L"", 2), TRUE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(result), returned), "open");
    std::free(result);
}

TEST_F(HTTPClientTest, PostSendsTheFormByteForByte)
{
    HTTPClient client = connected();
    std::wstring document = L"<root><QVRInfo a=\"\u00e9\"/></root>";
    std::wstring extra;
    EXPECT_EQ(client.POST(L"/QVR/StoreQVR.cgi", document, extra, 0), TRUE);
    // Everything is closed: another request needs Connect.
    EXPECT_EQ(client.POST(L"/QVR/StoreQVR.cgi", document, extra, 0), FALSE);
    ASSERT_EQ(client.Connect(), TRUE);
    EXPECT_EQ(client.POST(L"/QVR/StoreQVR.cgi", document, extra, 0), FALSE); // the device answers 500
    EXPECT_EQ(client.LastStatus(), 500);
    BYTE* bytes = nullptr;
    EXPECT_EQ(client.Get(L"/QVR/doc.xml", bytes), 0u);

    const auto sent = device->records().httpTo("/QVR/StoreQVR.cgi");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("Content-Type"),
              "multipart/form-data; boundary=---------------------------qvrupdater");
    EXPECT_EQ(sent[0].body,
              "-----------------------------qvrupdater\r\n"
              "Content-Disposition: form-data; name=\"qvr_download\";filename=\"c:\\QVR.XML\"\r\n"
              "Content-Type: application/octet-stream\r\n"
              "\r\n"
              "<root><QVRInfo a=\"\xC3\xA9\"/></root>"
              "\r\n-----------------------------qvrupdater--\r\n");
    EXPECT_FALSE(sent[0].credentialsSent);
}

TEST_F(HTTPClientTest, AnAwakeDeviceGets4000Ms)
{
    HTTPClient client = connected();
    wchar_t* result = nullptr;
    DWORD returned = 0;
    const long long ms =
        msOf([&] { EXPECT_EQ(client.Get(L"/drip.xml", result, returned, FALSE, L"", 0), FALSE); });
    EXPECT_GE(ms, 3900);
    EXPECT_LT(ms, 4900);
    EXPECT_EQ(result, nullptr);
}

TEST_F(HTTPClientTest, ASleepingDeviceGets5000Ms)
{
    pwrnaptest::PowerSaveState state;
    state.sleepNetwork(address.ip());
    HTTPClient client = connected();
    wchar_t* result = nullptr;
    DWORD returned = 0;
    const long long ms =
        msOf([&] { EXPECT_EQ(client.Get(L"/drip.xml", result, returned, FALSE, L"", 0), FALSE); });
    EXPECT_GE(ms, 4900);
    EXPECT_LT(ms, 6500);
    ASSERT_FALSE(state.calls().empty());
    EXPECT_EQ(state.calls()[0].entry, "isMicroPowerSaveMode_Network");
    EXPECT_EQ(state.calls()[0].first, address.ip());
}

TEST(HTTPClient, GetFromPythonsHttpServer)
{
    qvrtest::LoopbackAddress address;
    const std::filesystem::path folder = qvrtest::currentHome().tmp() / "www";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "sm.xml", std::ios::binary) << "<StatusMonitorInfo/>";
    qvrtest::Child server;
    ASSERT_TRUE(server.start("python3", {"-u", "-m", "http.server", "--bind", address.ip(), "--directory",
                                         folder.string(), "80"}));
    ASSERT_TRUE(server.waitForOutput("Serving HTTP", 10000)) << server.output();
    HTTPClient client;
    client.Initialize(plat::fromUtf8(address.ip()));
    ASSERT_EQ(client.Connect(), TRUE);
    BYTE* bytes = nullptr;
    const DWORD got = client.Get(L"/sm.xml", bytes);
    server.kill();
    ASSERT_EQ(got, 20u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), got), "<StatusMonitorInfo/>");
    delete[] bytes;
}
