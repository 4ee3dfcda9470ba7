// The debug trace: listings and the text of values.
#include "DebugTrace.h"
#include "VariantToString.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <gtest/gtest.h>

TEST(Trace, ListingsNumberTheirLines)
{
    plat::TraceCapture capture;
    imagemill::TraceListing(L"local a = 1\nprint(a)\n", true);
    imagemill::TraceListing(L"x\ny", false);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[#0001]local a = 1", "[#0002]print(a)", "x", "y"}));
}

TEST(Trace, ValueTexts)
{
    auto typed = [](VARTYPE vt) {
        VARIANT v;
        v.vt = vt;
        return v;
    };
    VARIANT i1 = typed(VT_I1), ui1 = typed(VT_UI1), boolTrue(true), names{SAFEARRAY(VT_BSTR)};
    i1.lVal = 65;
    ui1.ulVal = 65;
    VARIANT unknown(ComPtr<IUnknown>(nullptr));
    struct Case {
        VARIANT v;
        const wchar_t* text;
    } cases[] = {
        {VARIANT(), L"VT_EMPTY"},
        {VARIANT(LONG(300)), L"300(VT_I4)"},
        {VARIANT(L"abc"), L"abc(VT_BSTR)"},
        {VARIANT::fromError(E_FAIL), L"hr=-2147467259(VT_ERROR)"},
        {VARIANT::byRef(VT_I4, nullptr), L"<UNKNOWN TYPE>(VT_I4|BYREF)"},
        {VARIANT::null(), L"<UNKNOWN TYPE>(VT_NULL)"},
        {i1, L"A(VT_I1)"},
        {ui1, L"65(VT_UI1)"},
        {boolTrue, L"-1(VT_BOOL)"},
        {VARIANT(0.1), L"0.1(VT_R8)"},
        {names, L"<UNKNOWN TYPE>(VT_BSTR|ARRAY)"},
        {typed(15), L"<UNKNOWN TYPE>(unknown type)"},
        {typed(VT_I8), L"<UNKNOWN TYPE>(VT_I8)"},
        {VARIANT::fromUI4(4294967295u), L"4294967295(VT_UI4)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imagemill::VariantToString(c.v), c.text) << plat::toUtf8(c.text);
    EXPECT_NE(imagemill::VariantToString(unknown).find(L"(VT_UNKNOWN)"), std::wstring::npos);
}
