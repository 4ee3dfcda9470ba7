// The status document tables: matching under masks, look-ups, paper names, help pages, rereads,
// and look-ups on other threads during reads.
#include "statusmon/CParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "plat/text.h"
#include "qvrtest/home.h"
#include "statusmon/ModuleFiles.h"

namespace {

// The tables of one document, with the help map "Brisel.xml" beside a test program folder.
class Tables {
public:
    explicit Tables(const std::string& body, const std::string& help = "<Help/>")
    {
        const std::filesystem::path dir = qvrtest::currentHome().tmp();
        SetModuleFilesForTests(plat::fromUtf8(dir.string()), L"Brisel");
        std::ofstream(dir / "Brisel.xml") << help;
        path_ = dir / "sm.xml";
        write(body);
        parser.SetXmlFilePath(plat::fromUtf8(path_.string()));
    }
    ~Tables() { SetModuleFilesForTests(L"", L""); }
    // Replaces the document.
    void write(const std::string& body)
    {
        std::ofstream(path_, std::ios::trunc) << "<StatusMonitorInfo>" << body << "</StatusMonitorInfo>";
    }
    CParser parser;

private:
    std::filesystem::path path_;
};

// The status's key: low and high halves of the big-endian number.
std::optional<std::wstring> find(const CParser& p, std::uint64_t status)
{
    return p.FindStatusCode(static_cast<std::uint32_t>(status), static_cast<std::uint32_t>(status >> 32));
}

} // namespace

// The default mask looks at bytes 1 to 3; the first of two equal items wins; a zero mask placed
// early catches everything after it.
TEST(StatusTables, MatchingUnderMasks)
{
    Tables t(R"(<Status>
        <Ready STRING="Ready" SHOWTONERLEVEL="false">[00][00][05][00]</Ready>
        <Again STRING="Twin">[00][00][05][00]</Again>
        <Byte0 STRING="b"><M>[FF][00][00][00][00][00][00][00]</M><C>[04]</C></Byte0>
        <All STRING="all"><M>[00][00][00][00]</M><C>[00]</C></All>
        <Late STRING="late">[00][09]</Late>
      </Status>)");
    ASSERT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    struct Case {
        std::uint64_t status;
        const wchar_t* key;
    } cases[] = {
        {0x0000050000000000ull, L"Ready"},
        {0xAB000500CDEF0102ull, L"Ready"},
        {0x0400000000000000ull, L"Byte0"},
        {0x0109000000000000ull, L"All"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(t.parser, c.status), std::optional<std::wstring>(c.key)) << std::hex << c.status;
    EXPECT_EQ(t.parser.GetStatusString(L"Ready"), std::optional<std::wstring>(L"Ready"));
    EXPECT_EQ(t.parser.GetShowTonerLevel(L"Ready"), 0);
    EXPECT_EQ(t.parser.GetShowTonerLevel(L"Again"), 1);
    EXPECT_EQ(t.parser.GetStatusString(L"ready"), std::nullopt) << "keys compare with case";
    EXPECT_EQ(t.parser.GetShowTonerLevel(L"None"), 0);

    // Without the catch-all nothing matches.
    t.write(R"(<Status><Ready STRING="Ready">[00][00][05]</Ready></Status>)");
    ASSERT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    EXPECT_EQ(find(t.parser, 0x0109000000000000ull), std::nullopt);
}

// The help pages of an item, Offline's own pages when the document has none, the class lists.
TEST(StatusTables, HelpPagesAndOffline)
{
    const std::string help = "<Help><Default/><Error><p>e1.htm</p><p>e2.htm</p></Error>"
                             "<Info><p>i.htm</p></Info><Jam><p>jam.htm#top</p></Jam></Help>";
    Tables t(R"(<Status><Jam STRING="j" GENERALMSG="Jam">[00][01]</Jam></Status>)", help);
    ASSERT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    EXPECT_EQ(t.parser.GetHelpPage(L"Jam", 0), std::optional<std::wstring>(L"jam.htm#top"));
    EXPECT_EQ(t.parser.GetHelpPage(L"Jam", 1), std::optional<std::wstring>(L""));
    EXPECT_EQ(t.parser.GetHelpPage(L"Jam", 5), std::nullopt);
    EXPECT_EQ(t.parser.GetHelpPage(L"Offline", 3), std::optional<std::wstring>(L"basic/troubleshooting.htm"));
    EXPECT_EQ(t.parser.GetHelpPage(L"Other", 0), std::nullopt);
    EXPECT_EQ(t.parser.GetDefaultHelpPages(4), (std::vector<std::wstring>{L"e1.htm", L"e2.htm"}));
    EXPECT_EQ(t.parser.GetDefaultHelpPages(1), (std::vector<std::wstring>{L"i.htm"}));
    EXPECT_TRUE(t.parser.GetDefaultHelpPages(3).empty());

    t.write(R"(<Status><Offline STRING="o" GENERALMSG="None">[00][02]</Offline></Status>)");
    ASSERT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    EXPECT_EQ(t.parser.GetHelpPage(L"Offline", 3), std::optional<std::wstring>(L"")) << "the item's own page";
}

TEST(StatusTables, PaperSizesAndTrays)
{
    Tables t(R"x(<Capabilities TrayPaperSensor="TRUE"/>
      <PaperSizeTable>
        <Custom NAME="Custom size" SNMPCODE="custom_" USBCODE="20" COMPARE="left"/>
        <A4a NAME="A4 (feed)" SNMPCODE="iso_a4" USBCODE="9" FEEDDIR="297" XFEEDDIR="210"/>
        <A4b NAME="A4" SNMPCODE="iso_a4" USBCODE="009"/>
      </PaperSizeTable>
      <TrayName><T1 NAME="Tray 1"/><T2 NAME="Tray 2"/></TrayName>
      <Status><A STRING="a">[00]</A></Status>)x");
    ASSERT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    std::wstring code = L" Custom 8x10 ";
    EXPECT_EQ(t.parser.GetPaperSize(code, 0, nullptr, nullptr), L"Custom size");
    EXPECT_EQ(code, L"custom_");
    code = L"custom_";
    EXPECT_EQ(t.parser.GetPaperSize(code, 1, nullptr, nullptr), L"custom_") << "as-is";
    code = L"iso_a4";
    const std::wstring feed = L"297", cross = L"210", other = L"1";
    EXPECT_EQ(t.parser.GetPaperSize(code, 0, nullptr, nullptr), L"A4 (feed)");
    EXPECT_EQ(t.parser.GetPaperSize(code, 0, &feed, &cross), L"A4 (feed)");
    EXPECT_EQ(t.parser.GetPaperSize(code, 0, &other, &cross), L"iso_a4");
    code = L"na_letter";
    EXPECT_EQ(t.parser.GetPaperSize(code, 0, nullptr, nullptr), L"na_letter");
    std::wstring name;
    ASSERT_EQ(t.parser.GetPaperNameByNumber(9, name), 1);
    EXPECT_EQ(name, L"A4 (feed)");
    EXPECT_EQ(t.parser.GetPaperNameByNumber(7, name), 0);
    EXPECT_EQ(t.parser.GetTrayOrderCount(), 2);
    EXPECT_EQ(t.parser.GetTrayOrderName(1), L"Tray 2");

    // Reading it again leaves one copy of every entry.
    ASSERT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    EXPECT_EQ(t.parser.GetTrayOrderCount(), 2);
    EXPECT_EQ(t.parser.PaperSizes().size(), 3u);
    EXPECT_EQ(t.parser.StatusList().size(), 1u);
}

// A document that no longer parses fails the read and keeps the tables of the last good one.
TEST(StatusTables, UnreadableDocumentKeepsTheTables)
{
    Tables t(R"(<Status><Ready STRING="Ready">[00][00][05]</Ready></Status>)");
    ASSERT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    t.write("<Status><Ready>");
    EXPECT_EQ(t.parser.ReadXMLFile(0, 0), 0);
    EXPECT_EQ(t.parser.GetStatusString(L"Ready"), std::optional<std::wstring>(L"Ready"));
}

// Look-ups on another thread while the document is read again and again see one whole table.
TEST(StatusTables, LookUpsDuringReads)
{
    std::string body = "<Status>";
    for (int i = 0; i < 40; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%02X", i);
        body += "<S" + std::to_string(i) + " STRING=\"text\">[00][" + code + "]</S" + std::to_string(i) + ">";
    }
    body += "</Status>";
    Tables t(body);
    ASSERT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::thread reader([&] {
        while (!done) {
            if (t.parser.StatusList().size() != 40)
                ++misses;
            if (t.parser.GetStatusString(L"S39") != std::optional<std::wstring>(L"text"))
                ++misses;
            if (find(t.parser, 0x0027000000000000ull) != std::optional<std::wstring>(L"S39"))
                ++misses;
        }
    });
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(t.parser.ReadXMLFile(0, 0), 1);
    done = true;
    reader.join();
    EXPECT_EQ(misses, 0);
}
