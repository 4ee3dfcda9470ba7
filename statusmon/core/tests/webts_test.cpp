// The web troubleshooting client against devsim's HTTP side: the request byte for byte, a 2xx
// answer kept and a 500 not, the answer's table (general tag first, the first of two, two
// attributes, "ERROR", not XML), and the answer file's name.
#include "statusmon/CWebTroubleshooting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "TsServer.h"
#include "devsim/device.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"
#include "statusmon/FetchFolder.h"

namespace {

// A header's value of a request; empty when it has none.
std::string header(const devsim::HttpRecord& r, const std::string& name)
{
    for (const auto& [n, v] : r.headers)
        if (plat::equalsNoCaseAscii(n, name))
            return v;
    return {};
}

} // namespace

// The request's document, its HTTP form, and the answer kept in "<model>_TS.XML".
TEST(WebTroubleshooting, RequestAndAnswer)
{
    joblab::TsServer server;
    CWebTroubleshooting client;
    std::wstring document = L"kept";
    EXPECT_EQ(client.MakePostData(L"QL-100", L"", L"GmJam", L"EN", L"S1", 1920, 1080, L"F1", document), 0);
    EXPECT_EQ(document, L"kept") << "a required value is empty";
    ASSERT_EQ(
        client.MakePostData(L"QL-100", L"PaperJam", L"GmJam", L"EN", L"S<1>", 1920, 1080, L"F1", document),
        1);
    const std::wstring expected =
        L"<TroubleshootingRequest>\n\t\t\t\t\t\t    <ModelName isRequestKey=\"TRUE\">QL-100</ModelName>\n"
        L"\t\t\t\t\t\t\t<StatusElement>PaperJam</StatusElement>\n"
        L"\t\t\t\t\t\t\t<GeneralStatusElement>GmJam</GeneralStatusElement>\n"
        L"\t\t\t\t\t\t\t<Language>EN</Language>\n"
        L"\t\t\t\t\t\t\t<PrinterSerialNumber>S&lt;1&gt;</PrinterSerialNumber>\n"
        L"\t\t\t\t\t\t\t<MainScreenResolution X=\"1920\" Y=\"1080\"/>\n"
        L"\t\t\t\t\t\t\t<FirmwareVersion>F1</FirmwareVersion>\n"
        L"\t\t\t\t\t\t\t</TroubleshootingRequest>";
    EXPECT_EQ(document, expected);
    EXPECT_EQ(client.GetResultFilePath(), plat::fromUtf8((FetchFolder() / "QL-100_TS.XML").string()));

    const std::string answer = "<TroubleshootingResponse><E Element=\"PaperJam\" GeneralElement=\"GmJam\" "
                               "Kind=\"1\">http://ts.test/jam</E></TroubleshootingResponse>";
    server.answerWith(200, answer);
    ASSERT_EQ(client.RequestToServer(server.host(), 80, document), 1);
    EXPECT_EQ(client.GetServerResponse(), 1);
    {
        const std::vector<devsim::HttpRecord> requests = server.received();
        ASSERT_EQ(requests.size(), 1u);
        const devsim::HttpRecord& r = requests[0];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/TS/TS.aspx");
        EXPECT_EQ(header(r, "User-Agent"), "WebTroubleshootingService");
        EXPECT_EQ(header(r, "Content-Type"), "text/xml; charset=utf-8");
        EXPECT_EQ(r.body, plat::toUtf8(expected));
    }
    std::ifstream in(plat::toUtf8(client.GetResultFilePath()));
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, answer);
    ASSERT_EQ(client.Parser().LoadTSInfo(client.GetResultFilePath()), 1);
    EXPECT_EQ(client.Parser().FindURL(L"PaperJam", L""), L"http://ts.test/jam");

    // A 500 answer stores nothing.
    CWebTroubleshooting other;
    ASSERT_EQ(other.MakePostData(L"QL-200", L"PaperJam", L"", L"EN", L"", 1, 1, L"", document), 1);
    server.answerWith(500, answer);
    EXPECT_EQ(other.RequestToServer(server.host(), 80, document), 0);
    EXPECT_EQ(other.GetServerResponse(), 0);
    EXPECT_FALSE(std::filesystem::exists(plat::toUtf8(other.GetResultFilePath())));
    // No server set: nothing is posted.
    EXPECT_EQ(CWebTroubleshooting::ServerHost(), L"");
    EXPECT_EQ(other.SendErrorLog(L"", 80, document), 0);
}

// Model names that are no plain file name give no answer file; 60 characters do.
TEST(WebTroubleshooting, AnswerFileNames)
{
    CWebTroubleshooting client;
    for (const wchar_t* bad : {L"", L"..", L".", L"a/b", L"../x"})
        EXPECT_EQ(client.ReceiveFromServer(bad), 0) << plat::toUtf8(bad);
    const std::wstring sixty(60, L'M');
    ASSERT_EQ(client.ReceiveFromServer(sixty), 1);
    EXPECT_EQ(client.GetResultFilePath(),
              plat::fromUtf8((FetchFolder() / (plat::toUtf8(sixty) + "_TS.XML")).string()));
}

// The answer's table: the general tag wins, the first of two wins, two attributes give no address,
// "ERROR" and a text that is no XML are no answer.
TEST(WebTroubleshooting, AnswerTable)
{
    const std::filesystem::path file = FetchFolder() / "table.xml";
    const auto load = [&](const std::string& text, CWebTSXMLParser& parser) {
        std::ofstream(file, std::ios::trunc) << text;
        return parser.LoadTSInfo(plat::fromUtf8(file.string()));
    };
    CWebTSXMLParser parser;
    ASSERT_EQ(load("<Answer><TroubleshootingResponse>"
                   "<A Element=\"Jam\" GeneralElement=\"GmX\" K=\"1\">http://a/1</A>"
                   "<B Element=\"Jam\" GeneralElement=\"GmY\" K=\"1\">http://a/2</B>"
                   "<C Element=\"Low\" GeneralElement=\"GmJam\" K=\"1\">http://a/3</C>"
                   "<D Element=\"Two\" GeneralElement=\"GmTwo\">http://a/4</D>"
                   "<NoAttributes>http://a/5</NoAttributes>"
                   "</TroubleshootingResponse><Response/></Answer>",
                   parser),
              1);
    EXPECT_EQ(parser.GetInitializedXML(), 1);
    EXPECT_EQ(parser.GetEntryCount(), 4);
    EXPECT_EQ(parser.FindURL(L"Jam", L""), L"http://a/1") << "the first of two";
    EXPECT_EQ(parser.FindURL(L"Jam", L"GmJam"), L"http://a/3") << "the general tag first";
    EXPECT_EQ(parser.FindURL(L"Two", L"GmTwo"), L"") << "two attributes: no address";
    EXPECT_EQ(parser.FindURL(L"", L""), L"");
    CWebTSXMLParser error;
    EXPECT_EQ(load("<TroubleshootingResponse>ERROR</TroubleshootingResponse>", error), 0);
    EXPECT_EQ(error.GetInitializedXML(), 0);
    EXPECT_EQ(load("not xml", error), 0);
    EXPECT_EQ(load("<Other/>", error), 0);
    EXPECT_EQ(error.RebuildTable(L""), 0);
}
