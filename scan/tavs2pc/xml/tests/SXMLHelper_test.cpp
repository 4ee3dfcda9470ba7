// The XML helper base: document questions, element texts and the creation stamps.
#include "SXMLHelper.h"

#include "S2pcFixtures.h"

#include <orvellog/orvellog.h>
#include <plat/text.h>
#include <qvrtest/fakeclock.h>

#include <gtest/gtest.h>

using SXMLProtocolHelper::SXMLHelper;

namespace {

const std::string kCapabilityHead = "<root><DeviceCapability><SoftwareInterfaceInfo><Scan2PC><Scan2PCInfo>";
const std::string kCapabilityTail =
    "</Scan2PCInfo></Scan2PC></SoftwareInterfaceInfo></DeviceCapability></root>";

TEST(SXMLHelper, DocumentQuestions)
{
    struct Case {
        const char* what;
        std::string text;
        int isXml;
        int method;
        std::string get;
        std::string post;
    };
    const Case cases[] = {
        {"empty text", "", 0, 0, "", ""},
        {"not XML", "scan me", 0, 0, "", ""},
        {"light profile", "<pcscansettings><ScanMethod Value=\"Light Pixop\"/></pcscansettings>", 1, 1, "",
         ""},
        {"other case", "<pcscansettings><ScanMethod Value=\"light pixop\"/></pcscansettings>", 1, 0, "", ""},
        {"trailing blank", "<pcscansettings><ScanMethod Value=\"Light Pixop \"/></pcscansettings>", 1, 0, "",
         ""},
        {"light capability", kCapabilityHead + "<ScanMethod Value=\"Light Pixop\"/>" + kCapabilityTail, 1, 1,
         "", ""},
        {"root wins over pcscansettings lower down",
         "<root><pcscansettings><ScanMethod Value=\"Light Pixop\"/></pcscansettings></root>", 1, 0, "", ""},
        {"GET only", "<pcscansettings><HTTPURL><GET Value=\"/sel.xml\"/></HTTPURL></pcscansettings>", 1, 0,
         "/sel.xml", ""},
        {"GET without Value", "<pcscansettings><HTTPURL><GET/></HTTPURL></pcscansettings>", 1, 0, "", ""},
        {"capability paths",
         kCapabilityHead + "<HTTPURL><POST Value=\"/p.cgi\"/><GET Value=\"/g.xml\"/></HTTPURL>" +
             kCapabilityTail,
         1, 0, "/g.xml", "/p.cgi"},
        {"blank in a path", "<pcscansettings><HTTPURL><GET Value=\"/a b\"/></HTTPURL></pcscansettings>", 1, 0,
         "", ""},
        {"line break in a path",
         "<pcscansettings><HTTPURL><POST Value=\"/a&#13;&#10;Host: x\"/></HTTPURL></pcscansettings>", 1, 0,
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SXMLHelper::IsXMLDocument(c.text), c.isXml);
        EXPECT_EQ(SXMLHelper::GetScanMethod(c.text), c.method);
        EXPECT_EQ(SXMLHelper::GetGetURL(c.text), c.get);
        EXPECT_EQ(SXMLHelper::GetPostURL(c.text), c.post);
    }
}

TEST(SXMLHelper, MissingUrlIsLoggedAsError)
{
    orvellog::LogCapture log;
    EXPECT_EQ(SXMLHelper::GetPostURL("<pcscansettings/>"), "");
    EXPECT_EQ(log.count("Get GetUrl Failed!"), 1);
}

TEST(SXMLHelper, NodeTextAndKeshen)
{
    SXMLHelper h;
    ASSERT_EQ(h.SetSource("<pcscansettings><a/><b>7</b><c><d>x</d></c><keshenocrsupport Value=\"1\"/>"
                          "</pcscansettings>"),
              1);
    TiXmlElement* root = h.getDocument().RootElement();
    EXPECT_EQ(h.GetNodeText(root->FirstChildElement("a"), "50"), "50");
    EXPECT_EQ(h.GetNodeText(root->FirstChildElement("b"), "50"), "7");
    EXPECT_EQ(h.GetNodeText(root->FirstChildElement("c"), "50"), "50");
    EXPECT_EQ(h.GetNodeText(nullptr, "50"), "50");
    EXPECT_EQ(h.GetKeshenOcrSupport(), 1);
    for (const char* v : {"01", "true", ""}) {
        SXMLHelper other;
        other.SetSource(std::string("<pcscansettings><keshenocrsupport Value=\"") + v +
                        "\"/></pcscansettings>");
        EXPECT_EQ(other.GetKeshenOcrSupport(), 0) << v;
    }
}

TEST(SXMLHelper, PrintsWithFourBlanksAndKeepsTheCString)
{
    SXMLHelper h;
    EXPECT_EQ(h.SetSource("<a><b/><c x=\"1\">t</c></a>"), 1);
    const std::string printed = "<a>\n    <b />\n    <c x=\"1\">t</c>\n</a>\n";
    EXPECT_EQ(h.GetXMLString(), printed);
    const char* c = h.GetXMLCString();
    EXPECT_EQ(std::string(c), printed);
    h.AddChildElement(h.getDocument().RootElement(), "d");
    EXPECT_EQ(std::string(c), printed);
    EXPECT_EQ(h.SetSource("<a>"), 0);
}

TEST(SXMLHelper, CreationStampsSortByTime)
{
    s2pctest::UseUtc();
    // The fake clock's wall time starts at 2023-11-14 22:13:20.000 UTC plus its start value.
    struct Case {
        std::uint64_t ms;
        const wchar_t* time;
    };
    for (Case c : {Case{5, L"221320005"}, Case{45, L"221320045"}, Case{123, L"221320123"}}) {
        qvrtest::ScopedFakeClock clock(c.ms);
        SXMLHelper h;
        EXPECT_EQ(h.CreationDate(), L"20231114");
        EXPECT_EQ(h.CreationTime(), c.time);
    }
}

} // namespace
