// The page documents of the list and the popups.
#include "BookFixture.h"
#include "addressbook/AddressBookRenderer.h"

#include <gtest/gtest.h>

namespace {

bool has(const std::wstring& doc, const std::wstring& part)
{
    return doc.find(part) != std::wstring::npos;
}

TEST(RendererTest, LegacyLists)
{
    AddressBookTransfer b = abtest::legacyBook();
    AddressBookRenderer r(b);
    std::wstring empty = r.BuildBookXml({{L"type", L"faxspeeds"}});
    EXPECT_TRUE(has(empty,
                    L"<addresbook type=\"legacy\" label=\"\"><faxspeeds><nonode msg=\"No entry found.\"/>"
                    L"</faxspeeds></addresbook>"))
        << empty;
    b.AddIndividual(2, L"A&B", L"", std::wstring(20, L'7'), 1);
    b.AddFaxGroup(0, L"A&B", L"[2]");
    std::wstring list = r.BuildBookXml({{L"type", L"FaxSpeeds"}});
    EXPECT_TRUE(
        has(list, L"<speed Index=\"2\" Name=\"A&amp;B\" Number=\"" + std::wstring(20, L'7') + L"\"/>"))
        << list;
    EXPECT_TRUE(
        has(r.BuildBookXml({{L"type", L"faxgroups"}}), L"<group Index=\"0\" Name=\"A&amp;B\" Count=\"1\"/>"));
    std::wstring popup = r.BuildGroupPopupXml(L"faxgroups", 0);
    EXPECT_TRUE(has(popup, L"<indexes current=\"0\" ></indexes>")) << popup;
    EXPECT_TRUE(has(popup, L"Number=\"" + std::wstring(15, L'7') + L"...\" selected=\"1\"")) << popup;
    EXPECT_TRUE(has(popup, L"<name size=\"16\" current=\"A&amp;B\"/>"));
    // Free group slots when adding.
    EXPECT_TRUE(has(r.BuildGroupPopupXml(L"faxgroups", -1), L"<indexes><index>1</index></indexes>"));
    // Speed dials 0 and 2 selected by the bitmap 0xA0.
    b.AddIndividual(0, L"Zero", L"", L"1", 1);
    b.faxRecords[4].number[0] = static_cast<char>(0xA0);
    std::wstring sel = r.BuildFaxGroupMembersXml(0);
    EXPECT_TRUE(has(sel, L"<ind Index=\"0\" Name=\"Zero\" Number=\"1\" selected=\"1\"/>")) << sel;
    EXPECT_TRUE(has(r.BuildAddIndividualXml(L"faxspeeds"),
                    L"<indexes><index>1</index><index>3</index></indexes>"
                    L"<name size=\"16\"/><number size=\"32\"/></addind>"));
}

TEST(RendererTest, UserBasedLists)
{
    AddressBookTransfer b = abtest::userBook();
    AddressBookRenderer r(b);
    b.AddIndividual(1, L"Joanna", L"", L"1", 0);
    b.AddIndividual(2, L"Bob", L"", L"2", 0);
    b.AddIndividual(3, L"Annette", L"", L"3", 0);
    b.AddIndividual(4, L"", L"x@y.zz", L"", 0);
    b.AddIndividual(5, L"Name only", L"", L"", 0);
    std::wstring found = r.BuildBookXml({{L"type", L"userindividual"}, {L"name", L"ANN"}});
    EXPECT_TRUE(has(found, L"Name=\"Joanna\""));
    EXPECT_TRUE(has(found, L"Name=\"Annette\""));
    EXPECT_FALSE(has(found, L"Bob"));
    EXPECT_TRUE(has(found, L"SearchString=\"ann\" group=\"false\" label=\"Address Book\" SortBy=\"Index\" "
                           L"SearchBy=\"name\" >"));
    std::wstring all = r.BuildBookXml({{L"type", L"userindividual"}});
    EXPECT_TRUE(has(all, L"<local Index=\"4\" Name=\"\" Number=\"\" Email=\"x@y.zz\"/>"));
    EXPECT_FALSE(has(all, L"Name only"));
    EXPECT_TRUE(has(all, L"emailbook = \"true\" SaveButton=\"false\""));
    EXPECT_TRUE(has(r.BuildAddIndividualXml(L"userindividual"), L"<index>5</index>"));
    b.AddFaxGroup(1, L"Team", L"[1]");
    EXPECT_TRUE(has(r.BuildBookXml({{L"type", L"userfaxgroups"}}),
                    L"<faxgroups><group Index=\"1\" Name=\"Team\" Count=\"1\"/></faxgroups>"));

    // Values that would break the markup are escaped.
    b.sortKey = L"\"><x";
    b.userBook.bookLabel = L"<&>";
    std::wstring escaped = r.BuildBookXml({{L"type", L"userindividual"}, {L"number", L"\"<"}});
    EXPECT_TRUE(has(escaped, L"label=\"&lt;&amp;&gt;\" SortBy=\"&quot;&gt;&lt;x\""));
    EXPECT_TRUE(has(escaped, L"SearchString=\"&quot;&lt;\""));
    EXPECT_FALSE(has(escaped, L"<x"));

    AddressBookTransfer noMail = abtest::userBook(L" EmailBook=\"FALSE\"");
    noMail.AddIndividual(1, L"A", L"", L"1", 0);
    AddressBookRenderer nr(noMail);
    EXPECT_TRUE(has(nr.BuildBookXml({{L"type", L"userindividual"}}), L"emailbook = \"false\""));
    EXPECT_TRUE(has(nr.BuildBookXml({{L"type", L"userindividual"}}),
                    L"<local Index=\"1\" Name=\"A\" Number=\"1\"/>"));
    EXPECT_FALSE(has(nr.BuildAddIndividualXml(L"userindividual"), L"<email"));

    AddressBookTransfer other;
    other.bookKind = 5;
    EXPECT_EQ(AddressBookRenderer(other).BuildBookXml({{L"type", L"faxspeeds"}}), L"");
    std::wstring amp = L"a&b&&";
    AddressBookRenderer::EscapeAmpersands(amp);
    EXPECT_EQ(amp, L"a&amp;b&amp;&amp;");
}

} // namespace
