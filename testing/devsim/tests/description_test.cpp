// Reading device descriptions.
#include "devsim/description.h"

#include <gtest/gtest.h>

namespace {

TEST(Description, DefaultFixtureLoads)
{
    auto d = devsim::loadDescription(std::string(DEVSIM_FIXTURES) + "/default.xml");
    EXPECT_EQ(d.model, "QVR M5521cdn");
    ASSERT_NE(d.findPath("/QVR/QVR.XML"), nullptr);
    EXPECT_NE(d.findPath("/QVR/QVR.XML")->document.find("<QVRInfo>"), std::string::npos);
    // Over USB the documents default to those served over HTTP.
    EXPECT_EQ(d.usb.documents.at(0xF5).bytes, d.findPath("/QVR/QVR.XML")->document);
    EXPECT_EQ(d.usb.documents.at(0xF4).bytes, d.findPath("/QVR/CAP.XML")->document);
    EXPECT_EQ(d.usb.vendorId, 0x1A2B);
    ASSERT_TRUE(d.usb.deviceId);
    EXPECT_NE(d.usb.deviceId->find("FWV:"), std::string::npos);
    // Over SNMP the device ID object answers the same ID.
    std::string snmpId;
    for (const auto& v : d.snmp.values)
        if (v.oid == "1.3.6.1.4.1.236.11.5.1.1.1.26.0")
            snmpId = v.value;
    EXPECT_EQ(snmpId, *d.usb.deviceId);
}

// The device scripts/run starts is its model whole: its panel answers at the paths and the instance
// its capability document and registration name, at none of the files it serves (the scan status),
// and the capability document offers fax to PC on both ports, as the model's settings pages do.
TEST(Description, DefaultFixtureIsTheModels)
{
    auto d = devsim::loadDescription(std::string(DEVSIM_FIXTURES) + "/default.xml");
    ASSERT_TRUE(d.scan2pc);
    const std::string caps = d.findPath("/QVR/CAP.XML")->document;
    EXPECT_NE(caps.find("<POST Value=\"" + d.scan2pc->post + "\"/>"), std::string::npos) << d.scan2pc->post;
    EXPECT_NE(caps.find("<GET Value=\"" + d.scan2pc->get + "\"/>"), std::string::npos) << d.scan2pc->get;
    EXPECT_EQ(d.findPath(d.scan2pc->get), nullptr) << "the selection path shadows a served file";
    const std::string registration = d.findPath("/QVR/ScanFaxToPC.cgi")->answers.at(0).body.value_or("");
    EXPECT_NE(registration.find("S2PC_Regi Result=\"ADD_OK\" InstanceID=\"" + d.scan2pc->instance + "\""),
              std::string::npos)
        << registration;
    const std::size_t fax = caps.find("<Fax2PC InterfaceVersion=\"2.0\">");
    ASSERT_NE(fax, std::string::npos);
    for (const char* port : {"<Network/>", "<USB/>"})
        EXPECT_NE(caps.find(port, fax), std::string::npos) << port;
}

TEST(Description, FaultsNameTheLine)
{
    struct Case {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<device model='M'>", "not well-formed"},
        {"<printer model='M'/>", "root element must be <device>"},
        {"<device/>", "needs a model"},
        {"<device model='M'>\n<http><path name='x'/></http></device>", "line 2: a path needs a name"},
        {"<device model='M'><http><path name='/a'><answer status='abc'/></path></http></device>",
         "bad number"},
        {"<device model='M'><http><path name='/a'><answer status='700'/></path></http></device>",
         "bad number"},
        {"<device model='M'><usb><vendor code='2' reply='0g'/></usb></device>", "bad hex digit"},
        {"<device model='M'><http><path name='/a' file='missing.bin'/></http></device>", "cannot read"},
        {"<device model='M'><jobaccounting><group1>1 2 3 4 5 6 7</group1></jobaccounting></device>", "six"},
        {"<device model='M'><scan2pc instance='1.2'/></device>", "bad scan-request instance"},
    };
    for (const auto& c : cases) {
        try {
            devsim::parseDescription(c.xml, ".");
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(devsim::loadDescription("/nonexistent/device.xml"), std::runtime_error);
}

TEST(Description, TheScanToPcPanel)
{
    EXPECT_FALSE(devsim::parseDescription("<device model='M'/>", ".").scan2pc);
    const auto d = devsim::parseDescription("<device model='M'><scan2pc get='/S.xml' instance='12'/></device>", ".");
    ASSERT_TRUE(d.scan2pc);
    EXPECT_EQ(d.scan2pc->get, "/S.xml");
    EXPECT_EQ(d.scan2pc->post, "") << "the default path";
    EXPECT_EQ(d.scan2pc->instance, "12");
}

} // namespace
