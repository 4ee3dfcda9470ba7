#include "XMLParser/CXMLSimulator.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace QVR::XMLParser;

namespace {

const wchar_t kThree[] = L"<root><a k=\"1\" j=\"2\">t1</a><b/><c>t3</c></root>";

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path writeFile(const std::string& name, const std::string& body)
{
    fs::path p = fs::temp_directory_path() / name;
    std::ofstream(p, std::ios::binary) << body;
    return p;
}

} // namespace

TEST(CXMLSimulator, CommentRemoval)
{
    struct Case {
        const wchar_t* text;
        bool loads;
        long rootChildren;
    } cases[] = {
        {L"<!-- head --><root><a/></root>", true, 1},
        {L"<root><!--x--><a/><!-- y --><b/></root>", true, 2},
        {L"<root><a/></root><!-- tail -->", true, 1},
        {L"<!----><root/>", true, 0},
        {L"<root><a/></root><!-- never closed", false, 0},
        {L"<root><a/><!-- never closed </root>", false, 0},
    };
    for (const Case& c : cases) {
        plat::TraceCapture cap;
        CXMLSimulator sim(c.text, L"root", 0, 1, 1);
        CXMLNode& root = sim.GetRoot();
        EXPECT_EQ(root.isExist(), c.loads ? 1 : 0) << plat::toUtf8(c.text);
        EXPECT_EQ(root.m_lChildCnt, c.rootChildren) << plat::toUtf8(c.text);
        if (!c.loads) {
            ASSERT_EQ(cap.lines().size(), 1u);
            EXPECT_TRUE(cap.contains("[Context=JXML String Load Failed] ")) << cap.lines()[0];
            // the unclosed tail was kept and shows in the source
            EXPECT_NE(sim.m_vtSource.find(L"<!-- never closed"), CString::npos);
        } else {
            EXPECT_EQ(sim.m_vtSource.find(L"<!--"), CString::npos);
        }
    }
}

TEST(CXMLSimulator, RootByBlankAndPositionLookup)
{
    CXMLSimulator sim(L"<manufacturers>\n  <manufacturer name=\"a\"/>\n</manufacturers>", L"manufacturers", 0,
                      1, 1);
    CXMLNode root = sim.GetObj(CString(L" "));
    ASSERT_EQ(root.isExist(), 1);
    EXPECT_EQ(root.m_lChildCnt, 1);
    EXPECT_EQ(root.m_strName, L"manufacturers");
    CXMLNode first = sim.GetObj(0);
    ASSERT_EQ(first.isExist(), 1);
    ASSERT_TRUE(first.m_pAttrib);
    (*first.m_pAttrib)[L"name"];
    EXPECT_EQ(first.m_pAttrib->m_bExist, 1);
    EXPECT_EQ(first.m_pAttrib->m_strValue, L"a");
    EXPECT_EQ(sim.GetObj(1).isExist(), 0);
    EXPECT_EQ(sim.GetObj(-1).isExist(), 0);
}

TEST(CXMLSimulator, PathLookups)
{
    CXMLSimulator sim(L"<preferences><PaperDetails size=\"A4\">x</PaperDetails></preferences>",
                      L"preferences", 0, 1, 1);
    CXMLNode p = sim.GetObj(CString(L"PaperDetails"));
    ASSERT_EQ(p.isExist(), 1);
    EXPECT_EQ(p.m_strText, L"x");
    EXPECT_EQ(p.m_strXML, L"<PaperDetails size=\"A4\">x</PaperDetails>");
    EXPECT_EQ((*p.m_pAttrib)[L"size"].m_strValue, L"A4");

    struct Miss {
        const wchar_t* path;
    } misses[] = {{L"Missing"}, {L"paperdetails"}, {L"PaperDetails/Deeper"}, {L"PaperDetails["}};
    for (const Miss& m : misses) {
        CXMLNode n = sim.GetObj(CString(m.path));
        EXPECT_EQ(n.isExist(), 0) << plat::toUtf8(m.path);
        try {
            n[0];
            ADD_FAILURE() << "indexing an unbound node must raise";
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), E_POINTER);
        }
        EXPECT_THROW(n[L"x"], _com_error);
        EXPECT_THROW(n = L"text", _com_error);
    }
}

TEST(CXMLNode, IndexerMissesKeepEarlierResult)
{
    CXMLSimulator sim(kThree, L"root", 0, 1, 1);
    CXMLNode root = sim.GetRoot();
    ASSERT_EQ(root.m_lChildCnt, 3);
    root[0];
    ASSERT_EQ(root.m_bExist, 1);
    EXPECT_EQ(root.m_strName, L"a");
    EXPECT_EQ(root.m_strText, L"t1");
    CXMLNode* child = root.m_pChild.get();
    CXMLAttrib* attrib = root.m_pAttrib.get();
    for (int i : {5, 3, -1}) {
        root[i];
        EXPECT_EQ(root.m_bExist, 0) << i;
        EXPECT_EQ(root.m_pChild.get(), child) << i;
        EXPECT_EQ(root.m_pAttrib.get(), attrib) << i;
        EXPECT_EQ(root.m_strName, L"a") << i;
    }
    // name lookups are exact and create nothing
    root[L"C"];
    EXPECT_EQ(root.m_bExist, 0);
    root[L"c"];
    EXPECT_EQ(root.m_bExist, 1);
    EXPECT_EQ(root.m_pChild->m_strText, L"t3");
    CString xml;
    sim.GetRoot().getXML(xml);
    EXPECT_EQ(xml, kThree);
}

TEST(CXMLAttrib, IndexersAndMissTexts)
{
    CXMLSimulator sim(kThree, L"root", 0, 1, 1);
    CXMLNode a = sim.GetObj(CString(L"a"));
    CXMLAttrib& at = *a.m_pAttrib;
    at[L"k"];
    EXPECT_EQ(at.m_bExist, 1);
    EXPECT_EQ(at.m_nCount, 2);
    EXPECT_EQ(at.m_strValue, L"1");
    at[L"K"];
    EXPECT_EQ(at.m_bExist, 0);
    EXPECT_EQ(at.m_strValue, L"1");
    EXPECT_EQ(at.m_strName, L"k");

    struct Case {
        int index;
        int exist;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {0, 1, L"k", L"1"},
        {1, 1, L"j", L"2"},
        {2, 0, L"No Attrib with specified index", L"Exceed Max range"},
        {7, 0, L"No Attrib with specified index", L"Exceed Max range"},
        {-1, 0, L"No Attrib with specified index", L"Crossed Min range"},
    };
    for (const Case& c : cases) {
        at[c.index];
        EXPECT_EQ(at.m_bExist, c.exist) << c.index;
        EXPECT_EQ(at.m_strName, c.name) << c.index;
        EXPECT_EQ(at.m_strValue, c.value) << c.index;
    }
    CXMLAttrib none;
    EXPECT_THROW(none[L"k"], _com_error);
}

TEST(CXMLSimulator, SaveOnDestroyOnlyForLoadedFileWithSaveFlag)
{
    const std::string original = "<root><a k=\"1\"/></root>";
    struct Case {
        const char* name;
        bool fromFile;
        int saveFlag;
        bool wellFormed;
        bool expectWritten;
    } cases[] = {
        {"file-save", true, 1, true, true},
        {"file-nosave", true, 0, true, false},
        {"text-save", false, 1, true, false},
        {"badfile-save", true, 1, false, false},
    };
    for (const Case& c : cases) {
        std::string body = c.wellFormed ? original : std::string("<root><a k=\"1\"></root>");
        fs::path file = writeFile(std::string(c.name) + ".xml", body);
        {
            plat::TraceCapture cap;
            CXMLSimulator sim(c.fromFile ? plat::fromUtf8(file.string()) : plat::fromUtf8(body), L"root",
                              c.fromFile ? 1 : 0, 1, c.saveFlag);
            CXMLNode n = sim.GetObj(CString(L"a"));
            if (n.isExist())
                (*n.m_pAttrib)[L"k"] = L"changed";
            if (!c.wellFormed) {
                EXPECT_TRUE(cap.contains("[Context=JXML File Load Failed] ")) << c.name;
                EXPECT_EQ(sim.Save(), 0) << c.name;
            }
        }
        std::string after = readFile(file);
        EXPECT_EQ(after.find("changed") != std::string::npos, c.expectWritten) << c.name;
        if (!c.expectWritten) {
            EXPECT_EQ(after, body) << c.name;
        }
    }
}

TEST(CXMLSimulator, ExplicitSaves)
{
    fs::path file = writeFile("explicit.xml", "<root><a/></root>");
    CXMLSimulator sim(plat::fromUtf8(file.string()), L"root", 1, 1, 0);
    CXMLNode root = sim.GetRoot();
    std::vector<CString> attrs{L"x", L"y"};
    CXMLNode added = root.Insert(L"b", attrs);
    EXPECT_EQ(added.isExist(), 1);
    EXPECT_EQ(added.m_strXML, L"<b x=\"\" y=\"\"/>");
    EXPECT_EQ(added.m_lChildCnt, 0);
    CXMLNode last = sim.GetRoot();
    last[static_cast<int>(last.m_lChildCnt) - 1];
    EXPECT_EQ(last.m_strName, L"b"); // appended as the last child
    EXPECT_EQ(sim.Save(), 1);
    EXPECT_NE(readFile(file).find("<b x=\"\" y=\"\"/>"), std::string::npos);

    fs::path other = fs::temp_directory_path() / "other.xml";
    EXPECT_EQ(sim.Save(plat::fromUtf8(other.string())), 1);
    EXPECT_TRUE(fs::exists(other));
    plat::TraceCapture cap;
    EXPECT_EQ(sim.Save(plat::fromUtf8((fs::temp_directory_path() / "absent" / "x.xml").string())), 0);
    EXPECT_TRUE(cap.contains("[Context=CXMLSimulator::Save:CString: Failed] "));

    CXMLSimulator text(L"<root/>", L"root", 0, 1, 1);
    EXPECT_EQ(text.Save(), 0);
}

TEST(CXMLNode, EditsAndFailedWrites)
{
    CXMLSimulator sim(kThree, L"root", 0, 1, 1);
    CXMLNode root = sim.GetRoot();
    root[L"a"];
    CXMLNode a(*root.m_pChild);
    a = L"new & <text>";
    EXPECT_EQ(sim.GetObj(CString(L"a")).m_strText, L"new & <text>");

    // writing an attribute that does not exist reports failure and raises nothing
    CXMLAttrib& at = *root.m_pAttrib;
    {
        plat::TraceCapture cap;
        at = L"v";
        EXPECT_EQ(at.m_bExist, 0);
        EXPECT_TRUE(cap.contains("Invalid Attribute name"));
    }
    at[L"j"] = L"a\"b&c";
    EXPECT_EQ(at.m_bExist, 1);
    EXPECT_EQ((*sim.GetObj(CString(L"a")).m_pAttrib)[L"j"].m_strValue, L"a\"b&c");
    at.Insert(L"n", root.m_pNode);
    EXPECT_EQ(at.m_strName, L"n");
    at = L"nv";
    EXPECT_EQ((*sim.GetObj(CString(L"a")).m_pAttrib)[L"n"].m_strValue, L"nv");

    // a text write the node cannot take reports failure and raises nothing
    {
        CXMLSimulator pi(L"<root><?target data?></root>", L"root", 0, 1, 1);
        CXMLNode target = pi.GetObj(CString(L"processing-instruction()"));
        ASSERT_EQ(target.isExist(), 1);
        plat::TraceCapture cap;
        target = L"new";
        EXPECT_EQ(target.m_bExist, 0);
        EXPECT_TRUE(cap.contains("Writing not success"));
    }

    // deleting keeps handles to the removed node valid
    CXMLNode r = sim.GetRoot();
    r[0];
    CXMLNode removed(*r.m_pChild);
    EXPECT_EQ(r.Delete(static_cast<int>(r.m_lChildCnt)), 1); // one past the last: nothing
    EXPECT_EQ(sim.GetRoot().m_lChildCnt, 3);
    EXPECT_EQ(r.Delete(0), 1);
    EXPECT_EQ(r.Delete(9), 1);
    EXPECT_EQ(removed.m_strName, L"a");
    removed[0];
    EXPECT_EQ(removed.m_bExist, 1);
    EXPECT_EQ(sim.GetRoot().m_lChildCnt, 2);
    EXPECT_EQ(r.DeleteAllFrom(0), 1);
    EXPECT_EQ(sim.GetRoot().m_lChildCnt, 0);
    std::vector<CString> bad{L"a b"};
    EXPECT_THROW(r.Insert(L"ok", bad), _com_error);
}

TEST(CXMLNode, ConstraintLookupAndOwnershipTransfer)
{
    CXMLSimulator sim(
        L"<root><item id=\"1\" v=\"x\"/><item id=\"2\" v=\"y\"><s/></item><other id=\"2\"/></root>", L"root",
        0, 1, 1);
    CXMLNode root = sim.GetRoot();
    root.getchildNodewithConstraint(L"item", L"id", L"2");
    ASSERT_EQ(root.m_bExist, 1);
    EXPECT_EQ((*root.m_pAttrib)[L"v"].m_strValue, L"y");
    EXPECT_EQ(root.m_pChild->m_lChildCnt, 1);
    root.getchildNodewithConstraint(L"item", L"id", L"3");
    EXPECT_EQ(root.m_bExist, 0);
    EXPECT_EQ(root.m_pChild->m_strName, L"other"); // the last child compared

    // a copy takes over the child and attribute objects
    root[0];
    CXMLNode* child = root.m_pChild.get();
    CXMLNode copy(root);
    EXPECT_EQ(copy.m_pChild.get(), child);
    EXPECT_EQ(root.m_pChild, nullptr);
    EXPECT_EQ(root.m_pAttrib, nullptr);
    CXMLNode second(root);
    EXPECT_EQ(second.m_pChild, nullptr);
    EXPECT_EQ(second.m_pAttrib, nullptr);
    // taking over one's own child is safe
    copy = *copy.m_pChild;
    EXPECT_EQ(dom::nodeName(copy.m_pNode.get()), L"item");
    EXPECT_EQ(copy.m_lChildCnt, 0);
    copy[L"s"];
    EXPECT_EQ(copy.m_bExist, 0); // the first item has no children
}

TEST(CXMLSimulator, EntitiesAreNotExpanded)
{
    plat::TraceCapture cap;
    CXMLSimulator sim(
        L"<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>", L"r",
        0, 1, 1);
    EXPECT_EQ(sim.GetRoot().isExist(), 0);
    EXPECT_TRUE(cap.contains("[Context=JXML String Load Failed] "));
    // a declaration naming another encoding does not spoil text already in memory
    CXMLSimulator decl(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u00e9</r>", L"r", 0, 1, 1);
    EXPECT_EQ(decl.GetRoot().m_strText, L"\u00e9");
}

TEST(CXMLSimulator, DiagnosticLines)
{
    CXMLSimulator sim(L"<r/>", L"r", 0, 1, 1);
    struct Case {
        HRESULT hr;
        const char* line;
    } cases[] = {
        {E_POINTER, "[Context=ctx] [Error Code=-2147467261] [Src=src] [Reason=Invalid pointer] [SrcText=d] "},
        {static_cast<HRESULT>(0x80040205), "[Context=ctx] [Error Code=-2147220987] [Src=src] "
                                           "[Reason=IDispatch error #5] [SrcText=d] "},
        {static_cast<HRESULT>(0x80070057u + 1), "[Context=ctx] [Error Code=-2147024808] [Src=src] "
                                                "[Reason=Unknown error 0x80070058] [SrcText=d] "},
    };
    for (const Case& c : cases) {
        plat::TraceCapture cap;
        sim.processCOMError(L"ctx", _com_error(c.hr, L"d", L"src"));
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.lines()[0], c.line);
    }
    plat::TraceCapture cap;
    sim.processParseError(L"ctx", nullptr);
    EXPECT_TRUE(cap.lines().empty());
    XMLParseError e{3, 2, L"u", L"why", L"<x"};
    sim.processParseError(L"ctx", &e);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0],
              "[Context=ctx] [Error Code=3] [Line Number=2] [Url=u] [Reason=why] [SrcText=<x] ");
}
