// The fax programs' XML document: texts cut at a line break, elements of children only, absent
// lists and nodes, and loads that fail.
#include "faxcommon/DomParser.h"
#include "plat/path.h"

#include <plat/folders.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using faxxml::CDomNode;
using faxxml::CDomNodeList;
using faxxml::CDomParser;

fs::path writeFile(const std::string& name, const std::string& text)
{
    const fs::path p = plat::tempDir() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

TEST(DomParser, NodeTextsAsTheLookupsReadThem)
{
    const fs::path file = writeFile("doc.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                               "<resources>\n"
                                               "  <strings>\n"
                                               "    <string id=\"1\">Gr\xFC\xDF"
                                               "e\nzweite Zeile</string>\n"
                                               "    <string id=\"2\">\nnach dem Umbruch</string>\n"
                                               "    <string id=\"3\"></string>\n"
                                               "    <string id=\"4\">a\r\nb</string>\n"
                                               "    <string id=\"5\"><![CDATA[x<y]]></string>\n"
                                               "  </strings>\n"
                                               "  <dlg id=\"7\"><caption>Title</caption></dlg>\n"
                                               "</resources>\n");
    CDomParser p;
    EXPECT_FALSE(p.Load(plat::toWide(file))); // no document yet
    ASSERT_TRUE(p.Create());
    ASSERT_TRUE(p.SetXPathSelection());
    ASSERT_TRUE(p.Load(plat::toWide(file)));
    EXPECT_EQ(p.Path(), plat::toWide(file));
    struct Case {
        int id;
        std::wstring text;
    } cases[] = {{1, L"Grüße"}, {2, L""}, {3, L""}, {4, L"a"}, {5, L"x<y"}};
    for (const Case& c : cases) {
        const CDomNode n = p.SelectSingleNode("/resources/strings/string[@id='%i']", c.id);
        ASSERT_TRUE(n) << c.id;
        EXPECT_EQ(CDomParser::GetNodeText(n), c.text) << c.id;
    }
    // An element of child elements only has no text; its first child is a node all the same.
    const CDomNode dlg = p.SelectSingleNode("/resources/dlg[@id='%i']", 7);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(CDomParser::GetNodeText(dlg), L"");
    EXPECT_EQ(CDomParser::GetNodeText(CDomParser::GetFirstChild(dlg)), L"Title");
    EXPECT_EQ(CDomParser::GetNodeText(p.SelectSingleNode("/resources")), L"");

    // Attributes: by name, as a selected node, and none for a text node.
    const CDomNode id = CDomParser::GetNamedItem(CDomParser::GetAttributes(dlg), "id");
    EXPECT_EQ(CDomParser::GetNodeValueText(id), L"7");
    EXPECT_FALSE(CDomParser::GetNamedItem(CDomParser::GetAttributes(dlg), "name"));
    EXPECT_EQ(CDomParser::GetNodeValueText(p.SelectSingleNode("/resources/strings/string[%i]/@id", 4)), L"4");
    EXPECT_FALSE(CDomParser::GetAttributes(CDomParser::GetFirstChild(CDomParser::GetFirstChild(dlg))));

    // A list walked, reset and indexed; nodes outlive the parser's document.
    CDomNodeList list = p.SelectNodes("/resources/strings/string");
    EXPECT_EQ(list.GetLength(), 5u);
    int walked = 0;
    while (list.NextNode())
        ++walked;
    EXPECT_EQ(walked, 5);
    EXPECT_TRUE(list.Reset());
    EXPECT_TRUE(list.NextNode());
    EXPECT_FALSE(list.GetItem(5));
    const CDomNode kept = list.GetItem(0);
    p.Close();
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(CDomParser::GetNodeText(kept), L"Grüße");
}

TEST(DomParser, EmptyResultsForWhatCannotBeSelected)
{
    CDomNodeList absent;
    EXPECT_EQ(absent.GetLength(), 0u);
    EXPECT_FALSE(absent.NextNode());
    EXPECT_FALSE(absent.Reset());
    EXPECT_EQ(CDomParser::GetNodeText(CDomNode()), L"");
    EXPECT_FALSE(CDomParser::GetFirstChild(CDomNode()));
    EXPECT_FALSE(CDomParser::GetNamedItem({}, "id"));

    CDomParser p;
    // A query without a loaded document runs on an empty one.
    EXPECT_EQ(p.SelectNodes("/resources").GetLength(), 0u);
    EXPECT_TRUE(p.IsValid());
    // A malformed expression, and one longer than 255 characters, select nothing.
    const fs::path file = writeFile("long.xml", "<r><" + std::string(300, 'a') + "/></r>");
    ASSERT_TRUE(p.Load(plat::toWide(file)));
    EXPECT_FALSE(p.SelectSingleNode("/r/[[["));
    EXPECT_FALSE(p.SelectSingleNode("/r/%s", std::string(300, 'a').c_str()));
    EXPECT_TRUE(p.SelectSingleNode("/r/*"));
    // A file that is missing, not well formed or declares entities leaves an empty document.
    for (const fs::path& bad : {plat::tempDir() / "missing.xml", writeFile("bad.xml", "<r><s></r>"),
                                writeFile("ent.xml", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>")}) {
        EXPECT_FALSE(p.Load(plat::toWide(bad))) << bad;
        EXPECT_TRUE(p.IsValid());
        EXPECT_FALSE(p.SelectSingleNode("/r")) << bad;
    }
}

} // namespace
