// The capability reader: request paths with their defaults and the model name.
#include "SCapXmlProtocol.h"

#include <orvellog/orvellog.h>

#include <gtest/gtest.h>

using SXMLProtocolHelper::SCapXmlProtocol;

namespace {

// A capability document with the given Scan2PCInfo content and ProductInfo content.
std::string Capability(const std::string& info, const std::string& product)
{
    return "<?xml version=\"1.0\"?><root><DeviceCapability><SoftwareInterfaceInfo><Scan2PC>" + info +
           "</Scan2PC></SoftwareInterfaceInfo><ProductInfo>" + product +
           "</ProductInfo></DeviceCapability></root>";
}

TEST(SCapXmlProtocol, PathsAndModelName)
{
    struct Case {
        const char* what;
        std::string text;
        int loaded;
        std::string post;
        std::string get;
        std::string model;
    };
    const std::string paths =
        "<Scan2PCInfo><HTTPURL><POST Value=\"/p.cgi\"/><GET Value=\"/g.xml\"/></HTTPURL>"
        "</Scan2PCInfo>";
    const Case cases[] = {
        {"both paths", Capability(paths, "<ModelName>MX 4020</ModelName>"), 1, "/p.cgi", "/g.xml", "MX 4020"},
        {"no Scan2PCInfo", Capability("", "<ModelName>MX</ModelName>"), 1, "/QVR/ScanFaxToPC.cgi",
         "/QVR/UserSelect.xml", "MX"},
        {"empty POST Value",
         Capability("<Scan2PCInfo><HTTPURL><POST Value=\"\"/><GET Value=\"/g.xml\"/></HTTPURL></Scan2PCInfo>",
                    ""),
         1, "/QVR/ScanFaxToPC.cgi", "/g.xml", ""},
        {"markup before the model name", Capability(paths, "<ModelName><b>x</b>MX</ModelName>"), 1, "/p.cgi",
         "/g.xml", ""},
        {"DeviceCapability on top",
         "<DeviceCapability><ProductInfo><ModelName>MX</ModelName></ProductInfo>"
         "</DeviceCapability>",
         1, "/QVR/ScanFaxToPC.cgi", "/QVR/UserSelect.xml", ""},
        {"empty text", "", 0, "/QVR/ScanFaxToPC.cgi", "/QVR/UserSelect.xml", ""},
        {"path with a line break",
         Capability("<Scan2PCInfo><HTTPURL><POST Value=\"/p&#10;X: y\"/><GET Value=\"/g x\"/></HTTPURL>"
                    "</Scan2PCInfo>",
                    ""),
         1, "/QVR/ScanFaxToPC.cgi", "/QVR/UserSelect.xml", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCapXmlProtocol cap;
        EXPECT_EQ(cap.SetSource(c.text), c.loaded);
        EXPECT_EQ(cap.GetPostURL(), c.post);
        EXPECT_EQ(cap.GetGetURL(), c.get);
        EXPECT_EQ(cap.GetModelName(), c.model);
    }
}

TEST(SCapXmlProtocol, MissingPostPathIsLoggedEachCall)
{
    orvellog::LogCapture log;
    SCapXmlProtocol cap(Capability("", ""));
    cap.GetPostURL();
    cap.GetPostURL();
    EXPECT_EQ(log.count(" ePostUrl Element is empty!!!!"), 2);
    cap.GetGetURL();
    EXPECT_TRUE(log.contains(" GetURL(/QVR/UserSelect.xml) "));
}

} // namespace
