#include "common/MsXmlWrapper.h"
#include "common/XmlTextElement.h"

#include <gtest/gtest.h>
#include <plat/text.h>
#include <plat/xml.h>

namespace {

// A document whose "w" element gets new content, and its serialisation afterwards.
struct Target {
    MsXmlWrapper doc{std::wstring(L"<r><a>1</a><w><old>x</old></w><z/></r>"), false};
    xmlNode* node() { return doc.SelectFirst(L"/r/w"); }
    std::string text() { return plat::xml::serializeNode(plat::xml::rootElement(doc.GetDocument().get())); }
};

XmlTextElement content(const std::wstring& text, const std::wstring& value)
{
    return XmlTextElement{L"w",
                          {},
                          {},
                          {{L"t", {}, text, {}},
                           {L"e", {}, {}, {}},
                           {L"g", {{L"b", value}, {L"a", L"2"}}, {}, {}},
                           {L"h", {{L"k", value}}, text, {}},
                           {L"n", {}, {}, {{L"m", {}, text, {}}}}}};
}

} // namespace

// Built directly or through its parsed markup, the element comes out the same; texts a parse would
// change go through the markup.
TEST(XmlTextElement, BuildsWhatItsParsedMarkupGives)
{
    const struct {
        std::wstring text;
        std::wstring value;
        bool direct;
    } cases[] = {
        {L"plain", L"v", true},
        {L"a&b<c>\"d'", L"q\"&<>'", true},
        {L"  ", L" x ", true},
        {L"", L"", true},
        {L"\u00e9\u4e2d\U0001F600", L"\u00e9", true},
        {L"]]>", L"]]>", true},
        {L"line\nbreak\ttab", L"v", true},
        {L"cr\r\nlf", L"v", false},
        {L"v", L"tab\there", false},
        {L"v", L"new\nline", false},
        {std::wstring(L"bell\x07"), L"v", false},
        {L"v", std::wstring(L"\xFFFE"), false},
    };
    for (const auto& c : cases) {
        const XmlTextElement e = content(c.text, c.value);
        Target parsed;
        xmlNode* node = parsed.node();
        const bool replaced = MsXmlWrapper::ReplaceNodeXml(node, e.ChildrenMarkup()) == 0;
        Target built;
        EXPECT_EQ(e.ReplaceContentOf(built.node()), c.direct) << plat::toUtf8(c.text);
        if (c.direct) {
            EXPECT_TRUE(replaced);
            EXPECT_EQ(built.text(), parsed.text()) << plat::toUtf8(c.text);
        } else {
            EXPECT_EQ(built.text(), "<r><a>1</a><w><old>x</old></w><z/></r>");
        }
    }
}

// The markup of the forms it writes, values escaped.
TEST(XmlTextElement, Markup)
{
    EXPECT_EQ(content(L"a<b", L"\"").Markup(),
              L"<w><t>a&lt;b</t><e></e><g b=\"&quot;\" a=\"2\"/><h k=\"&quot;\">a&lt;b</h><n><m>a&lt;b</m></n></w>");
}

// A node with attributes or a namespace, or names a parse would read otherwise, is left alone.
TEST(XmlTextElement, LeavesNodesItCannotBuildAlike)
{
    MsXmlWrapper doc(std::wstring(L"<r xmlns:p=\"urn:p\"><w k=\"1\"/><p:w/><v/></r>"), false);
    const XmlTextElement plain{L"w", {}, {}, {{L"t", {}, L"x", {}}}};
    EXPECT_FALSE(plain.ReplaceContentOf(doc.SelectFirst(L"/r/w")));
    EXPECT_FALSE(plain.ReplaceContentOf(plat::xml::selectSingle(doc.GetDocument().get(), "/r/*[2]")));
    for (const XmlTextElement& e : {XmlTextElement{L"w", {}, {}, {{L"p:t", {}, L"x", {}}}},
                                    XmlTextElement{L"w", {}, {}, {{L"t", {{L"xmlns", L"urn:q"}}, L"x", {}}}},
                                    XmlTextElement{L"w", {}, {}, {{L"t", {{L"a", L"1"}, {L"a", L"2"}}, L"x", {}}}}})
        EXPECT_FALSE(e.ReplaceContentOf(doc.SelectFirst(L"/r/v")));
    EXPECT_EQ(plat::xml::serializeNode(plat::xml::rootElement(doc.GetDocument().get())),
              "<r xmlns:p=\"urn:p\"><w k=\"1\"/><p:w/><v/></r>");
}
