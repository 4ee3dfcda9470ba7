// The application list of both protocol classes: golden texts, well-formed for xmllint.
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"

#include "S2pcFixtures.h"

#include <plat/folders.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace SXMLProtocolHelper;

namespace {

// Compares with the golden file (rewritten instead when QVR_UPDATE_GOLDEN is set).
void ExpectGolden(const std::string& text, const std::string& name)
{
    const std::string path = std::string(QVR_S2PC_FIXTURES) + "/" + name;
    if (std::getenv("QVR_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, s2pctest::Fixture(name)) << name;
}

// Whether xmllint reads the text as well-formed XML.
bool XmllintAccepts(const std::string& text, const std::string& name)
{
    const auto file = plat::tempDir() / name;
    std::ofstream(file, std::ios::binary) << text;
    return std::system(("xmllint --noout '" + file.string() + "' 2>&1").c_str()) == 0;
}

TEST(AppList, GoldenLists)
{
    std::string doc = s2pctest::Fixture("applist.xml");
    SScanXmlProtocol_LPixop light;
    SScanXmlProtocol_Pixop pixop;
    ASSERT_EQ(light.SetSource(doc), 1);
    ASSERT_EQ(pixop.SetSource(doc), 1);
    const std::string lightList = light.get_XML_SCAN_APP_LIST();
    const std::string pixopList = pixop.get_XML_SCAN_APP_LIST();
    ExpectGolden(lightList, "applist_light.golden");
    ExpectGolden(pixopList, "applist_pixop.golden");
    EXPECT_TRUE(XmllintAccepts(lightList, "light.xml"));
    EXPECT_TRUE(XmllintAccepts(pixopList, "pixop.xml"));
    EXPECT_EQ(light.get_XML_SCAN_APP_LIST(), lightList);
    EXPECT_EQ(light.GetXMLString().find("Scan001"), std::string::npos);
}

TEST(AppList, EmptyAndMissingProfileLists)
{
    SScanXmlProtocol_LPixop light("<pcscansettings><profiles/></pcscansettings>");
    const std::string empty =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<root>\n    <S2PC_AppList />\n</root>\n";
    EXPECT_EQ(light.get_XML_SCAN_APP_LIST(), empty);
    SScanXmlProtocol_Pixop pixop("<pcscansettings><profiles/></pcscansettings>");
    EXPECT_EQ(pixop.get_XML_SCAN_APP_LIST(), empty);
    SScanXmlProtocol_Pixop none("<pcscansettings/>");
    EXPECT_EQ(none.get_XML_SCAN_APP_LIST(), "");
}

TEST(AppList, ProfileWithoutBasic)
{
    SScanXmlProtocol_LPixop light(s2pctest::ProfilesDoc("<profile/>"));
    const std::string list = light.get_XML_SCAN_APP_LIST();
    EXPECT_NE(list.find("<AppIndex Value=\"1\" />"), std::string::npos);
    EXPECT_NE(list.find("<AppName Value=\"\" />"), std::string::npos);
    EXPECT_NE(list.find("<Resolution />"), std::string::npos);
    EXPECT_NE(list.find("<Color Value=\"COLOR_TRUE\" />"), std::string::npos);
}

} // namespace
