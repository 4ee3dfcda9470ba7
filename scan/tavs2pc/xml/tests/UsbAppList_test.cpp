// The USB road's application list from the template file beside the program.
#include "XMLNSProtocolHelper.h"

#include "ProgramFolder.h"
#include "S2pcFixtures.h"

#include <plat/folders.h>

#include <gtest/gtest.h>

#include <fstream>

using s2pctest::Profile;
using s2pctest::ProfilesDoc;
using XMLNSProtocolLPixop::qvrscanxml;

namespace {

const std::string kEight = "<AppIndex/><AppName/><AppType/><Resolution/><Color/><FileFormat/><ScanSize/>"
                           "<DuplexScan/>";

class UsbAppList : public ::testing::Test {
protected:
    // Points the template lookup at a folder of this test's own.
    void SetUp() override
    {
        folder_ = plat::tempDir() / "s2pc-template";
        std::filesystem::create_directories(folder_);
        s2pc::SetProgramFolder(folder_);
    }
    void TearDown() override { s2pc::SetProgramFolder({}); }
    // Writes the template with the given S2PC_AppList content.
    void Template(const std::string& lists)
    {
        std::ofstream(folder_ / "Scan2PC_AppList.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- panel list -->\n<root><S2PC_AppList>"
            << lists << "</S2PC_AppList></root>\n";
    }
    // The list of the loaded document.
    std::string List(const std::string& profiles)
    {
        EXPECT_EQ(doc_.Load(ProfilesDoc(profiles)), 0);
        return doc_.get_XML_SCAN_APP_LIST();
    }
    std::filesystem::path folder_;
    qvrscanxml doc_;
};

// Whether `text` holds every part of `parts` in this order.
bool InOrder(const std::string& text, std::initializer_list<const char*> parts)
{
    size_t at = 0;
    for (const char* p : parts) {
        at = text.find(p, at);
        if (at == std::string::npos)
            return false;
        at += std::strlen(p);
    }
    return true;
}

TEST_F(UsbAppList, CopiesForEveryProfileStartFromTheTemplate)
{
    Template("<List>" + kEight + "</List>");
    const std::string list =
        List(Profile("A", "<duplex>DUPLEX_LONGEDGE</duplex><format><type>FORMAT_TIFF</type></format>") +
             Profile("B") + Profile("C", "<scansize><type>SIZE_CUSTOM</type></scansize>"));
    EXPECT_TRUE(
        InOrder(list, {"<AppIndex Value=\"1\" />", "<AppIndex Value=\"2\" />", "<AppIndex Value=\"3\" />"}))
        << list;
    EXPECT_TRUE(InOrder(list, {"<!-- panel list -->", "<FileFormat Value=\"FORMAT_TIFF\" />",
                               "<DuplexScan Value=\"DUPLEX_LONGEDGE\" />", "<AppName Value=\"B\" />",
                               "<FileFormat />", "<DuplexScan />", "<ScanSize Value=\"SIZE_CUSTOM\" />"}))
        << list;
    EXPECT_EQ(list.find("Width"), std::string::npos);
}

TEST_F(UsbAppList, MissingElementsAreAppendedInOrder)
{
    Template("<List>" + kEight + "</List>");
    const std::string list = List(Profile("A"));
    EXPECT_TRUE(InOrder(
        list, {"<DuplexScan />", "<FileName Value=\"SCAN\" />", "<Darkness Value=\"DARKNESS_NORMAL\" />",
               "<OriginalType Value=\"ORIGINTYPE_TEXT\" />", "<Quality Value=\"QUALITY_NORMAL\" />",
               "<Orientation Value=\"ORIENTATION_UPRIGHT\" />", "</List>"}))
        << list;
}

TEST_F(UsbAppList, TemplateElementsKeepTheirPlaceAndOtherLists)
{
    Template("<List><Orientation Value=\"OLD\" Extra=\"k\"/>" + kEight +
             "<FileFormat/></List><List><AppIndex Value=\"9\"/></List>");
    const std::string list =
        List(Profile("A", "<orientation></orientation><format><type id=\"FORMAT_PDF\"/></format>"));
    EXPECT_TRUE(InOrder(list, {"<Orientation Value=\"ORIENTATION_UPRIGHT\" Extra=\"k\" />",
                               "<AppIndex Value=\"1\" />", "<FileFormat />", "<FileName", "</List>", "<List>",
                               "<AppIndex Value=\"9\" />"}))
        << list;
}

TEST_F(UsbAppList, Failures)
{
    EXPECT_EQ(List(Profile("A")), "") << "no template file";
    Template("");
    EXPECT_EQ(List(Profile("A")), "") << "no List";
    std::ofstream(folder_ / "Scan2PC_AppList.xml") << "<root><S2PC_AppList>";
    EXPECT_EQ(List(Profile("A")), "") << "not well-formed";
    qvrscanxml none;
    EXPECT_EQ(none.GetProfilesNode(), nullptr);
    EXPECT_EQ(none.get_XML_SCAN_APP_LIST(), "");
    EXPECT_EQ(none.GetUIType(), "");
}

TEST_F(UsbAppList, InstalledTemplate)
{
    s2pc::SetProgramFolder({});
    const std::string list = List(Profile("A", "<resolution>DPI_300</resolution>") + Profile("B"));
    EXPECT_TRUE(InOrder(list, {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<AppIndex Value=\"1\" />",
                               "<Resolution Value=\"DPI_300\" />", "<Quality Value=\"QUALITY_NORMAL\" />",
                               "<AppIndex Value=\"2\" />", "<Resolution />"}))
        << list;
    EXPECT_EQ(doc_.GetUIType(), "");
}

} // namespace
