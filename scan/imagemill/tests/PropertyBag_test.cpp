// Property bags: the flat bag's names and reserved names, the tree bag over result lines and the
// bags cut out of a result tree.
#include "CPropertyBag.h"
#include "CTreePropertyBag.h"
#include "ResultTree.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <gtest/gtest.h>

using namespace imagemill;

namespace {

ComPtr<IPropertyBag> flatBag(std::initializer_list<std::pair<const wchar_t*, VARIANT>> values = {})
{
    ComPtr<IPropertyBag> bag(plat::com::makeObject<CPropertyBag>().get());
    for (const auto& [name, value] : values) {
        VARIANT v = value;
        EXPECT_EQ(bag->Write(name, &v), S_OK);
    }
    return bag;
}

VARIANT read(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT v(L"stale");
    EXPECT_EQ(bag->Read(name, &v, nullptr), S_OK) << plat::toUtf8(name);
    return v;
}

// The texts of an array of BSTR.
std::vector<std::wstring> texts(const VARIANT& v)
{
    std::vector<std::wstring> out;
    if (!v.parray)
        return out;
    for (LONG i = 0; i < static_cast<LONG>(v.parray->size()); ++i) {
        VARIANT e;
        v.parray->getElement(i, e);
        out.push_back(e.bstrVal.str());
    }
    return out;
}

// The bag a value holds.
ComPtr<IPropertyBag> bagOf(const VARIANT& v)
{
    EXPECT_EQ(v.vt, VT_UNKNOWN);
    return v.punkVal ? v.punkVal.as<IPropertyBag>() : nullptr;
}

boost::property_tree::wptree sampleTree()
{
    return BuildResultTree({L"#A#x#1", L"#A#x#2", L"#B#~1#v#p", L"#B#~2#q", L"no separator", L"#only-first"});
}

} // namespace

TEST(PropertyBag, WriteReadReplaceAndMissing)
{
    ComPtr<IPropertyBag> bag = flatBag({{L"Resolution", VARIANT(LONG(300))}});
    VARIANT v = read(bag.get(), L"Resolution");
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 300);
    VARIANT replacement(L"600");
    ASSERT_EQ(bag->Write(L"Resolution", &replacement), S_OK);
    EXPECT_EQ(read(bag.get(), L"Resolution").bstrVal, L"600");
    EXPECT_EQ(read(bag.get(), L"Missing").vt, VT_EMPTY);
    EXPECT_EQ(bag->Read(nullptr, &v, nullptr), E_POINTER);
    EXPECT_EQ(bag->Read(L"Resolution", nullptr, nullptr), E_POINTER);
    EXPECT_EQ(bag->Write(nullptr, &v), E_POINTER);
    EXPECT_EQ(bag->Write(L"x", nullptr), E_POINTER);
    // A by-reference value is stored as the value it points at; a null reference is refused.
    LONG dpi = 1200;
    VARIANT byRef = VARIANT::byRef(VT_I4, &dpi);
    ASSERT_EQ(bag->Write(L"Dpi", &byRef), S_OK);
    dpi = 1;
    EXPECT_EQ(read(bag.get(), L"Dpi").lVal, 1200);
    VARIANT none = VARIANT::byRef(VT_I4, nullptr);
    EXPECT_EQ(bag->Write(L"Dpi", &none), E_INVALIDARG);
    EXPECT_EQ(read(bag.get(), L"Dpi").lVal, 1200);
}

TEST(PropertyBag, ReservedReads)
{
    ComPtr<IPropertyBag> empty = flatBag();
    EXPECT_EQ(read(empty.get(), L"^List").vt, VT_EMPTY);
    EXPECT_EQ(read(empty.get(), L"^ToString").bstrVal, L"");

    ComPtr<IPropertyBag> bag =
        flatBag({{L"B", VARIANT(LONG(1))}, {L"a", VARIANT(LONG(2))}, {L"A", VARIANT(L"x")}});
    VARIANT list = read(bag.get(), L"^List");
    EXPECT_EQ(list.vt, VT_ARRAY | VT_BSTR);
    ASSERT_TRUE(list.parray);
    EXPECT_EQ(list.parray->lowerBound(), 0);
    EXPECT_EQ(texts(list), (std::vector<std::wstring>{L"A", L"B", L"a"}));

    ComPtr<IPropertyBag> two = flatBag({{L"Name", VARIANT(L"x")}, {L"Count", VARIANT(LONG(2))}});
    EXPECT_EQ(read(two.get(), L"^ToString").bstrVal, L"Count: \"2(VT_I4)\"\nName: \"x(VT_BSTR)\"\n");
    EXPECT_EQ(read(two.get(), L"^Trace").vt, VT_EMPTY);

    // A stored reserved name wins over the command.
    ComPtr<IPropertyBag> stored = flatBag({{L"^List", VARIANT(L"mine")}});
    EXPECT_EQ(read(stored.get(), L"^List").bstrVal, L"mine");
}

TEST(PropertyBag, TheScanPasswordNeverShows)
{
    ComPtr<IPropertyBag> bag = flatBag({{L"JacPass", VARIANT(L"s3cret")}, {L"JacUser", VARIANT(L"ann")}});
    plat::TraceCapture capture;
    read(bag.get(), L"^Trace");
    EXPECT_TRUE(capture.contains("JacUser"));
    EXPECT_FALSE(capture.contains("s3cret"));
    EXPECT_EQ(read(bag.get(), L"^ToString").bstrVal.str().find(L"s3cret"), std::wstring::npos);
    // The value itself still reads.
    EXPECT_EQ(read(bag.get(), L"JacPass").bstrVal, L"s3cret");
}

TEST(PropertyBag, TraceGoesOutInPieces)
{
    ComPtr<IPropertyBag> bag = flatBag({{L"Long", VARIANT(std::wstring(600, L'x'))}});
    plat::TraceCapture capture;
    read(bag.get(), L"^Trace");
    // "Long: \"" + 600 + "(VT_BSTR)\"\n" is 619 characters: 256, 256 and the rest.
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines()[0].size(), 256u);
    EXPECT_EQ(capture.lines()[1].size(), 256u);
}

TEST(PropertyBag, UpdateProps)
{
    ComPtr<IPropertyBag> bag = flatBag({{L"Resolution", VARIANT(LONG(300))}, {L"Color", VARIANT(LONG(4))}});
    ComPtr<IPropertyBag> source =
        flatBag({{L"Resolution", VARIANT(L"600")}, {L"Color", VARIANT(LONG(1))}, {L"Extra", VARIANT(L"y")}});
    VARIANT update(ComPtr<IUnknown>(source.get()));
    ASSERT_EQ(bag->Write(L"^UpdateProps", &update), S_OK);
    EXPECT_EQ(read(bag.get(), L"Resolution").bstrVal, L"600");
    EXPECT_EQ(read(bag.get(), L"Color").lVal, 4);
    EXPECT_EQ(read(bag.get(), L"Extra").vt, VT_EMPTY);
    EXPECT_EQ(read(bag.get(), L"^UpdateProps").vt, VT_EMPTY);

    // Only an IUnknown that answers IPropertyBag updates.
    VARIANT forms[] = {VARIANT(L"x"), VARIANT(ComPtr<IDispatch>(nullptr)),
                       VARIANT(ComPtr<IUnknown>(nullptr))};
    forms[1].vt = VT_DISPATCH;
    for (VARIANT& form : forms)
        EXPECT_EQ(bag->Write(L"^UpdateProps", &form), E_NOINTERFACE) << form.vt;
    EXPECT_EQ(read(bag.get(), L"Resolution").bstrVal, L"600");
}

TEST(PropertyBag, ClonesAreIndependent)
{
    ComPtr<IPropertyBag> bag = flatBag({{L"Name", VARIANT(L"x")}});
    ComPtr<IPropertyBag> clone;
    ASSERT_EQ(CloneBag(bag.get(), clone), S_OK);
    ASSERT_TRUE(clone);
    VARIANT other(L"y");
    ASSERT_EQ(clone->Write(L"Name", &other), S_OK);
    ASSERT_EQ(clone->Write(L"Added", &other), S_OK);
    EXPECT_EQ(read(bag.get(), L"Name").bstrVal, L"x");
    EXPECT_EQ(read(bag.get(), L"Added").vt, VT_EMPTY);
    EXPECT_EQ(read(clone.get(), L"Name").bstrVal, L"y");
    EXPECT_EQ(CloneBag(nullptr, clone), E_POINTER);
    // A source whose "^Clone" is no interface, or no bag.
    ComPtr<IPropertyBag> odd = flatBag({{L"^Clone", VARIANT(L"text")}});
    EXPECT_EQ(CloneBag(odd.get(), clone), E_UNEXPECTED);
    ComPtr<IPropertyBag> none = flatBag({{L"^Clone", VARIANT(ComPtr<IUnknown>(nullptr))}});
    EXPECT_EQ(CloneBag(none.get(), clone), E_NOINTERFACE);
}

TEST(TreePropertyBag, BagsAndListsOfTheResultLines)
{
    boost::property_tree::wptree tree = sampleTree();
    ComPtr<IPropertyBag> root = GetTreeBagAt(tree, L"ROOT");
    ASSERT_TRUE(root);
    EXPECT_EQ(read(root.get(), L"^ToString").bstrVal, L"A=\n x=1\n x=2\nB=\n ~1=\n  v=p\n ~2=q\n");
    ComPtr<IPropertyBag> a = bagOf(read(root.get(), L"A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(read(a.get(), L"x").bstrVal, L"1");
    VARIANT b = read(root.get(), L"B");
    ASSERT_EQ(b.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(b.parray->size(), 2u);
    VARIANT first, second;
    b.parray->getElement(0, first);
    b.parray->getElement(1, second);
    ComPtr<IPropertyBag> item = bagOf(first);
    ASSERT_TRUE(item);
    EXPECT_EQ(read(item.get(), L"v").bstrVal, L"p");
    EXPECT_EQ(second.vt, VT_BSTR);
    EXPECT_EQ(second.bstrVal, L"q");
    // Names are not paths; the lines without a usable separator added nothing.
    EXPECT_EQ(read(root.get(), L"A.x").vt, VT_EMPTY);
    EXPECT_EQ(read(root.get(), L"no separator").vt, VT_EMPTY);
    EXPECT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree.front().second.size(), 2u);
}

TEST(TreePropertyBag, ArgumentsReservedNamesAndClones)
{
    boost::property_tree::wptree tree =
        BuildResultTree({L"#^List#1", L"#^Clone#2", L"#^Trace#3", L"#Name#Model A", L"#Empty#"});
    ComPtr<IPropertyBag> bag = GetTreeBagAt(tree, L"#");
    ASSERT_FALSE(bag);
    bag = GetTreeBagAt(tree, L"");
    ASSERT_FALSE(bag);
    bag = GetTreeBagAt(tree, L"ROOT");
    ASSERT_TRUE(bag);
    VARIANT v;
    EXPECT_EQ(bag->Read(nullptr, &v, nullptr), E_INVALIDARG);
    EXPECT_EQ(bag->Read(L"Name", nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(bag->Write(L"Name", &v), E_NOTIMPL);
    EXPECT_EQ(read(bag.get(), L"^List").bstrVal, L"1");
    EXPECT_EQ(read(bag.get(), L"^Trace").bstrVal, L"3");
    EXPECT_EQ(read(bag.get(), L"Empty").bstrVal, L"");
    ComPtr<IPropertyBag> clone = bagOf(read(bag.get(), L"^Clone"));
    ASSERT_TRUE(clone);
    EXPECT_EQ(read(clone.get(), L"Name").bstrVal, L"Model A");
    EXPECT_EQ(read(bag.get(), L"Missing").vt, VT_EMPTY);
}

TEST(ResultTree, PathsAndFlatBags)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* rooted;
    } cases[] = {
        {L"Pars", L"ROOT#Pars"}, {L"#Scanners#~1", L"ROOT#Scanners#~1"},
        {L"ROOT#x", L"ROOT#x"},  {L"ROOTS#x", L"ROOTS#x"},
        {L"", L"ROOT#"},
    };
    for (const Case& c : cases) {
        std::wstring path = c.path;
        MakeRootPath(path);
        EXPECT_EQ(path, c.rooted);
    }

    boost::property_tree::wptree tree =
        BuildResultTree({L"#Pars#Resolution#300", L"#Pars#Resolution#600", L"#Pars#Size#W#8.5",
                         L"#Pars#Size#A4", L"Pars#Color#RGB"});
    ComPtr<IPropertyBag> flat = GetFlatBagAt(tree, L"Pars");
    ASSERT_TRUE(flat);
    EXPECT_EQ(read(flat.get(), L"Resolution").bstrVal, L"300");
    // A child with children gives its own data only.
    EXPECT_EQ(read(flat.get(), L"Size").bstrVal, L"");
    EXPECT_EQ(read(flat.get(), L"Color").bstrVal, L"RGB");
    EXPECT_FALSE(GetFlatBagAt(tree, L"Missing"));
    EXPECT_FALSE(GetTreeBagAt(tree, L"#Pars#Missing"));
    ComPtr<IPropertyBag> size = GetTreeBagAt(tree, L"Pars.Size");
    ASSERT_TRUE(size);
    EXPECT_EQ(read(size.get(), L"W").bstrVal, L"8.5");
}
