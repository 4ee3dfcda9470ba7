// The merge of the device's selection, through both protocol classes and the USB road's document.
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"
#include "XMLNSProtocolHelper.h"

#include "S2pcFixtures.h"

#include <orvellog/orvellog.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace SXMLProtocolHelper;
using s2pctest::Profile;
using s2pctest::ProfilesDoc;

namespace {

// One road's document: load, merge, print.
struct Road {
    const char* name;
    std::function<bool(const std::string&)> load;
    std::function<int(const std::string&, int*)> merge;
    std::function<std::string()> print;
};

// The three roads over fresh objects.
std::vector<Road> Roads(std::shared_ptr<SScanXmlProtocol_LPixop> light,
                        std::shared_ptr<SScanXmlProtocol_Pixop> pixop,
                        std::shared_ptr<XMLNSProtocolLPixop::qvrscanxml> usb)
{
    return {
        {"light", [light](const std::string& t) { return light->SetSource(t.c_str()) == 1; },
         [light](const std::string& s, int* i) { return light->merge_XML_SCAN_SET_OPTION(s, i); },
         [light] { return light->GetXMLString(); }},
        {"pixop", [pixop](const std::string& t) { return pixop->SetSource(t.c_str()) == 1; },
         [pixop](const std::string& s, int* i) { return pixop->merge_XML_SCAN_SET_OPTION(s, i); },
         [pixop] { return pixop->GetXMLString(); }},
        {"usb", [usb](const std::string& t) { return usb->Load(t) == 0; },
         [usb](const std::string& s, int* i) { return usb->merge_XML_SCAN_SET_OPTION(s, i); },
         [usb] { return usb->ToString(); }},
    };
}

// A selection document with the given S2PC_Select content.
std::string Select(const std::string& content)
{
    return "<?xml version=\"1.0\"?><root><S2PC_Select>" + content + "</S2PC_Select></root>";
}

const std::string kBasic =
    "<resolution>DPI_300</resolution><imagetype>COLOR_TRUE</imagetype>"
    "<duplex>DUPLEX_OFF</duplex><orientation>ORIENTATION_UPRIGHT</orientation>"
    "<scansize><type>SIZE_A4</type></scansize>"
    "<format><type id=\"FORMAT_PDF\" isSelected=\"1\"/><type id=\"FORMAT_JPEG\"/></format>";

TEST(Merge, Table)
{
    struct Case {
        const char* what;
        std::string doc;
        std::string selection;
        int result;
        int index;                      // after the call (the caller sets -1)
        std::vector<std::string> holds; // texts the merged document holds
        std::vector<std::string> lacks; // texts it does not hold
    };
    const std::string three =
        ProfilesDoc(Profile("P1", kBasic) + Profile("P2", kBasic) + Profile("P3", kBasic));
    const Case cases[] = {
        {"AppIndex 3",
         three,
         Select("<AppIndex Value=\"3\"/><Resolution Value=\"DPI_600\"/>"),
         0,
         2,
         {"<profile name=\"P3\">\n            <basic>\n                <resolution>DPI_600</resolution>"},
         {"<profile name=\"P1\">\n            <basic>\n                <resolution>DPI_600</resolution>"}},
        {"AppIndex 0", three, Select("<AppIndex Value=\"0\"/>"), 0, 0, {}, {}},
        {"AppIndex -5", three, Select("<AppIndex Value=\"-5\"/>"), 0, 0, {}, {}},
        {"AppIndex abc", three, Select("<AppIndex Value=\"abc\"/>"), 0, 0, {}, {}},
        {"AppIndex 9 of 3",
         three,
         Select("<AppIndex Value=\"9\"/><Resolution Value=\"DPI_600\"/>"),
         -1,
         8,
         {},
         {"DPI_600", "Scan001"}},
        {"only AppIndex",
         ProfilesDoc(Profile("P1", kBasic)),
         Select("<AppIndex Value=\"1\"/>"),
         0,
         0,
         {"<FileName>Scan001</FileName>", "<resolution>DPI_300</resolution>"},
         {}},
        {"empty imagetype with Color",
         ProfilesDoc(Profile("P1", "<imagetype/>")),
         Select("<AppIndex Value=\"1\"/><Color Value=\"COLOR_GRAY\"/>"),
         0,
         0,
         {"<imagetype>COLOR_TRUE</imagetype>"},
         {"COLOR_GRAY"}},
        {"new form",
         ProfilesDoc(Profile("P1", kBasic)),
         Select("<FileFormat Value=\"FORMAT_JPEG\"/><FileName Value=\"Invoice\"/>"),
         0,
         0,
         {"<type id=\"FORMAT_PDF\" />", "<type id=\"FORMAT_JPEG\" isSelected=\"1\" />",
          "<FileName>Invoice</FileName>"},
         {}},
        {"new form, other case",
         ProfilesDoc(Profile("P1", kBasic)),
         Select("<FileFormat Value=\"format_jpeg\"/>"),
         0,
         0,
         {"<type id=\"FORMAT_PDF\" />", "<type id=\"FORMAT_JPEG\" />"},
         {"isSelected"}},
        {"old form",
         ProfilesDoc(Profile("P1", "<format><type>FORMAT_BMP</type></format>")),
         Select("<FileFormat Value=\"FORMAT_PNG\"/>"),
         0,
         0,
         {"<type>FORMAT_PNG</type>"},
         {"FORMAT_BMP"}},
        {"settings",
         ProfilesDoc(Profile("P1", kBasic)),
         Select("<ScanSize Value=\"SIZE_A3\"/><DuplexScan Value=\"DUPLEX_LONGEDGE\"/>"
                "<Orientation Value=\"ORIENTATION_ROTATED\"/><Color Value=\"COLOR_MONO\"/>"),
         0,
         0,
         {"<type>SIZE_A3</type>", "<duplex>DUPLEX_LONGEDGE</duplex>",
          "<orientation>ORIENTATION_ROTATED</orientation>", "<imagetype>COLOR_MONO</imagetype>"},
         {}},
        {"orientation kept in scansize",
         ProfilesDoc(Profile("P1", "<scansize><type>SIZE_A4</type><orientation>O1</orientation></scansize>")),
         Select("<Orientation Value=\"O2\"/>"),
         0,
         0,
         {"<orientation>O2</orientation>"},
         {"O1"}},
        {"a comment before the profiles",
         ProfilesDoc("<!-- first -->" + Profile("P1", kBasic) + "<!-- second -->" + Profile("P2", kBasic)),
         Select("<AppIndex Value=\"2\"/><Resolution Value=\"DPI_75\"/>"),
         0,
         1,
         {"<profile name=\"P2\">\n            <basic>\n                <resolution>DPI_75</resolution>"},
         {}},
        {"Root root",
         three,
         "<Root><S2PC_Select><AppIndex Value=\"1\"/></S2PC_Select></Root>",
         -1,
         -1,
         {},
         {"Scan001"}},
        {"not XML", three, "not Implemented", -1, -1, {}, {"Scan001"}},
    };
    for (const Case& c : cases) {
        for (const Road& road :
             Roads(std::make_shared<SScanXmlProtocol_LPixop>(), std::make_shared<SScanXmlProtocol_Pixop>(),
                   std::make_shared<XMLNSProtocolLPixop::qvrscanxml>())) {
            SCOPED_TRACE(std::string(c.what) + " on the " + road.name + " road");
            ASSERT_TRUE(road.load(c.doc));
            const std::string before = road.print();
            int index = -1;
            EXPECT_EQ(road.merge(c.selection, &index), c.result);
            EXPECT_EQ(index, c.index);
            const std::string after = road.print();
            if (c.result != 0) {
                EXPECT_EQ(after, before);
            }
            for (const std::string& t : c.holds)
                EXPECT_NE(after.find(t), std::string::npos) << t << "\n" << after;
            for (const std::string& t : c.lacks)
                EXPECT_EQ(after.find(t), std::string::npos) << t << "\n" << after;
        }
    }
}

TEST(Merge, ErrorTraces)
{
    orvellog::LogCapture log;
    SScanXmlProtocol_Pixop pixop;
    std::string doc = ProfilesDoc(Profile("P1", kBasic));
    ASSERT_EQ(pixop.SetSource(doc), 1);
    int index = -1;
    EXPECT_EQ(pixop.merge_XML_SCAN_SET_OPTION("not Implemented", &index), -1);
    EXPECT_EQ(pixop.merge_XML_SCAN_SET_OPTION(Select(""), nullptr), -1);
    XMLNSProtocolLPixop::qvrscanxml usb;
    ASSERT_EQ(usb.Load(doc), 0);
    EXPECT_EQ(usb.merge_XML_SCAN_SET_OPTION("not Implemented", &index), -1);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(log.contains(" [merge_deviceoption] Error in Scan2PC_UserSelect.xml: "));
    EXPECT_TRUE(log.contains(" merge_XML_SCAN_SET_OPTION()"));
    EXPECT_TRUE(log.contains("ENTER: "));
}

} // namespace
