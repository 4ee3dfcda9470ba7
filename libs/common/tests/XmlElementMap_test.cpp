#include "common/MsXmlWrapper.h"
#include "common/XmlElementMap.h"

#include <gtest/gtest.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr LONG kNotFound = 1168;

// The document's root element as text.
std::string xmlOf(MsXmlWrapper& w)
{
    return plat::xml::serializeNode(xmlDocGetRootElement(w.GetDocument().get()));
}

// The name of a node, "#null" for none.
std::string nameOf(const xmlNode* n)
{
    return n == nullptr ? "#null" : plat::xml::str(n->name);
}

// A group "type" under the format element with the given keys.
XmlElementMap formatGroup(const std::vector<std::wstring>& keys)
{
    XmlElementMap map;
    map.SetBasePath(L"/profile/basic/format");
    map.SetElementName(L"type");
    XmlNodeTable nodes;
    for (const auto& k : keys)
        nodes[k] = nullptr;
    map.SetNodeTable(nodes);
    return map;
}

struct Case {
    const char* what;
    const wchar_t* document;
    std::function<std::string(MsXmlWrapper&)> run; // what the case reads back
    std::string expected;
};

} // namespace

TEST(XmlDocumentOperations, Table)
{
    const std::vector<Case> cases = {
        {"an empty path finds the first child, whatever its name", L"<r><x/><a id='1'/></r>",
         [](MsXmlWrapper& w) {
             xmlNode* out = nullptr;
             w.SelectFindChildNode(L"/r", L"", L"id", L"1", out);
             return nameOf(out);
         },
         "x"},
        {"a name without a value leaves the predicate out", L"<r><a id='1'/><a id='2'/></r>",
         [](MsXmlWrapper& w) {
             xmlNode* out = nullptr;
             w.SelectFindChildNode(L"/r", L"a", L"id", L"", out);
             return plat::xml::attributeOr(out, "id");
         },
         "1"},
        {"a value is compared, not evaluated: an apostrophe selects nothing else",
         L"<r><a id='1'/><a id='b'/><a id=\"x']|//a[@id='b\"/></r>",
         [](MsXmlWrapper& w) {
             std::string found;
             for (const wchar_t* v : {L"x'] | //a[@id='b", L"1' or '1'='1", L"x']|//a[@id='b"}) {
                 xmlNode* out = nullptr;
                 w.SelectFindChildNode(L"/r", L"a", L"id", v, out);
                 found += (out ? plat::xml::attributeOr(out, "id") : "-") + ";";
             }
             return found;
         },
         "-;-;x']|//a[@id='b;"},
        {"a null start node leaves the output alone", L"<r/>",
         [](MsXmlWrapper& w) {
             xmlNode* out = xmlDocGetRootElement(w.GetDocument().get());
             w.SelectFindChildNode(L"/none", L"a", {}, {}, out);
             return nameOf(out);
         },
         "r"},
        {"set without overwrite keeps an existing attribute and adds a missing one", L"<r a='1'/>",
         [](MsXmlWrapper& w) {
             LONG rc = w.SelectSetAttributes(L"/r", {{L"a", L"9"}, {L"b", L"2"}}, false);
             return std::to_string(rc) + xmlOf(w);
         },
         "0<r a=\"1\" b=\"2\"/>"},
        {"set with overwrite replaces a value where it stands", L"<r a='1' b='2'/>",
         [](MsXmlWrapper& w) {
             w.SelectSetAttribute(L"/r", L"a", L"<&\"");
             return xmlOf(w);
         },
         "<r a=\"&lt;&amp;&quot;\" b=\"2\"/>"},
        {"update never adds", L"<r a='1'/>",
         [](MsXmlWrapper& w) {
             LONG missing = w.SelectUpdateAttributes(L"/r", {{L"b", L"2"}});
             LONG noNode = w.SelectUpdateAttribute(L"/x", L"a", L"2");
             LONG rc = w.SelectUpdateAttributes(L"/r", {{L"a", L"3"}, {L"c", L"4"}});
             return std::to_string(missing) + std::to_string(noNode) + std::to_string(rc) + xmlOf(w);
         },
         std::to_string(kNotFound) + std::to_string(kNotFound) + "0<r a=\"3\"/>"},
        {"set text replaces the content; no node is 1168", L"<r><a>old<b/></a></r>",
         [](MsXmlWrapper& w) {
             LONG none = w.SelectSetText(L"/r/x", L"t");
             w.SelectSetText(L"/r/a", L"x<y");
             return std::to_string(none) + xmlOf(w);
         },
         std::to_string(kNotFound) + "<r><a>x&lt;y</a></r>"},
        {"append adds a last child whether or not one of that name exists", L"<r><a/></r>",
         [](MsXmlWrapper& w) {
             xmlNode* n = nullptr;
             w.SelectAppendChild(L"/r", L"a", L"", n);
             w.SelectAppendChild(L"/r", L"b", L"t", n);
             LONG none = w.SelectAppendChild(L"/x", L"c", L"", n);
             return std::to_string(none) + xmlOf(w);
         },
         std::to_string(kNotFound) + "<r><a/><a/><b>t</b></r>"},
        {"values written per key, with the key's attributes; an empty value gives no child",
         L"<profile><basic><format/></basic></profile>",
         [](MsXmlWrapper& w) {
             XmlElementMap map = formatGroup({L"FORMAT_JPEG", L"FORMAT_PDF"});
             map.SetAttributeTable({{L"FORMAT_JPEG", {{L"name", L"JPEG"}}}});
             w.WriteElementValues(map, L"v",
                                  {{L"FORMAT_JPEG", L"x"}, {L"FORMAT_PDF", L""}, {L"OTHER", L"y"}});
             return xmlOf(w);
         },
         "<profile><basic><format><type id=\"FORMAT_JPEG\" name=\"JPEG\"><v>x</v></type>"
         "<type id=\"FORMAT_PDF\"/></format></basic></profile>"},
        {"values read per key: a missing child gives the empty text, a missing element nothing",
         L"<profile><basic><format><type id='FORMAT_JPEG' n='1'><v>x</v></type><type id='FORMAT_PDF'/>"
         L"</format></basic></profile>",
         [](MsXmlWrapper& w) {
             XmlElementMap map = formatGroup({L"FORMAT_JPEG", L"FORMAT_PDF", L"FORMAT_BMP"});
             std::map<std::wstring, std::wstring> v, none;
             w.ReadElementValues(map, L"v", v);
             XmlElementMap other = formatGroup({L"FORMAT_JPEG"});
             w.ReadElementValues(other, L"w", none);
             XmlAttributeMap attrs;
             map.GetKeyAttributes(L"FORMAT_JPEG", attrs);
             return plat::toUtf8(v[L"FORMAT_JPEG"] + L"|" + v[L"FORMAT_PDF"] + L"|" +
                                 std::to_wstring(v.count(L"FORMAT_BMP")) + L"|" + none[L"FORMAT_JPEG"] +
                                 L"|" + attrs[L"n"] + L"|" +
                                 std::to_wstring(map.NodeTable().at(L"FORMAT_BMP") == nullptr));
         },
         "x||0||1|1"},
        {"a base that matches nothing creates nothing", L"<profile/>",
         [](MsXmlWrapper& w) {
             XmlElementMap map = formatGroup({L"FORMAT_JPEG"});
             w.WriteElementValues(map, L"v", {{L"FORMAT_JPEG", L"x"}});
             w.ReadElements(map);
             return xmlOf(w) + std::to_string(map.AttributeTable().at(L"FORMAT_JPEG").size());
         },
         "<profile/>0"},
    };
    for (const Case& c : cases) {
        MsXmlWrapper w(c.document, false);
        ASSERT_TRUE(w.IsLoaded()) << c.what;
        EXPECT_EQ(c.run(w), c.expected) << c.what;
    }
}

TEST(XmlDocumentOperations, MapKeepsItsTablesAcrossReset)
{
    XmlElementMap map = formatGroup({L"k"});
    EXPECT_EQ(map.KeyMode(), 3);
    map.SetAttributeTable({{L"k", {{L"a", L"1"}}}});
    map.Reset();
    EXPECT_EQ(map.KeyMode(), 1);
    EXPECT_EQ(map.GetBasePath(), L"");
    XmlAttributeMap attrs{{L"old", L"x"}};
    EXPECT_TRUE(map.GetKeyAttributes(L"k", attrs));
    EXPECT_EQ(attrs, (XmlAttributeMap{{L"a", L"1"}}));
    EXPECT_FALSE(map.GetKeyAttributes(L"none", attrs));
    EXPECT_TRUE(attrs.empty());
    std::map<std::wstring, std::wstring> m;
    SetMapEntry(m, L"a", L"1");
    SetMapEntry(m, L"a", L"2");
    EXPECT_EQ(m, (std::map<std::wstring, std::wstring>{{L"a", L"2"}}));
}

TEST(XmlDocumentOperations, MalformedPathIsAFailedCall)
{
    MsXmlWrapper w(L"<r/>", false);
    EXPECT_THROW(w.SelectSetText(L"/r[", L"x"), _com_error);
    xmlNode* out = nullptr;
    EXPECT_THROW(w.SelectFindChildNode(L"/r", L"a[", {}, {}, out), _com_error);
}

TEST(XmlDocumentOperations, PlainPathsSelectAsXPathDoes)
{
    MsXmlWrapper w(L"<r><a><b>1</b></a><a><c/><b>2</b><b>3</b></a><n:a xmlns:n='urn:n'><b>4</b></n:a>"
                   L"<d xmlns='urn:d'><b>5</b></d><e.f-g><h_1>6</h_1></e.f-g></r>",
                   false);
    ASSERT_TRUE(w.IsLoaded());
    xmlDoc* doc = w.GetDocument().get();
    for (const char* path : {"/r", "/r/a/b", "/r/a/c", "/r/a/x", "/x", "/r/d/b", "/r/d", "/r/e.f-g/h_1",
                             "/r/a/b/c", "//b", "/r/a[2]/b", "/r/*/b", "/r/n:a/b"}) {
        xmlNode* viaXPath = nullptr;
        try {
            viaXPath = plat::xml::selectSingle(doc, path);
        } catch (...) {
        }
        xmlNode* walked = nullptr;
        try {
            walked = w.SelectFirst(plat::fromUtf8(path));
        } catch (const _com_error&) {
        }
        EXPECT_EQ(walked, viaXPath) << path;
    }
    // Relative plain paths from a node, with an attribute to match.
    MsXmlWrapper g(L"<r><x><t id='1'/></x><x><t id='2'/><t id='3'/></x></r>", false);
    xmlNode* out = nullptr;
    MsXmlWrapper::FindChildNode(g.SelectFirst(L"/r"), L"x/t", L"id", L"3", out);
    EXPECT_EQ(plat::xml::attributeOr(out, "id"), "3");
    MsXmlWrapper::FindChildNode(g.SelectFirst(L"/r"), L"x/t", L"id", L"4", out);
    EXPECT_EQ(out, nullptr);
}
