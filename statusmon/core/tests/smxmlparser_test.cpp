// The status-monitor document reader and the help map, over small documents.
#include "statusmon/CSMXMLParser.h"
#include "statusmon/smxmlparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "plat/folders.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "statusmon/CTonerColor.h"

namespace {

constexpr std::uint8_t kListMask[8] = {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

// Writes a file of the test's home and gives its path.
std::wstring write(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = qvrtest::currentHome().tmp() / name;
    std::ofstream(path, std::ios::binary) << text;
    return plat::fromUtf8(path.string());
}

// A document with the given sections inside its root.
std::wstring document(const std::string& body)
{
    return write("sm.xml",
                 "<?xml version=\"1.0\"?>\n<StatusMonitorInfo>\n" + body + "\n</StatusMonitorInfo>\n");
}

// A reader over the document and help map, set up as the status list sets it.
struct Reader {
    explicit Reader(const std::string& body, const std::string& help = "<Help/>", int helpKeyFlag = 0)
    {
        result = parser.Initialize(document(body), write("help.xml", help));
        parser.SetDefaultMask(kListMask);
        parser.SetHelpKeyIsElementName(helpKeyFlag);
    }
    // The status records that read, by index.
    std::vector<std::pair<int, SMInfo>> records()
    {
        std::vector<std::pair<int, SMInfo>> out;
        for (int i = 0; i < parser.GetStatusCount(); ++i) {
            SMInfo info;
            if (parser.getSMInfo(i, info))
                out.emplace_back(i, info);
        }
        return out;
    }
    CSMXMLParser parser;
    int result = 0;
};

// The eight bytes as a vector.
std::vector<int> bytes(const std::uint8_t (&b)[8])
{
    return std::vector<int>(std::begin(b), std::end(b));
}

} // namespace

TEST(SMXmlParser, HexPairs)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        std::vector<int> want;
    } cases[] = {
        {L"[00][01]", true, {0, 1, 0, 0, 0, 0, 0, 0}},
        {L"[0g][02]", true, {0xFF, 2, 0, 0, 0, 0, 0, 0}},
        {L"[01x[02]", true, {1, 0, 0, 0, 0, 0, 0, 0}},
        {L"[01][02][03][04][05][06][07][08][09]", true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {L"ab[0A] [fF]", true, {0x0A, 0xFF, 0, 0, 0, 0, 0, 0}},
        {L"[1", true, {0, 0, 0, 0, 0, 0, 0, 0}},
        {L"", false, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint8_t b[8] = {};
        EXPECT_EQ(ParseHexBytes(c.text, b), c.ok) << plat::toUtf8(c.text);
        EXPECT_EQ(bytes(b), c.want) << plat::toUtf8(c.text);
    }
    EXPECT_EQ(atoxi(L"1f"), 0x1F);
    EXPECT_EQ(atoxi(L""), -1);
    EXPECT_EQ(atoxi(L"1-"), -1);
}

// Code and mask of entries alone and with a mask child; entries without attributes or content
// yield nothing, and the entries around them still read.
TEST(SMXmlParser, StatusEntries)
{
    Reader r(R"(<Status>
        <Ready STRING="Ready">[00][01]</Ready>
        <Masked STRING="m"><Mask>[FF][FF]</Mask><Code>[00][01]</Code></Masked>
        <NoAttributes>[00][02]</NoAttributes>
        <!-- a comment keeps its index -->
        <Empty STRING="e"/>
        <Flags STRING="f" showtonerlevel="TRUE" LowTonerStatus="true" STANDARDCODE="" GENERALMSG="G1"
               IGNOREPRINTINGSTATUS="yes">[00][05]</Flags>
        <Off STRING="o" SHOWTONERLEVEL="false" STANDARDCODE="S-1" IgnorePrintingStatus="TRUE">[00][03]</Off>
        <Plain STRING="p">[00][04]</Plain>
    </Status>)");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.parser.GetStatusCount(), 8);
    const auto records = r.records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].first, 0);
    EXPECT_EQ(bytes(records[0].second.byCode), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytes(records[0].second.byMask), (std::vector<int>{0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(records[0].second.szString, L"Ready");
    EXPECT_EQ(records[0].second.bShowTonerLevel, 1) << "absent: 1";
    EXPECT_EQ(records[1].second.szElementName, L"Masked");
    EXPECT_EQ(bytes(records[1].second.byMask), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(bytes(records[1].second.byCode), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
    const SMInfo& flags = records[2].second;
    EXPECT_EQ(records[2].first, 5);
    EXPECT_EQ(flags.bShowTonerLevel, 1) << "a lower-case name with TRUE";
    EXPECT_EQ(flags.bLowTonerStatus, 1);
    EXPECT_EQ(flags.szGeneralMsg, L"G1");
    EXPECT_EQ(flags.szStandardCode, L"");
    EXPECT_EQ(flags.bIgnorePrintingStatus, 0) << "\"yes\" is not TRUE";
    EXPECT_EQ(records[3].first, 6);
    EXPECT_EQ(records[3].second.bShowTonerLevel, 0) << "\"false\"";
    EXPECT_EQ(records[3].second.szStandardCode, L"S-1");
    EXPECT_EQ(records[3].second.bIgnorePrintingStatus, 1);
    EXPECT_EQ(records[4].second.szElementName, L"Plain");
}

TEST(SMXmlParser, FlagsOfGeneralMessagesAndAttributeCase)
{
    Reader r(R"(<GeneralMSG>
        <G1 STRING="Paper jam" showtonerlevel="TRUE"/>
        <G2 STRING="No flag"/>
        <G3/>
      </GeneralMSG>
      <Status><A STRING="a" ShowTonerLevel="TRUE" GeneralMsg="G1">[00][01]</A></Status>)");
    ASSERT_EQ(r.parser.HasGeneralMsg(), 1);
    SMInfo g;
    ASSERT_EQ(r.parser.getGeneralInfo(0, g), 1);
    EXPECT_EQ(g.szGeneralMsg, L"G1");
    EXPECT_EQ(g.szGeneralString, L"Paper jam");
    EXPECT_EQ(g.bShowTonerLevel, 1);
    ASSERT_EQ(r.parser.getGeneralInfo(1, g), 1);
    EXPECT_EQ(g.bShowTonerLevel, 0) << "absent on a general message: 0";
    EXPECT_EQ(r.parser.getGeneralInfo(2, g), 0) << "no attribute";
    EXPECT_EQ(r.parser.getGeneralInfo(3, g), 0) << "past the count";
    const auto records = r.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second.szGeneralMsg, L"G1");
}

// Only the first attribute of a Capabilities element counts; two elements set two flags.
TEST(SMXmlParser, CapabilitiesAndToners)
{
    {
        Reader one(R"(<Capabilities TrayPaperSensor="true" MultiTonerID="TRUE"/>
            <URL><TonerOrder TonerK="x">http://supplies.example/</TonerOrder></URL>
            <Status><A STRING="a">[00]</A></Status>)");
        EXPECT_EQ(one.parser.HasTrayPaperSensor(), 1);
        EXPECT_EQ(one.parser.HasMultiTonerID(), 0);
        EXPECT_EQ(one.parser.GetTonerOrder(), L"http://supplies.example/");
        EXPECT_EQ(g_TonerColor.GetTonerKind(), 2) << "black alone: mono";
    }
    {
        Reader two(R"(<Capabilities TrayPaperSensor="true"/><Capabilities MultiTonerID="TRUE"/>
            <URL><TonerOrder>x</TonerOrder><TonerID><Black/><Cyan/><Magenta/><Yellow/></TonerID></URL>
            <Status><A STRING="a">[00]</A></Status>)");
        EXPECT_EQ(two.parser.HasTrayPaperSensor(), 1);
        EXPECT_EQ(two.parser.HasMultiTonerID(), 1);
        EXPECT_EQ(two.result, 1);
        EXPECT_EQ(g_TonerColor.GetTonerKind(), 1);
    }
    Reader longOrder("<URL><TonerOrder TonerK=\"1\">" + std::string(512, 'u') +
                     "</TonerOrder></URL><Status><A STRING=\"a\">[00]</A></Status>");
    EXPECT_EQ(longOrder.parser.GetTonerOrder(), L"") << "512 characters";
}

// A TonerOrder without attributes ends the reading before the later sections; a missing or empty
// Status keeps what was read before it and loads no help map.
TEST(SMXmlParser, SectionsThatFail)
{
    Reader bareOrder(R"(<URL><TonerOrder>x</TonerOrder></URL><PaperSizeTable><A4 NAME="A4"/></PaperSizeTable>
        <Status><A STRING="a">[00]</A></Status>)");
    EXPECT_EQ(bareOrder.result, 0);
    EXPECT_EQ(bareOrder.parser.GetPaperSizeCount(), 0);
    EXPECT_EQ(bareOrder.parser.GetStatusCount(), 0);

    for (const char* status : {"", "<Status/>", "<Status>\n  </Status>"}) {
        Reader r(std::string(R"(<PaperSizeTable><A4 NAME="A4"/></PaperSizeTable>
            <TrayName><T1 NAME="Tray 1"/></TrayName><GeneralMSG><G STRING="g"/></GeneralMSG>)") +
                     status,
                 "<Help><Default/><Error><p>e.htm</p></Error></Help>");
        EXPECT_EQ(r.result, 0) << status;
        EXPECT_EQ(r.parser.GetStatusCount(), 0);
        EXPECT_EQ(r.parser.GetPaperSizeCount(), 1);
        EXPECT_EQ(r.parser.GetTrayNameCount(), 1);
        EXPECT_EQ(r.parser.GetGeneralMsgCount(), 1);
        EXPECT_TRUE(r.parser.m_helpErrorPages.empty());
    }
}

// A document that does not parse, or is missing, gives a failed read and no exit; a broken help
// map costs the help pages only.
TEST(SMXmlParser, UnreadableDocuments)
{
    CSMXMLParser broken;
    EXPECT_EQ(broken.Initialize(write("bad.xml", "<StatusMonitorInfo><Status>"), write("h.xml", "<Help/>")),
              0);
    EXPECT_EQ(broken.StatusDocumentLoaded(), 0);
    CSMXMLParser missing;
    EXPECT_EQ(missing.Initialize(write("h2.xml", "<Help/>") + L".none", write("h3.xml", "<Help/>")), 0);
    EXPECT_EQ(missing.StatusDocumentLoaded(), 0);

    Reader badHelp(R"(<Status><A STRING="a">[00]</A></Status>)", "<Help><A>");
    EXPECT_EQ(badHelp.result, 0);
    EXPECT_EQ(badHelp.parser.StatusDocumentLoaded(), 1);
    const auto records = badHelp.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second.pHelp[0], L"");
}

TEST(SMXmlParser, PaperAndTrayEntries)
{
    Reader r(R"(<PaperSizeTable>
        <Letter name="Letter" SNMPCODE="na_letter" usbcode="2" Compare="left" FEEDDIR="279" XFEEDDIR="216" OTHER="x"/>
        <Bare/>
      </PaperSizeTable>
      <TrayName><MP NAME="MP Tray"/></TrayName>
      <Status><A STRING="a">[00]</A></Status>)");
    PaperSizeInfo p;
    ASSERT_EQ(r.parser.getPaperSizeInfo(0, p), 1);
    EXPECT_EQ(p.szElementName, L"Letter");
    EXPECT_EQ(p.szName, L"Letter");
    EXPECT_EQ(p.szSnmpCode, L"na_letter");
    EXPECT_EQ(p.szUsbCode, L"2");
    EXPECT_EQ(p.szCompare, L"left");
    EXPECT_EQ(p.szFeedDir, L"279");
    EXPECT_EQ(p.szXFeedDir, L"216");
    EXPECT_EQ(r.parser.getPaperSizeInfo(1, p), 0);
    TrayNameInfo t;
    ASSERT_EQ(r.parser.getTrayNameInfo(0, t), 1);
    EXPECT_EQ(t.szName, L"MP Tray");
}

// Layout A (a Default element) keys entries by general message unless the flag says status key;
// layout B always by status key. At most five pages; a key the map lacks gives none.
TEST(SMXmlParser, HelpMapLayouts)
{
    const std::string status = R"(<Status>
        <PaperJam STRING="a" GENERALMSG="GmJam">[00][01]</PaperJam>
        <NoTag STRING="b">[00][02]</NoTag>
        <Unknown STRING="c" GENERALMSG="Not a name">[00][03]</Unknown>
      </Status>)";
    const std::string seven =
        "<p>1.htm</p><p>2.htm</p><p>3.htm</p><p>4.htm</p><p>5.htm</p><p>6.htm</p><p>7.htm</p>";
    const std::string layoutA =
        "<Help><Default/><Error><p>a.htm</p><p>b.htm</p></Error><GmJam>" + seven +
        "</GmJam><PaperJam><p>key.htm</p></PaperJam><PaperJam><p>second.htm</p></PaperJam>"
        "<NoTag><p>notag.htm</p></NoTag></Help>";
    const std::string layoutB = "<Help><Error><p>a.htm</p></Error><GmJam><p>gm.htm</p></GmJam>"
                                "<PaperJam><p>key.htm</p></PaperJam><NoTag/></Help>";
    struct Case {
        const char* what;
        const std::string& help;
        int flag;
        std::vector<std::wstring> jam;
        std::wstring noTag;
        std::size_t errorPages;
    } cases[] = {
        {"A by general message", layoutA, 0, {L"1.htm", L"2.htm", L"3.htm", L"4.htm", L"5.htm"}, L"", 2},
        {"A by status key", layoutA, 1, {L"key.htm", L"", L"", L"", L""}, L"notag.htm", 2},
        {"B, flag 0", layoutB, 0, {L"key.htm", L"", L"", L"", L""}, L"", 0},
        {"B, flag 1", layoutB, 1, {L"key.htm", L"", L"", L"", L""}, L"", 0},
    };
    for (const Case& c : cases) {
        Reader r(status, c.help, c.flag);
        const auto records = r.records();
        ASSERT_EQ(records.size(), 3u) << c.what << ": an entry without pages is still delivered";
        EXPECT_EQ(std::vector<std::wstring>(records[0].second.pHelp, records[0].second.pHelp + 5), c.jam)
            << c.what;
        EXPECT_EQ(records[1].second.pHelp[0], c.noTag) << c.what;
        EXPECT_EQ(records[2].second.pHelp[0], L"") << c.what;
        EXPECT_EQ(r.parser.m_helpErrorPages.size(), c.errorPages) << c.what;
        EXPECT_TRUE(r.parser.m_helpWarningPages.empty());
    }
}

// The maker's, TARKIN's and OSSIN's folders under the programs folder, this build's own the
// program's folder; an unknown name gives none, and nothing is created.
TEST(SMXmlParser, ProgramFolderOfTheOem)
{
    const std::filesystem::path root = qvrtest::currentHome().root() / "programs";
    setenv("QVR_PROGRAM_FILES_DIR", root.c_str(), 1);
    const std::wstring base = plat::fromUtf8(root.string());
    struct Case {
        int flag;
        const wchar_t* name;
        std::wstring want;
    } cases[] = {
        {0, L"TARKIN", base + L"/Veltor/Wexley"},
        {1, L"", base + L"/Veltor/Wexley"},
        {1, L"tarkin", base + L"/tarkin/Wexley"},
        {1, L"OSSIN", base + L"/Ossin/Ossin Wexley"},
        {1, L"Calder", plat::fromUtf8(plat::programDir().string())},
        {1, L"OTHER", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getQVRProgramFileDir(c.flag, c.name), c.want) << plat::toUtf8(c.name);
    EXPECT_FALSE(std::filesystem::exists(root));
    unsetenv("QVR_PROGRAM_FILES_DIR");
}
