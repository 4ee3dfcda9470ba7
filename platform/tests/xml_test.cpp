#include "plat/xml.h"

#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <libxml/tree.h>

namespace fs = std::filesystem;
using namespace plat::xml;

namespace {

fs::path writeFile(const std::string& name, const std::string& body)
{
    fs::path p = fs::temp_directory_path() / name;
    std::ofstream(p, std::ios::binary) << body;
    return p;
}

} // namespace

TEST(Xml, ParsesWellFormedTextAndFile)
{
    const std::string doc = "<?xml version=\"1.0\"?><root a=\"1\"><c>t&amp;x</c><c>2</c></root>";
    ParseResult r = parseMemory(doc);
    ASSERT_TRUE(r) << r.firstError();
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(textOf(selectSingle(r.doc.get(), "/root/c[1]")), "t&x");
    EXPECT_EQ(selectAll(r.doc.get(), "/root/c").size(), 2u);
    EXPECT_EQ(selectAll(r.doc.get(), "root/c").size(), 2u); // relative to the document node
    xmlNode* root = xmlDocGetRootElement(r.doc.get());
    EXPECT_EQ(textOf(selectSingle(r.doc.get(), "c[2]", root)), "2");

    ParseResult f = parseFile(writeFile("ok.xml", doc));
    ASSERT_TRUE(f) << f.firstError();
    EXPECT_EQ(str(xmlDocGetRootElement(f.doc.get())->name), "root");
}

TEST(Xml, ErrorsAreCollectedNotPrinted)
{
    struct Case {
        const char* text;
    } cases[] = {{"<root><a></root>"}, {"<root"}, {"no markup"}, {""}, {"<a/><b/>"}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        ParseResult r = parseMemory(c.text);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r) << c.text;
        EXPECT_FALSE(r.errors.empty()) << c.text;
        EXPECT_FALSE(r.firstError().empty()) << c.text;
        EXPECT_EQ(printed, "") << c.text;
    }
    ParseResult missing = parseFile(fs::temp_directory_path() / "absent.xml");
    EXPECT_FALSE(missing);
    ASSERT_FALSE(missing.errors.empty());
    EXPECT_EQ(missing.errors[0].code, kFileUnreadable);
}

TEST(Xml, EntityDeclarationsAreRefused)
{
    fs::path secret = writeFile("secret.txt", "TOP-SECRET-VALUE");
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                               "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                               "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
                               "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
                               "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
                               "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
                               "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
                               "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
                               "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
                               "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">"
                               "]><lolz>&lol9;</lolz>";
    const std::string external =
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]><r>&x;</r>";
    const std::string parameter =
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret.string() + "\"> %p;]><r/>";
    const std::string unparsed =
        "<!DOCTYPE r [<!NOTATION n SYSTEM \"x\"><!ENTITY u SYSTEM \"" + secret.string() + "\" NDATA n>]><r/>";
    for (const std::string& text : {laughs, external, parameter, unparsed}) {
        ParseResult r = parseMemory(text);
        EXPECT_FALSE(r) << text;
        bool refused = false;
        for (const Error& e : r.errors) {
            refused = refused || e.code == kEntityDeclRefused;
            EXPECT_EQ(e.message.find("TOP-SECRET"), std::string::npos);
        }
        EXPECT_TRUE(refused) << text;
    }
    // a doctype without entity declarations is fine
    ParseResult plain = parseMemory("<!DOCTYPE r [<!ELEMENT r ANY>]><r>ok</r>");
    ASSERT_TRUE(plain) << plain.firstError();
    EXPECT_EQ(textOf(xmlDocGetRootElement(plain.doc.get())), "ok");
}

TEST(Xml, ExternalSubsetIsNotLoaded)
{
    fs::path dtd = writeFile("ext.dtd", "<!ENTITY x \"FROM-THE-DTD\"><!ATTLIST r d CDATA \"FROM-THE-DTD\">");
    ParseResult r = parseMemory("<!DOCTYPE r SYSTEM \"file://" + dtd.string() + "\"><r>&x;</r>");
    if (r) {
        xmlNode* root = xmlDocGetRootElement(r.doc.get());
        EXPECT_EQ(textOf(root).find("FROM-THE-DTD"), std::string::npos);
        EXPECT_EQ(xmlHasProp(root, xs("d")), nullptr);
        EXPECT_EQ(serializeDoc(r.doc.get()).find("FROM-THE-DTD"), std::string::npos);
    }
}

TEST(Xml, NothingIsFetchedFromTheNetwork)
{
    qvrtest::LoopbackAddress addr;
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(s, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, addr.ip().c_str(), &sa.sin_addr);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(s, 4), 0);
    socklen_t len = sizeof sa;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    std::string url = "http://" + addr.ip() + ":" + std::to_string(ntohs(sa.sin_port)) + "/x.dtd";

    parseMemory("<!DOCTYPE r SYSTEM \"" + url + "\"><r/>");
    parseMemory("<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + url + "\"/></r>");
    EXPECT_LT(::accept(s, nullptr, nullptr), 0);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    ::close(s);
}

// Every element and text of a table of fragments serialises as libxml2's own dump of it: plain
// subtrees, escaped attribute and text characters, line ends, tabs, CR, non-ASCII, DEL, namespaces,
// comments, CDATA and processing instructions, with and without blanks.
TEST(Xml, NodesSerialiseAsLibxml2DumpsThem)
{
    const char* const fragments[] = {
        R"(<Value><S VALUE="v0" MODE=""/><T/>text</Value>)",
        R"(<a b="x y" c='single'><b>text "quoted" 'too'</b>tail<c></c></a>)",
        "<a>\n  <b/>\n\t<c>line\nbreak\tand tab</c>\n</a>",
        R"(<a b="1&amp;2" c="&lt;&gt;&quot;"/>)",
        R"(<a b="x&#10;y" c="t&#9;" d="r&#13;"/>)",
        R"(<a>x &gt; y</a>)",
        R"(<a>x &lt; y</a>)",
        R"(<a>x&amp;y</a>)",
        R"(<a>cr&#13;here</a>)",
        "<a b=\"\xc3\xa9\">\xc3\xa9\xf0\x9f\x98\x80</a>",
        "<a>del\x7f</a>",
        "<a b=\"del\x7f\"/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\xc3\xa9\">\xc3\xa9<c d=\"plain\"/></a>",
        R"(<p:a xmlns:p="urn:x"><p:b/></p:a>)",
        R"(<a xmlns="urn:d"><b/></a>)",
        R"(<a xmlns:p="urn:p" p:b="1"><c p:d="2"/></a>)",
        R"(<a><!-- note --><![CDATA[x<y]]><?pi data?><b/></a>)",
    };
    for (const char* fragment : fragments)
        for (bool dropBlanks : {false, true}) {
            ParseResult parsed = parseMemory(fragment, {.dropBlanks = dropBlanks});
            ASSERT_TRUE(parsed) << fragment;
            std::vector<xmlNode*> nodes{xmlDocGetRootElement(parsed.doc.get())};
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                for (xmlNode* child = nodes[i]->children; child != nullptr; child = child->next)
                    nodes.push_back(child);
                xmlBufferPtr buffer = xmlBufferCreate();
                xmlNodeDump(buffer, parsed.doc.get(), nodes[i], 0, 0);
                const std::string dumped(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                         static_cast<std::size_t>(xmlBufferLength(buffer)));
                xmlBufferFree(buffer);
                EXPECT_EQ(serializeNode(nodes[i]), dumped) << fragment << " node " << i;
            }
        }
}

TEST(Xml, SerialisesNodesAndDocuments)
{
    ParseResult r = parseMemory("<root><c k=\"v&amp;w\">\xc3\xa9</c></root>");
    ASSERT_TRUE(r);
    xmlNode* c = selectSingle(r.doc.get(), "/root/c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(serializeNode(c), "<c k=\"v&amp;w\">\xc3\xa9</c>");
    EXPECT_EQ(serializeNode(reinterpret_cast<xmlNode*>(c->properties)), "k=\"v&amp;w\"");

    std::string u16 = serializeDoc(r.doc.get(), "UTF-16LE");
    ASSERT_GE(u16.size(), 4u);
    EXPECT_EQ(u16.substr(0, 4), std::string("<\0?\0", 4));
    ParseResult back = parseMemory(u16);
    ASSERT_TRUE(back) << back.firstError();
    EXPECT_EQ(textOf(selectSingle(back.doc.get(), "/root/c")), "\xc3\xa9");

    fs::path out = fs::temp_directory_path() / "saved.xml";
    std::string why;
    ASSERT_TRUE(saveFile(r.doc.get(), out, "UTF-8", false, &why)) << why;
    ParseResult again = parseFile(out);
    ASSERT_TRUE(again);
    EXPECT_EQ(textOf(selectSingle(again.doc.get(), "/root/c/@k")), "v&w");
    EXPECT_FALSE(saveFile(r.doc.get(), fs::temp_directory_path() / "no-such-dir" / "x.xml"));
}

// A file that holds the document already is not written again (no new file takes its place, nothing
// is brought to disk); a file of other bytes, of the same length too, is replaced.
TEST(Xml, SavingWhatTheFileHoldsWritesNothing)
{
    const fs::path out = fs::temp_directory_path() / "same.xml";
    ParseResult a = parseMemory("<root><k>aa</k></root>");
    ParseResult b = parseMemory("<root><k>bb</k></root>");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(saveFile(a.doc.get(), out));
    const auto inode = [&] {
        struct stat st {};
        return ::stat(out.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t first = inode();
    ASSERT_TRUE(saveFile(a.doc.get(), out));
    EXPECT_EQ(inode(), first) << "written again";
    ASSERT_TRUE(saveFile(b.doc.get(), out));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(textOf(selectSingle(parseFile(out).doc.get(), "/root/k")), "bb");
}

TEST(Xml, BadXPathGivesAnErrorNotOutput)
{
    ParseResult r = parseMemory("<root/>");
    ASSERT_TRUE(r);
    Error e;
    testing::internal::CaptureStderr();
    EXPECT_EQ(selectSingle(r.doc.get(), "/root[", nullptr, &e), nullptr);
    EXPECT_TRUE(selectAll(r.doc.get(), "count(/root)").empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(e.code, 0);
    EXPECT_EQ(selectSingle(nullptr, "/root"), nullptr);
}

TEST(Xml, DropBlanksRemovesIndentation)
{
    const char* text = "<root>\n  <a/>\n  <b> </b>\n</root>";
    ParseResult keep = parseMemory(text);
    ParseResult drop = parseMemory(text, ParseOptions{true, true});
    ASSERT_TRUE(keep && drop);
    EXPECT_EQ(xmlChildElementCount(xmlDocGetRootElement(drop.doc.get())), 2u);
    int kept = 0, dropped = 0;
    for (xmlNode* n = xmlDocGetRootElement(keep.doc.get())->children; n; n = n->next)
        ++kept;
    for (xmlNode* n = xmlDocGetRootElement(drop.doc.get())->children; n; n = n->next)
        ++dropped;
    EXPECT_EQ(kept, 5);
    EXPECT_EQ(dropped, 2);
}

TEST(Xml, PlainPathsSelectWhatXPathSelectsFirst)
{
    const std::string doc =
        "<?xml version=\"1.0\"?><root><!-- c --><x:Copy xmlns:x=\"urn:x\" n=\"ns\"/><A><Copy n=\"deep\">"
        "<Copy n=\"inner\"/></Copy></A><QVRInfo><?pi x?><Copy n=\"first\"/><Copy n=\"second\"/></QVRInfo>"
        "<XMLVersion>2.5</XMLVersion><Other xmlns=\"urn:d\"><XMLVersion>9</XMLVersion></Other></root>";
    ParseResult r = parseMemory(doc);
    ASSERT_TRUE(r) << r.firstError();
    for (const char* path :
         {"//Copy", "//QVRInfo/Copy", "/root/QVRInfo/Copy", "/root/Copy", "/Copy", "//XMLVersion", "//root",
          "/root", "//A/Copy/Copy", "//Missing", "//Copy/Missing", "/root/A/Copy"}) {
        std::vector<xmlNode*> all = selectAll(r.doc.get(), path);
        EXPECT_EQ(selectSingle(r.doc.get(), path), all.empty() ? nullptr : all.front()) << path;
    }
}
