#include "common/MsXmlWrapper.h"
#include "plat/path.h"

#include <gtest/gtest.h>
#include <plat/folders.h>
#include <plat/text.h>
#include <plat/trace.h>
#include <plat/xml.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr LONG kNotFound = 1168;

xmlNode* select(MsXmlWrapper& w, const char* xpath)
{
    return plat::xml::selectSingle(w.GetDocument().get(), xpath);
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(MsXmlWrapper, RemoveCommentsCases)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"<a><!-- x --><b/></a>", L"<a><b/></a>"},
        {L"<!-- lead --><a/><!--t-->", L"<a/>"},
        {L"<a/><!-- never closed", L"<a/><!-- never closed"},
        {L"<!<!--x-->--y-->z", L"z"},
        {L"<!---->", L""},
    };
    for (const auto& c : cases) {
        std::wstring s = c.in;
        MsXmlWrapper::RemoveComments(s);
        EXPECT_EQ(s, c.out) << plat::toUtf8(c.in);
    }
}

TEST(MsXmlWrapper, LoadsTextAndSelects)
{
    MsXmlWrapper w(L"<!-- before root --><r><a k=\"1\" j=\"2\">t\u00e9xt</a><!-- in --><b/></r>", false);
    ASSERT_TRUE(w.IsLoaded());
    std::wstring text = L"keep";
    EXPECT_EQ(w.SelectText(L"/r/a", text), 0);
    EXPECT_EQ(text, L"t\u00e9xt");
    text = L"keep";
    EXPECT_EQ(w.SelectText(L"/r/missing", text), kNotFound);
    EXPECT_EQ(text, L"keep");
    std::wstring v;
    EXPECT_EQ(w.SelectAttribute(L"/r/a", L"j", v), 0);
    EXPECT_EQ(v, L"2");
    EXPECT_EQ(w.SelectAttribute(L"/r/a", L"zz", v), kNotFound);
    EXPECT_EQ(w.SelectAttribute(L"/r/zz", L"j", v), kNotFound);
    EXPECT_THROW(w.SelectText(L"/r/[", text), _com_error);

    std::wstring children;
    EXPECT_EQ(MsXmlWrapper::GetChildrenXml(select(w, "/r"), children), 0);
    EXPECT_EQ(children, L"<a k=\"1\" j=\"2\">t\u00e9xt</a><b/>");
    EXPECT_EQ(MsXmlWrapper::GetChildrenXml(select(w, "/r/b"), children), kNotFound);
}

TEST(MsXmlWrapper, NotLoadedCases)
{
    plat::TraceCapture trace;
    MsXmlWrapper onlyComment(L"<!-- nothing -->", false);
    EXPECT_FALSE(onlyComment.IsLoaded());
    EXPECT_TRUE(trace.lines().empty());

    MsXmlWrapper broken(L"<r><a></r>", false);
    EXPECT_FALSE(broken.IsLoaded());
    EXPECT_TRUE(trace.contains("[Context=MSXML String Load Failed]"));
    std::wstring out = L"keep";
    EXPECT_EQ(broken.SelectText(L"/r", out), kNotFound);

    // No entity expansion: a document declaring entities is refused.
    MsXmlWrapper entity(L"<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>", false);
    EXPECT_FALSE(entity.IsLoaded());

    trace.clear();
    MsXmlWrapper missing(plat::toWide(plat::tempDir() / "absent.xml"), true);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_TRUE(trace.contains("[Context=MSXML File Load Failed]"));

    // A folder in place of the file is a file that cannot be read, never an exception.
    trace.clear();
    std::filesystem::create_directory(plat::tempDir() / "folder.xml");
    MsXmlWrapper folder(plat::toWide(plat::tempDir() / "folder.xml"), true);
    EXPECT_FALSE(folder.IsLoaded());
    EXPECT_TRUE(trace.contains("[Context=MSXML File Load Failed]"));
}

TEST(MsXmlWrapper, AttributeOperations)
{
    MsXmlWrapper w(L"<r><e a=\"1\"/><plain/><x:n xmlns:x=\"urn:x\" x:q=\"v\"/></r>", false);
    ASSERT_TRUE(w.IsLoaded());
    xmlNode* e = select(w, "/r/e");
    xmlNode* plain = select(w, "/r/plain");

    XmlAttributeMap map{{L"old", L"kept"}};
    EXPECT_EQ(MsXmlWrapper::GetAttributes(plain, map), kNotFound);
    EXPECT_EQ(map, (XmlAttributeMap{{L"old", L"kept"}}));
    EXPECT_EQ(MsXmlWrapper::GetAttributes(nullptr, map), kNotFound);

    // Without overwrite only the missing attribute is set.
    EXPECT_EQ(MsXmlWrapper::SetAttributes(e, {{L"a", L"9"}, {L"b", L"2"}}, false), 0);
    std::wstring v;
    MsXmlWrapper::GetAttribute(e, L"a", v);
    EXPECT_EQ(v, L"1");
    MsXmlWrapper::GetAttribute(e, L"b", v);
    EXPECT_EQ(v, L"2");
    EXPECT_EQ(MsXmlWrapper::SetAttributes(e, {{L"a", L"9"}}, false), kNotFound);
    EXPECT_EQ(MsXmlWrapper::SetAttribute(e, L"a", L"<&\">"), 0);
    MsXmlWrapper::GetAttribute(e, L"a", v);
    EXPECT_EQ(v, L"<&\">");

    // Update never adds.
    EXPECT_EQ(MsXmlWrapper::UpdateAttributes(plain, {{L"a", L"1"}}), kNotFound);
    EXPECT_EQ(MsXmlWrapper::GetAttributes(plain, map), kNotFound);
    EXPECT_EQ(MsXmlWrapper::UpdateAttribute(e, L"b", L"&amp;"), 0);
    MsXmlWrapper::GetAttribute(e, L"b", v);
    EXPECT_EQ(v, L"&amp;");

    XmlAttributeMap ns;
    EXPECT_EQ(MsXmlWrapper::GetAttributes(select(w, "/r/*[3]"), ns), 0);
    EXPECT_EQ(ns, (XmlAttributeMap{{L"x:q", L"v"}, {L"xmlns:x", L"urn:x"}}));

    // A node that belongs to no document is a failed call.
    xmlNode loose{};
    loose.type = XML_ELEMENT_NODE;
    EXPECT_THROW(MsXmlWrapper::SetAttribute(&loose, L"a", L"1"), _com_error);
}

TEST(MsXmlWrapper, StructureOperations)
{
    MsXmlWrapper w(L"<r><a k=\"1\"><old/></a><b/></r>", false);
    ASSERT_TRUE(w.IsLoaded());
    xmlNode* r = select(w, "/r");
    xmlNode* added = nullptr;
    EXPECT_EQ(MsXmlWrapper::AppendElement(r, L"c", L"", added), 0);
    EXPECT_EQ(MsXmlWrapper::AppendElement(r, L"d", L"1<2", added), 0);
    std::wstring xml;
    MsXmlWrapper::GetChildrenXml(r, xml);
    EXPECT_EQ(xml, L"<a k=\"1\"><old/></a><b/><c/><d>1&lt;2</d>");

    // setXml needs a root of the node's name; a mismatch leaves the node.
    xmlNode* b = select(w, "/r/b");
    EXPECT_EQ(MsXmlWrapper::setXml(b, L"<other/>"), kNotFound);
    EXPECT_EQ(b, select(w, "/r/b"));
    EXPECT_EQ(MsXmlWrapper::setXml(b, L"<b n=\"2\">x</b>"), 0);
    EXPECT_EQ(b, select(w, "/r/b"));
    std::wstring v;
    MsXmlWrapper::GetAttribute(b, L"n", v);
    EXPECT_EQ(v, L"2");

    xmlNode* a = select(w, "/r/a");
    EXPECT_EQ(MsXmlWrapper::ReplaceNodeXml(a, L"<new>t</new>"), 0);
    xml.clear();
    MsXmlWrapper::GetChildrenXml(r, xml);
    EXPECT_EQ(xml, L"<a k=\"1\"><new>t</new></a><b n=\"2\">x</b><c/><d>1&lt;2</d>");
    EXPECT_EQ(MsXmlWrapper::ReplaceNodeXml(a, L"<unclosed>"), kNotFound);

    xmlNode* c = select(w, "/r/c");
    EXPECT_EQ(MsXmlWrapper::RemoveNode(c), 0);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(select(w, "/r/c"), nullptr);
    EXPECT_EQ(MsXmlWrapper::RemoveNode(c), kNotFound);
    std::wstring t = L"keep";
    EXPECT_EQ(MsXmlWrapper::GetText(nullptr, t), kNotFound);
    EXPECT_EQ(t, L"keep");
}

TEST(MsXmlWrapper, SaveCases)
{
    fs::path file = plat::tempDir() / "doc.xml";
    {
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<r><a>1</a></r>\n";
    }
    {
        MsXmlWrapper w(plat::toWide(file), true);
        ASSERT_TRUE(w.IsLoaded());
        xmlNode* a = plat::xml::selectSingle(w.GetDocument().get(), "/r/a");
        MsXmlWrapper::SetAttribute(a, L"x", L"y");
        EXPECT_TRUE(w.Save(L""));
    }
    MsXmlWrapper again(plat::toWide(file), true);
    std::wstring v;
    EXPECT_EQ(again.SelectAttribute(L"/r/a", L"x", v), 0);
    EXPECT_EQ(v, L"y");

    fs::path other = plat::tempDir() / "copy.xml";
    MsXmlWrapper text(L"<r/>", false);
    EXPECT_FALSE(text.Save(L""));
    EXPECT_TRUE(text.Save(plat::toWide(other)));
    EXPECT_TRUE(fs::exists(other));

    // A file that did not load is never overwritten by the empty document.
    fs::path bad = plat::tempDir() / "bad.xml";
    {
        std::ofstream(bad) << "<r><unclosed></r>";
    }
    plat::TraceCapture trace;
    MsXmlWrapper broken(plat::toWide(bad), true);
    EXPECT_FALSE(broken.IsLoaded());
    EXPECT_FALSE(broken.Save(L""));
    EXPECT_EQ(readFile(bad), "<r><unclosed></r>");
    EXPECT_TRUE(trace.contains("MsXmlWrapper::Save:xmlFile_: save FAILED: "));
    EXPECT_FALSE(text.Save(plat::toWide(plat::tempDir() / "no-such-dir" / "x.xml")));
    EXPECT_TRUE(trace.contains("MsXmlWrapper::Save:fileName: save FAILED: "));
}

TEST(MsXmlWrapper, TextDeclaringAnotherEncodingKeepsIt)
{
    MsXmlWrapper w(L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\u00e9</r>", false);
    ASSERT_TRUE(w.IsLoaded());
    std::wstring t;
    w.SelectText(L"/r", t);
    EXPECT_EQ(t, L"\u00e9");
    fs::path file = plat::tempDir() / "latin.xml";
    ASSERT_TRUE(w.Save(plat::toWide(file)));
    EXPECT_NE(readFile(file).find("<r>\xe9</r>"), std::string::npos);
}

TEST(MsXmlWrapper, SelectRemoveNodeTakesTheFirstMatchOnly)
{
    MsXmlWrapper doc(L"<a><b>1</b><b>2</b><c/></a>", false);
    EXPECT_EQ(doc.SelectRemoveNode(L"/a/b"), 0);
    std::wstring text;
    EXPECT_EQ(doc.SelectText(L"/a/b", text), 0);
    EXPECT_EQ(text, L"2");
    EXPECT_EQ(doc.SelectRemoveNode(L"/a/d"), 1168);
    EXPECT_NE(doc.SelectFirst(L"/a/c"), nullptr);
    EXPECT_EQ(doc.SelectRemoveNode(L"/a"), 0);
    EXPECT_EQ(xmlDocGetRootElement(doc.GetDocument().get()), nullptr);
}

// A copy sharing the original's names reads and writes as a whole copy, outlives the original and
// leaves it unchanged; a document with a DTD is copied whole.
TEST(MsXmlWrapper, CopySharingNamesIsAFullCopy)
{
    for (const wchar_t* text : {L"<a x=\"1\"><b>t</b><c/></a>", L"<!DOCTYPE a><a x=\"1\"><b>t</b><c/></a>"}) {
        auto original = std::make_unique<MsXmlWrapper>(std::wstring(text), false);
        ASSERT_TRUE(original->IsLoaded());
        MsXmlWrapper whole(original->GetDocument().get());
        MsXmlWrapper shared(original->GetDocument().get(), true);
        ASSERT_TRUE(shared.IsLoaded());
        EXPECT_EQ(plat::xml::serializeDoc(shared.GetDocument().get()),
                  plat::xml::serializeDoc(whole.GetDocument().get()));
        xmlNode* added = nullptr;
        ASSERT_EQ(shared.SelectAppendChild(L"/a/c", L"fresh", L"new", added), 0);
        ASSERT_EQ(MsXmlWrapper::SetAttribute(added, L"name", L"v"), 0);
        EXPECT_EQ(original->SelectFirst(L"/a/c/fresh"), nullptr);
        original.reset();
        std::wstring value;
        EXPECT_EQ(shared.SelectText(L"/a/c/fresh", value), 0);
        EXPECT_EQ(value, L"new");
        EXPECT_EQ(plat::xml::serializeNode(plat::xml::rootElement(shared.GetDocument().get())),
                  "<a x=\"1\"><b>t</b><c><fresh name=\"v\">new</fresh></c></a>");
    }
}

TEST(MsXmlWrapper, ATextLoadedWithAnotherDocumentsNamesMovesIntoItWhole)
{
    auto page = std::make_unique<MsXmlWrapper>(std::wstring(L"<page><list/></page>"), false);
    const std::wstring text = L"<!-- a note --><h><e name=\"n1\" v=\"ab\">t</e><e name=\"long value here\"/></h>";
    auto history = std::make_unique<MsXmlWrapper>(text, *page);
    ASSERT_TRUE(history->IsLoaded());
    EXPECT_EQ(history->GetDocument()->dict, page->GetDocument()->dict);
    EXPECT_EQ(plat::xml::serializeDoc(history->GetDocument().get()),
              plat::xml::serializeDoc(MsXmlWrapper(text, false).GetDocument().get()));
    // Its nodes move over; either document may go first.
    xmlNode* list = select(*page, "/page/list");
    for (xmlNode* e = select(*history, "/h")->children; e != nullptr;) {
        xmlNode* next = e->next;
        xmlUnlinkNode(e);
        ASSERT_EQ(xmlDOMWrapAdoptNode(nullptr, history->GetDocument().get(), e, page->GetDocument().get(), list, 0), 0);
        xmlAddChild(list, e);
        e = next;
    }
    history.reset();
    EXPECT_EQ(plat::xml::serializeNode(plat::xml::rootElement(page->GetDocument().get())),
              "<page><list><e name=\"n1\" v=\"ab\">t</e><e name=\"long value here\"/></list></page>");
    auto other = std::make_unique<MsXmlWrapper>(std::wstring(L"<x y=\"z\"/>"), *page);
    page.reset();
    EXPECT_EQ(plat::xml::serializeNode(plat::xml::rootElement(other->GetDocument().get())), "<x y=\"z\"/>");
    // A document without names of its own gives none to share; a text that does not load stays so.
    MsXmlWrapper empty(std::wstring(), false);
    EXPECT_TRUE(MsXmlWrapper(std::wstring(L"<a/>"), empty).IsLoaded());
    EXPECT_FALSE(MsXmlWrapper(std::wstring(L"<a>"), *other).IsLoaded());
}
