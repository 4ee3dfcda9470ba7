// Engine parameter values: conversions by value and by reference, the or-default forms and the
// bag readers.
#include "ParamValues.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <gtest/gtest.h>

#include <map>

using namespace imagemill;

namespace {

VARIANT typed(VARTYPE vt, LONG l = 0, ULONG ul = 0, double d = 0)
{
    VARIANT v;
    v.vt = vt;
    v.lVal = l;
    v.ulVal = ul;
    v.dblVal = d;
    return v;
}

// A bag over a map that counts its reads.
class MapBag : public plat::com::ComObject<IPropertyBag> {
public:
    std::map<std::wstring, VARIANT> values;
    HRESULT failure = S_OK;
    HRESULT Read(const wchar_t* name, VARIANT* value, IErrorLog*) override
    {
        if (FAILED(failure))
            return failure;
        auto it = values.find(name);
        *value = it == values.end() ? VARIANT() : it->second;
        return S_OK;
    }
    HRESULT Write(const wchar_t*, VARIANT*) override { return E_NOTIMPL; }
};

} // namespace

TEST(ParamValues, Texts)
{
    VARIANT boolTrue(true);
    struct Case {
        VARIANT v;
        const wchar_t* text; // null: the conversion fails
    } cases[] = {
        {VARIANT(LONG(-5)), L"-5"},
        {VARIANT(0.5), L"0.500000"},
        {typed(VT_I1, 65), L"A"},
        {VARIANT::fromUI4(0xFFFFFFFFu), L"4294967295"},
        {boolTrue, L"true"},
        {VARIANT(L"text"), L"text"},
        {typed(VT_R4, 0, 0, 0.25), L"0.250000"},
        {VARIANT(), nullptr},
        {VARIANT(BSTR()), nullptr},
        {typed(VT_DATE), nullptr},
        {VARIANT(1e300), nullptr},
    };
    for (const Case& c : cases) {
        std::wstring text = L"unchanged";
        EXPECT_EQ(ParamToText(text, c.v), c.text != nullptr) << plat::toUtf8(c.text ? c.text : L"null");
        EXPECT_EQ(text, c.text ? c.text : L"unchanged");
        EXPECT_EQ(ParamToTextOr(c.v, L"dflt"), c.text ? c.text : L"dflt");
    }
}

TEST(ParamValues, TruthValues)
{
    struct Case {
        VARIANT v;
        int value; // -1: the conversion fails
    } cases[] = {
        {VARIANT(L"nil"), 0},  {VARIANT(L"True"), -1}, {VARIANT(0.25), 1},   {VARIANT(), 0},
        {VARIANT::null(), 0},  {VARIANT(L"TRUE"), 1},  {VARIANT(L"1"), 1},   {VARIANT(L"FALSE"), 0},
        {VARIANT(LONG(0)), 0}, {VARIANT(false), 0},    {typed(VT_DATE), -1}, {VARIANT(BSTR()), -1},
    };
    for (const Case& c : cases) {
        bool value = false;
        EXPECT_EQ(ParamToBool(value, c.v), c.value >= 0) << plat::toUtf8(imagemill::ParamToTextOr(c.v, L"?"));
        if (c.value >= 0) {
            EXPECT_EQ(value, c.value == 1);
        }
        EXPECT_EQ(ParamToBoolOr(c.v, true), c.value < 0 || c.value == 1);
    }
}

TEST(ParamValues, Numbers)
{
    EXPECT_EQ(ParamToIntOr(VARIANT(L"0x10"), 7), 16);
    EXPECT_EQ(ParamToIntOr(VARIANT(L"12abc"), 7), 12);
    EXPECT_EQ(ParamToIntOr(VARIANT(L"abc"), 7), 7);
    EXPECT_EQ(ParamToIntOr(VARIANT(L"010"), 7), 8);
    EXPECT_EQ(ParamToIntOr(VARIANT(-2.7), 7), -2);
    EXPECT_EQ(ParamToIntOr(typed(VT_I1, -3), 7), -3);
    EXPECT_EQ(ParamToIntOr(VARIANT::fromUI4(0xFFFFFFFFu), 7), -1);
    EXPECT_EQ(ParamToIntOr(VARIANT(1e20), 7), 2147483647);
    EXPECT_EQ(ParamToIntOr(VARIANT(L"99999999999"), 7), 2147483647);
    EXPECT_EQ(ParamToDoubleOr(VARIANT(L"1e-2"), 5.0), 0.01);
    EXPECT_EQ(ParamToDoubleOr(typed(VT_DATE, 0, 0, 3.0), 5.0), 5.0);
    EXPECT_EQ(ParamToDoubleOr(VARIANT::fromUI4(0xFFFFFFFFu), 5.0), 4294967295.0);
    // Only a plain number may go into a script unquoted.
    EXPECT_EQ(ParamToNumberTextOr(VARIANT(L"75"), L"nil"), L"75");
    EXPECT_EQ(ParamToNumberTextOr(VARIANT(LONG(-3)), L"nil"), L"-3");
    EXPECT_EQ(ParamToNumberTextOr(VARIANT(0.5), L"nil"), L"0.500000");
    EXPECT_EQ(ParamToNumberTextOr(VARIANT(L"1)os.exit("), L"nil"), L"nil");
    EXPECT_EQ(ParamToNumberTextOr(VARIANT(L"1.2.3"), L"nil"), L"nil");
    EXPECT_EQ(ParamToNumberTextOr(VARIANT(), L"nil"), L"nil");
    double d = 0;
    EXPECT_FALSE(ParamTextToDouble(d, VARIANT(LONG(3))));
    EXPECT_TRUE(ParamToDouble(d, typed(VT_UI2, 0, 65535)));
    EXPECT_EQ(d, 65535.0);
}

TEST(ParamValues, ByReference)
{
    signed char i1 = 66;
    std::int16_t i2 = -9;
    float r4 = 1.5f;
    BSTR text(L"0x20");
    VARIANT_BOOL yes = VARIANT_TRUE;
    EXPECT_EQ(ParamToTextOr(VARIANT::byRef(VT_I1, &i1), L""), L"B");
    EXPECT_EQ(ParamToIntOr(VARIANT::byRef(VT_I2, &i2), 0), -9);
    EXPECT_EQ(ParamToDoubleOr(VARIANT::byRef(VT_R4, &r4), 0), 1.5);
    EXPECT_EQ(ParamToIntOr(VARIANT::byRef(VT_BSTR, &text), 0), 32);
    EXPECT_TRUE(ParamToBoolOr(VARIANT::byRef(VT_BOOL, &yes), false));
    // A null reference converts to nothing.
    for (VARTYPE vt : {VT_I4, VT_R8, VT_BOOL, VT_BSTR}) {
        VARIANT none = VARIANT::byRef(vt, nullptr);
        std::wstring t;
        bool b;
        double x;
        EXPECT_FALSE(ParamToText(t, none));
        EXPECT_FALSE(ParamToBool(b, none));
        EXPECT_FALSE(ParamToDouble(x, none));
        EXPECT_EQ(ParamToIntOr(none, 4), 4);
        EXPECT_EQ(ParamToDoubleOr(none, 4.5), 4.5);
        EXPECT_TRUE(ParamToBoolOr(none, true));
    }
}

TEST(ParamValues, BagReaders)
{
    auto bag = plat::com::makeObject<MapBag>();
    bag->values[L"JacMode"] = VARIANT(L"none");
    bag->values[L"Duplex"] = VARIANT(L"yes");
    bag->values[L"Preview"] = VARIANT(L"false");
    std::wstring text = L"kept";
    plat::TraceCapture capture;
    EXPECT_EQ(
        BagReadChoice({L"NONE", L"ACCOUNTING", L"PINCODE"}, L"JacMode", text, bag.get(), "SetScanParams"),
        E_INVALIDARG);
    EXPECT_EQ(text, L"kept");
    EXPECT_TRUE(capture.contains("Invalid JacMode=none parameter value in function SetScanParams()."));
    bag->values[L"JacMode"] = VARIANT(L"PINCODE");
    EXPECT_EQ(BagReadChoice({L"NONE", L"ACCOUNTING", L"PINCODE"}, L"JacMode", text, bag.get(), "f"), S_OK);
    EXPECT_EQ(text, L"PINCODE");
    bool value = true;
    EXPECT_EQ(BagReadBool(bag.get(), L"Duplex", value), E_FAIL);
    EXPECT_EQ(BagReadBool(bag.get(), L"Preview", value), S_OK);
    EXPECT_FALSE(value);
    EXPECT_EQ(BagReadText(bag.get(), L"Missing", text), E_FAIL);
    bag->failure = E_OUTOFMEMORY;
    EXPECT_EQ(BagReadText(bag.get(), L"Duplex", text), E_OUTOFMEMORY);
    EXPECT_EQ(text, L"PINCODE");
}
