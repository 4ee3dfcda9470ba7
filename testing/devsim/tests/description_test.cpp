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
