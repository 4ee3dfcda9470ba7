// Loading a scan settings document: the default profile goes, the others stay addressable; the
// USB road's document and the fax settings document load the same texts.
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"
#include "XMLNSProtocolHelper.h"

#include "S2pcFixtures.h"

#include <orvellog/orvellog.h>

#include <gtest/gtest.h>

#include <vector>

using namespace SXMLProtocolHelper;
using s2pctest::Profile;
using s2pctest::ProfilesDoc;

namespace {

// The names of the profiles a loaded document keeps.
std::vector<std::string> Names(TiXmlNode* doc)
{
    std::vector<std::string> names;
    TiXmlElement* profiles = doc->FirstChildElement("pcscansettings")->FirstChildElement("profiles");
    for (TiXmlElement* p = profiles->FirstChildElement("profile"); p; p = p->NextSiblingElement("profile"))
        names.push_back(p->Attribute("name") ? p->Attribute("name") : "(none)");
    return names;
}

TEST(ProfileLoad, DefaultProfileRemoval)
{
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"Photo, DEFAULT, Text",
         ProfilesDoc(Profile("Photo") + Profile("DEFAULT") + Profile("Text")),
         true,
         {"Photo", "Text"}},
        // The default profile in first place no longer fails the load while others remain.
        {"default first", ProfilesDoc(Profile("default") + Profile("Scan B")), true, {"Scan B"}},
        {"Default and DEFAULT at 2 and 3",
         ProfilesDoc(Profile("A") + Profile("B") + Profile("Default") + Profile("DEFAULT")),
         true,
         {"A", "B", "DEFAULT"}},
        {"only the default", ProfilesDoc(Profile("Default")), false, {}},
        {"no name", ProfilesDoc("<profile><basic/></profile>"), true, {"(none)"}},
        {"empty list", ProfilesDoc(""), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SScanXmlProtocol_LPixop light;
        SScanXmlProtocol_Pixop pixop;
        XMLNSProtocolLPixop::qvrscanxml usb;
        std::string text = c.text;
        EXPECT_EQ(light.SetSource(text), c.loads ? 1 : 0);
        EXPECT_EQ(pixop.SetSource(text.c_str()), c.loads ? 1 : 0);
        EXPECT_EQ(usb.Load(text), c.loads ? 0 : -1);
        EXPECT_EQ(Names(&light.getDocument()), c.kept);
        EXPECT_EQ(Names(&pixop.getDocument()), c.kept);
        EXPECT_EQ(Names(&usb), c.kept);
    }
}

TEST(ProfileLoad, DocumentsThatDoNotLoad)
{
    orvellog::LogCapture log;
    for (const std::string& text :
         {std::string("<pcscansettings/>"), std::string("not XML"), std::string()}) {
        SCOPED_TRACE(text);
        SScanXmlProtocol_LPixop light;
        SScanXmlProtocol_Pixop pixop;
        XMLNSProtocolLPixop::qvrscanxml usb;
        EXPECT_EQ(light.SetSource(text.c_str()), 0);
        EXPECT_EQ(pixop.SetSource(text.c_str()), 0);
        EXPECT_EQ(usb.Load(text), -1);
        EXPECT_EQ(light.GetProfileNode(0), nullptr);
    }
    EXPECT_TRUE(log.contains(" return FAIL(-1) "));
    EXPECT_TRUE(log.contains(" ERROR : "));
}

TEST(ProfileLoad, ProfileAddressing)
{
    std::string text = ProfilesDoc(Profile("Photo") + "<!-- note -->" + Profile("DEFAULT") + Profile("Text"));
    SScanXmlProtocol_Pixop pixop;
    ASSERT_EQ(pixop.SetSource(text), 1);
    EXPECT_STREQ(pixop.GetProfileNode(1)->Attribute("name"), "Text");
    EXPECT_STREQ(pixop.GetProfileNode(-1)->Attribute("name"), "Photo");
    EXPECT_EQ(pixop.GetProfileNode(2), nullptr);
    EXPECT_EQ(pixop.GetEnhancementsNode(0), nullptr);
    EXPECT_EQ(pixop.GetImageAdjustmentNode(0), nullptr);

    // The sessions' placeholder does not parse: the readers answer their defaults.
    SScanXmlProtocol_Pixop placeholder("WexXML");
    EXPECT_EQ(placeholder.getFilePrefix(0), L"Scan");
    IScanXMLProtocol* owned = new SScanXmlProtocol_LPixop(text);
    EXPECT_NE(owned->GetXMLString().find("DEFAULT"), std::string::npos);
    delete owned;
}

TEST(ProfileLoad, FaxSettings)
{
    XMLNSProtocol::pcfaxconfig empty;
    EXPECT_EQ(empty.Load(""), -1);
    XMLNSProtocol::pcfaxconfig broken;
    EXPECT_EQ(broken.Load("<pcfaxsettings>"), -1);
    EXPECT_STREQ(broken.Value(), "pcfaxconfig.xml");
    // A UTF-8 lead byte at the very end: the parser stays inside the text (ASan builds tell).
    for (const char* cut : {"<a\xF0", "<a\xE2", "<\xF4", "<a b=\"\xF0"}) {
        XMLNSProtocol::pcfaxconfig tail;
        EXPECT_EQ(tail.Load(cut), -1);
        SScanXmlProtocol_Pixop pixop;
        EXPECT_EQ(pixop.SetSource(cut), 0);
    }
    XMLNSProtocol::pcfaxconfig fax;
    ASSERT_EQ(fax.Load("<pcfaxsettings><saveto>/home/u/FAX</saveto><format><type>FORMAT_PDF</type>"
                       "<prefix>Fax</prefix><decoration>1</decoration></format></pcfaxsettings>"),
              0);
    EXPECT_EQ(fax.ToString(), "<pcfaxsettings>\n    <saveto>/home/u/FAX</saveto>\n    <format>\n"
                              "        <type>FORMAT_PDF</type>\n        <prefix>Fax</prefix>\n"
                              "        <decoration>1</decoration>\n    </format>\n</pcfaxsettings>\n");
}

} // namespace
