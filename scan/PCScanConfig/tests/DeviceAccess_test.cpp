// The server's device access over the network against the simulated device: the registration
// upload's bytes and the device's answers, the SNMP status question, and the registration
// exchanges read from scripted answers.
#include "DeviceCommUtil.h"
#include "FreeAddress.h"
#include "HTTPClient.h"
#include "SNMPWrapper.h"

#include "OEMFramework/COEMManager.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "qvrtest/loopback.h"

#include <plat/registry.h>
#include <plat/resolve.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <gtest/gtest.h>

#include <netdb.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using PCScanConfig::DeviceCommUtil;
using PCScanConfig::RegistrationReply;
using PCScanConfig::SNMPWrapper;
using QVR::DeviceIO::HTTPClient;

namespace {

constexpr const char* kPage = "/QVR/ScanFaxToPC.cgi";

// A device on a loopback address of its own with the description's inner elements.
struct Device {
    explicit Device(const std::string& inner, bool responder = false)
        : device("<device model=\"QVR T100\">" + inner + "</device>", options(responder)), dev(device.dev)
    {
    }
    static devsim::Options options(bool responder)
    {
        devsim::Options o;
        o.rawPort = 0;
        o.snmpResponder = responder;
        return o;
    }
    std::wstring ip() const { return plat::fromUtf8(device.ip); }
    std::vector<devsim::HttpRecord> posts() const { return dev->records().httpTo(kPage); }

    serverfixture::AddressedDevice device;
    std::unique_ptr<devsim::Device>& dev;
};

// A page answering the bodies in turn (the last repeats).
std::string page(const std::string& name, const std::vector<std::pair<int, std::string>>& answers,
                 const std::string& extra = "")
{
    std::string xml = "<path name=\"" + name + "\" type=\"text/xml\"" + extra + ">";
    for (const auto& [status, body] : answers) {
        std::string quoted;
        for (char c : body)
            quoted += c == '"' ? std::string("&quot;") : c == '<' ? std::string("&lt;") : std::string(1, c);
        xml += "<answer status=\"" + std::to_string(status) + "\" body=\"" + quoted + "\"/>";
    }
    return xml + "</path>";
}

// The registry value the OEM names for the read community.
void setCommunity(const std::wstring& value)
{
    COEMManager oem;
    std::wstring key, name;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname", key);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", name);
    oem.UnInitialize();
    plat::RegKey reg;
    ASSERT_EQ(reg.create(HKEY_CURRENT_USER, key), 0);
    ASSERT_EQ(reg.setString(name, value), 0);
}

} // namespace

TEST(ServerHttpClient, UploadBytesAndAnswers)
{
    Device d("<http>" + page(kPage, {{200, "<r v=\"\xc3\xa9\xe2\x82\xac\"/>"}}) +
             page("/missing", {{404, "<gone/>"}}) + page("/broken", {{500, "<err/>"}}) + "</http>");
    const std::wstring document =
        L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n\r<root a=\"\u00e9\u20ac\"/>";

    HTTPClient http;
    EXPECT_EQ(http.Initialize(d.ip()), 1);
    ASSERT_TRUE(http.Connect());
    std::wstring reply = L"kept";
    ASSERT_TRUE(http.PostConfigDocument(L"/QVR/ScanFaxToPC.cgi", document, reply, 0, true));
    EXPECT_EQ(reply, L"<r v=\"\u00e9\u20ac\"/>");
    auto posts = d.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].header("Content-Type"),
              "multipart/form-data; boundary=---------------------------qvrupdater");
    EXPECT_EQ(posts[0].header("User-Agent"), "QVR");
    const std::string boundary = "-----------------------------qvrupdater"; // 29 hyphens
    EXPECT_EQ(posts[0].body,
              boundary +
                  "\r\nContent-Disposition: form-data; name=\"qvr_download\";filename=\"c:\\QVR.XML\""
                  "\r\nContent-Type: application/octet-stream\r\n\r\n" +
                  plat::toUtf8(document) + "\r\n" + boundary + "--\r\n");

    // Every handle closed: a second upload needs a new connection.
    reply = L"kept";
    EXPECT_FALSE(http.PostConfigDocument(L"/QVR/ScanFaxToPC.cgi", document, reply, 0, true));
    EXPECT_EQ(reply, L"kept");
    EXPECT_EQ(d.posts().size(), 1u);
    EXPECT_EQ(http.Disconnect(), 1);

    struct Case {
        const wchar_t* path;
        bool readReply;
        bool ok;
        const wchar_t* reply;
    } cases[] = {{L"/QVR/ScanFaxToPC.cgi", false, true, L"kept"},
                 {L"/missing", true, false, L"kept"},
                 {L"/broken", true, false, L"kept"},
                 {L"relative", true, false, L"kept"},
                 {L"/QVR/Scan FaxToPC.cgi", true, false, L"kept"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(http.Connect());
        reply = L"kept";
        EXPECT_EQ(http.PostConfigDocument(c.path, document, reply, 0, c.readReply), c.ok) << c.path;
        EXPECT_EQ(reply, c.reply) << c.path;
    }
    EXPECT_EQ(d.posts().size(), 2u);
}

TEST(ServerHttpClient, SilentOrOversizedDeviceFailsInTime)
{
    Device d("<http><path name=\"/QVR/ScanFaxToPC.cgi\" serve=\"silent\"/>" +
             page("/big", {{200, std::string(HTTPClient::kMaxReplyBytes + 1, 'x')}}) + "</http>");
    HTTPClient http;
    http.Initialize(d.ip());
    for (const wchar_t* path : {L"/QVR/ScanFaxToPC.cgi", L"/big"}) {
        ASSERT_TRUE(http.Connect());
        std::wstring reply = L"kept";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(http.PostConfigDocument(path, L"<root/>", reply, 0, true)) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(HTTPClient::kDeadlineMs + 3000));
        EXPECT_EQ(reply, L"kept");
    }
}

TEST(ServerHttpClient, HostNameIsAskedAtItsAddress)
{
    Device d("<http>" + page(kPage, {{200, "<ok/>"}}) + "</http>");
    const std::string ip = d.device.ip;
    plat::setResolveTestHook([ip](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name != "prn-http")
            return EAI_NONAME;
        out = {plat::ResolvedAddress::fromNumeric(ip)};
        return 0;
    });
    HTTPClient http;
    http.Initialize(L"prn-http");
    EXPECT_EQ(http.Host(), d.ip());
    ASSERT_TRUE(http.Connect());
    std::wstring reply;
    EXPECT_TRUE(http.PostConfigDocument(L"/QVR/ScanFaxToPC.cgi", L"<root/>", reply, 0, true));
    EXPECT_EQ(reply, L"<ok/>");
    plat::setResolveTestHook({});
}

TEST(ServerSnmp, StatusTable)
{
    Device online("<snmp><status>04 00 00 00 00 00 00 00</status></snmp>");
    Device empty("<snmp><value oid=\"1.3.6.1.4.1.236.11.5.1.1.9.15.0\" type=\"string\" value=\"\"/></snmp>",
                 true);
    Device silent("<snmp><value oid=\"1.3.6.1.4.1.236.11.5.1.1.9.15.0\" type=\"hex\" value=\"04\" "
                  "answer=\"silent\"/></snmp>",
                  true);
    Device erring("<snmp><value oid=\"1.3.6.1.4.1.236.11.5.1.1.9.15.0\" type=\"hex\" value=\"04\" "
                  "answer=\"error\" error=\"5\"/></snmp>",
                  true);
    Device private_("<snmp community=\"s3cret\"><status>04 00 00 00 00 00 00 00</status></snmp>");
    const std::wstring onlineIp = online.ip();
    plat::setResolveTestHook(
        [ip = online.device.ip](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
            if (name != "prn-snmp")
                return EAI_NONAME;
            out = {plat::ResolvedAddress::fromNumeric(ip)};
            return 0;
        });
    qvrtest::LoopbackAddress nobody;
    struct Case {
        std::wstring host;
        bool online;
    } cases[] = {{online.ip(), true},
                 {L"prn-snmp", true},
                 {empty.ip(), false},
                 {silent.ip(), false},
                 {erring.ip(), false},
                 {private_.ip(), false}, // asked with "public"
                 {plat::fromUtf8(nobody.ip()), false},
                 {L"unknown-name", false},
                 {L"", false}};
    for (const Case& c : cases) {
        SNMPWrapper snmp;
        EXPECT_EQ(snmp.Initialize(c.host), 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(snmp.GetStatusFromDevice(), c.online) << plat::toUtf8(c.host);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    EXPECT_EQ(silent.dev->snmpResponder()->requestCount(), 2); // one try and one retry

    // The product's community from the user's registry; an empty value means "public".
    EXPECT_EQ(SNMPWrapper::GetCommunityName(), L"");
    setCommunity(L"s3cret");
    EXPECT_EQ(SNMPWrapper::GetCommunityName(), L"s3cret");
    SNMPWrapper snmp;
    snmp.Initialize(private_.ip());
    EXPECT_TRUE(snmp.GetStatusFromDevice());
    setCommunity(L"");
    snmp.Initialize(online.ip());
    EXPECT_TRUE(snmp.GetStatusFromDevice());
    plat::setResolveTestHook({});
}

TEST(ServerRegistration, ScanRepliesTable)
{
    struct Case {
        std::string body;
        int status;
        RegistrationReply reply;
        bool result;
        const wchar_t* instance;
        const wchar_t* word;
    } cases[] = {
        {"<root><S2PC_Regi UserID=\"alice\" Result=\"ADD_OK\" InstanceID=\"12\"/></root>", 200,
         RegistrationReply::Accepted, true, L"12", L"ADD_OK"},
        // A word no device gives concludes nothing and takes no instance id.
        {"<root><S2PC_Regi Result=\"add_ok\" InstanceID=\"13\"/></root>", 200, RegistrationReply::Unreadable,
         true, L"old", L"add_ok"},
        {"<root><S2PC_Regi Result=\"OK\" InstanceID=\"15\"/></root>", 200, RegistrationReply::Accepted, true,
         L"15", L"OK"},
        {"<root><S2PC_Regi Result=\"DELETE_OK\"/></root>", 200, RegistrationReply::Accepted, true, L"old",
         L"DELETE_OK"},
        {"<root><S2PC_Regi Result=\"REGI_BY\" InstanceID=\"\"/></root>", 200, RegistrationReply::Refused,
         false, L"old", L"REGI_BY"},
        {"<root><Other/></root>", 200, RegistrationReply::Refused, false, L"old", L"before"},
        {"not xml", 200, RegistrationReply::Unreadable, true, L"old", L"before"},
        {"<root><S2PC_Regi Result=\"ADD_OK\" InstanceID=\"14\"/></root>", 404, RegistrationReply::Unreadable,
         true, L"old", L"before"},
    };
    for (const Case& c : cases) {
        Device d("<http>" + page(kPage, {{c.status, c.body}}) + "</http>");
        const std::wstring request =
            PCScanConfig::BuildScanToPcRegistrationXml(L"alice", L"p1n-d1gest", L"Q7", L"ADD");
        std::wstring instance = L"old", word = L"before";
        plat::TraceCapture trace;
        EXPECT_EQ(DeviceCommUtil::ExchangeScanRegistration(d.ip(), request, instance, word), c.reply)
            << c.body;
        EXPECT_EQ(instance, c.instance) << c.body;
        EXPECT_EQ(word, c.word) << c.body;
        instance = L"old";
        word = L"before";
        EXPECT_EQ(DeviceCommUtil::RegisterUserScan2PC(d.ip(), request, instance, word), c.result) << c.body;
        // The device gets the request whole; the trace never shows the PIN or the unique id.
        auto posts = d.posts();
        ASSERT_EQ(posts.size(), 2u);
        ASSERT_EQ(posts[0].parts.size(), 1u);
        EXPECT_EQ(posts[0].parts[0].content, plat::toUtf8(request));
        EXPECT_FALSE(trace.contains("p1n-d1gest"));
        EXPECT_FALSE(trace.contains("Q7"));
        EXPECT_TRUE(trace.contains(
            "<S2PC_Regi UserID=\"alice\" UserPIN=\"***\" UniqueID=\"***\" RegiType=\"ADD\" />"));
    }
}

TEST(ServerRegistration, FaxAndCurrentUserTable)
{
    const std::string option = "<root><F2PC_Opt Result=\"SUCCESS\"/></root>";
    struct Case {
        std::vector<std::pair<int, std::string>> answers;
        RegistrationReply reply;
        const wchar_t* instance;
        std::size_t posts; // the option request follows an accepted registration only
    } cases[] = {
        {{{200, "<root><F2PC_Regi Result=\"ADD_OK\" RegiBy=\"\" InstanceID=\"4\"/></root>"}, {200, option}},
         RegistrationReply::Accepted,
         L"4",
         2},
        {{{200, "<root><F2PC_Regi Result=\"REREGI_OK\"/></root>"}, {200, option}},
         RegistrationReply::Accepted,
         L"3",
         2},
        {{{200, "<root><F2PC_Regi Result=\"FAX2PC_DISABLE\" InstanceID=\"5\"/></root>"}},
         RegistrationReply::Refused,
         L"3",
         1},
        {{{200, "<root><F2PC_Regi Result=\"REGI_BY\" RegiBy=\"bob\"/></root>"}},
         RegistrationReply::Refused,
         L"3",
         1},
        {{{500, "<root><F2PC_Regi Result=\"ADD_OK\" InstanceID=\"6\"/></root>"}},
         RegistrationReply::Unreadable,
         L"3",
         1},
        {{{200, "<html>"}}, RegistrationReply::Unreadable, L"3", 1},
    };
    for (const Case& c : cases) {
        Device d("<http>" + page(kPage, c.answers) + "</http>");
        std::wstring instance = L"3";
        plat::TraceCapture trace;
        EXPECT_EQ(DeviceCommUtil::ExchangeFaxRegistration(d.ip(), L"bob", L"U1QUE", instance), c.reply);
        EXPECT_EQ(instance, c.instance);
        auto posts = d.posts();
        ASSERT_EQ(posts.size(), c.posts);
        EXPECT_EQ(posts[0].parts.at(0).content,
                  plat::toUtf8(PCScanConfig::BuildFaxToPcRegistrationXml(L"bob", L"U1QUE")));
        if (c.posts == 2) {
            EXPECT_EQ(posts[1].parts.at(0).content, plat::toUtf8(PCScanConfig::BuildFaxToPcOptionXml()));
        }
        EXPECT_FALSE(trace.contains("U1QUE"));
        EXPECT_TRUE(trace.contains("Port = " + d.device.ip + ",Registration data = "));
    }

    // The option answer: only an explicit other Result fails; a failed post fails.
    struct OptionCase {
        int status;
        std::string body;
        bool ok;
    } options[] = {{200, option, true},
                   {200, "<root/>", true},
                   {200, "garbage", true},
                   {200, "<root><F2PC_Opt Result=\"SUCCESS \"/></root>", false},
                   {404, option, false}};
    for (const OptionCase& o : options) {
        Device d("<http>" + page(kPage, {{o.status, o.body}}) + "</http>");
        EXPECT_EQ(DeviceCommUtil::SendFaxToPcOption(d.ip(), PCScanConfig::BuildFaxToPcOptionXml()), o.ok)
            << o.body;
    }

    // Who holds the device.
    Device holder("<http>" +
                  page(kPage, {{200, "<root><S2PC_Regi Result=\"x\" Current_User=\"carol\"/></root>"},
                               {200, "<root><S2PC_Regi Result=\"x\"/></root>"},
                               {404, ""}}) +
                  "</http>");
    std::wstring user = L"none";
    EXPECT_TRUE(DeviceCommUtil::CheckCurrentUser(holder.ip(), user));
    EXPECT_EQ(user, L"carol");
    EXPECT_TRUE(DeviceCommUtil::CheckCurrentUser(holder.ip(), user));
    EXPECT_EQ(user, L"carol");
    EXPECT_FALSE(DeviceCommUtil::CheckCurrentUser(holder.ip(), user));
    EXPECT_EQ(holder.posts().at(0).parts.at(0).content, plat::toUtf8(PCScanConfig::BuildCurrentUserXml()));
}
