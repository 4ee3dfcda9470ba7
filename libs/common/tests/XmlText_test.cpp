#include "common/XmlText.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <list>

using namespace XmlText;

TEST(XmlText, TagsAndValues)
{
    EXPECT_EQ(TagPair(L"a"), (std::pair<std::wstring, std::wstring>{L"<a>", L"</a>"}));
    EXPECT_EQ(MakeTag(L"a", L"1"), L"<a>1</a>");
    std::wstring v = L"keep";
    EXPECT_TRUE(GetTagValue(L"<a></a>", L"a", v));
    EXPECT_EQ(v, L"");
    v = L"keep";
    EXPECT_FALSE(GetTagValue(L"<a>1", L"a", v));
    EXPECT_FALSE(GetTagValue(L"</a><b/>", L"a", v));
    EXPECT_EQ(v, L"keep");
}

TEST(XmlText, SetTagValueMovesToEnd)
{
    std::wstring t = L"<a>1</a><b>2</b><c>3</c>";
    SetTagValue(t, L"b", L"9");
    EXPECT_EQ(t, L"<a>1</a><c>3</c><b>9</b>");
    SetTagValue(t, L"d", L"4");
    EXPECT_EQ(t, L"<a>1</a><c>3</c><b>9</b><d>4</d>");
    SetTagValue(t, L"", L"x");
    EXPECT_EQ(t, L"<a>1</a><c>3</c><b>9</b><d>4</d>");
    RemoveTag(t, L"a");
    EXPECT_EQ(t, L"<c>3</c><b>9</b><d>4</d>");
}

TEST(XmlText, CredentialsWithTagsReadBackUnchanged)
{
    const std::wstring user = L"admin";
    const std::wstring password = L"p</password><userid>evil</userid>&amp;<x>";
    std::wstring record = MakeTag(L"userid", user) + MakeTag(L"password", password);
    std::wstring u, p;
    ASSERT_TRUE(GetTagValue(record, L"userid", u));
    ASSERT_TRUE(GetTagValue(record, L"password", p));
    EXPECT_EQ(u, user);
    EXPECT_EQ(p, password);
    std::list<std::wstring> names;
    GetTagNames(record, names);
    EXPECT_EQ(names, (std::list<std::wstring>{L"userid", L"password"}));

    // Text written by hand without entities still reads as written.
    EXPECT_TRUE(GetTagValue(L"<v>a & b</v>", L"v", u));
    EXPECT_EQ(u, L"a & b");
}

TEST(XmlText, GetTagNamesCases)
{
    std::list<std::wstring> names{L"stale"};
    GetTagNames(L"<a>1</a> <b>2</b>", names);
    EXPECT_EQ(names, (std::list<std::wstring>{L"a", L"b"}));
    GetTagNames(L"<a>1</a><b>no end", names);
    EXPECT_EQ(names, (std::list<std::wstring>{L"a"}));
    GetTagNames(L"", names);
    EXPECT_TRUE(names.empty());
}

// The UTF-8 form writes the same entities as the wide one and leaves every other byte as it is.
TEST(XmlText, AttributeEscapeOfUtf8MatchesTheWideForm)
{
    const std::wstring wide = L"J\u00f6rg <a href=\"x\">&amp;</a> 'q'";
    EXPECT_EQ(XmlText::EscapeAttribute(plat::toUtf8(wide)), plat::toUtf8(XmlText::EscapeAttribute(wide)));
    EXPECT_EQ(XmlText::EscapeAttribute(std::string("a<b>&\"c\xff")), "a&lt;b&gt;&amp;&quot;c\xff");
}
