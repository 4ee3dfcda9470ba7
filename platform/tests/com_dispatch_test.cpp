// The table-driven IDispatch: names, DISPIDs, argument checks and the refused type information.
#include "plat/com_dispatch.h"

#include <gtest/gtest.h>

namespace {

struct ICalc : IDispatch {
    static constexpr IID iid = plat::com::guid("{5A0C7E2B-1D3F-4E5A-8B6C-7D8E9F0A1B2C}");
    virtual HRESULT Scale(const BSTR& label, LONG factor, double* scaled) = 0;

protected:
    ~ICalc() = default;
};

const plat::com::InterfaceInfo kICalcInfo{
    L"ICalc",
    ICalc::iid,
    L"ICalc Interface",
    {{L"Scale", 7, {{L"label", VT_BSTR}, {L"factor", VT_I4}, {L"scaled", VT_R8, true}}, L"method Scale"}}};

class Calc : public plat::com::ComObject<plat::com::DispatchImpl<ICalc>> {
public:
    HRESULT Scale(const BSTR& label, LONG factor, double* scaled) override
    {
        *scaled = static_cast<double>(label.length()) * factor;
        return S_OK;
    }

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kICalcInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs& args,
                         VARIANT* result) override
    {
        double scaled = 0;
        HRESULT hr = Scale(args.text(0), args.number(1), &scaled);
        if (result)
            *result = VARIANT(scaled);
        return hr;
    }
};

} // namespace

TEST(ComDispatch, NamesAnswerTheirIdsInAnyCase)
{
    auto calc = plat::com::makeObject<Calc>();
    ComPtr<IDispatch> dispatch = calc.as<IDispatch>();
    ASSERT_TRUE(dispatch);
    EXPECT_TRUE(calc.as<ICalc>());
    const wchar_t* names[] = {L"sCALE", L"FACTOR", L"nothing"};
    DISPID ids[3] = {};
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 7);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    const wchar_t* unknown[] = {L"Scales"};
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
    UINT count = 9;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&count);
    EXPECT_EQ(dispatch->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
}

TEST(ComDispatch, InvokeChecksMemberCountAndTypes)
{
    auto calc = plat::com::makeObject<Calc>();
    struct Case {
        DISPID id;
        std::vector<VARIANT> reversed;
        HRESULT hr;
        UINT argError;
    };
    const Case cases[] = {
        {7, {VARIANT(LONG(3)), VARIANT(L"abcd")}, S_OK, 99},
        {8, {VARIANT(LONG(3)), VARIANT(L"abcd")}, DISP_E_MEMBERNOTFOUND, 99},
        {7, {VARIANT(L"abcd")}, DISP_E_BADPARAMCOUNT, 99},
        {7, {VARIANT(L"3"), VARIANT(L"abcd")}, DISP_E_TYPEMISMATCH, 0},
        {7, {VARIANT(LONG(3)), VARIANT(LONG(4))}, DISP_E_TYPEMISMATCH, 1},
    };
    for (const Case& c : cases) {
        std::vector<VARIANT> args = c.reversed;
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        VARIANT result;
        UINT argError = 99;
        EXPECT_EQ(calc->Invoke(c.id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &argError),
                  c.hr)
            << c.id << " " << args.size();
        EXPECT_EQ(argError, c.argError);
        if (c.hr == S_OK) {
            EXPECT_EQ(result.vt, VT_R8);
            EXPECT_EQ(result.dblVal, 12.0);
        }
    }
    EXPECT_EQ(calc->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

namespace {

// The same interface with its type information handed out.
class TypedCalc : public plat::com::ComObject<plat::com::TypedDispatchImpl<ICalc>> {
public:
    HRESULT Scale(const BSTR&, LONG, double*) override { return S_OK; }

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kICalcInfo; }
    LCID DispatchLocale() const override { return 0x409; }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs&, VARIANT*) override
    {
        return S_OK;
    }
};

} // namespace

TEST(ComDispatch, TypeInformationDescribesTheTable)
{
    auto calc = plat::com::makeObject<TypedCalc>();
    UINT count = 0;
    EXPECT_EQ(calc->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(calc->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
    EXPECT_FALSE(info);
    ASSERT_EQ(calc->GetTypeInfo(0, 0, info.put()), S_OK);
    ASSERT_TRUE(info);

    TYPEATTR attr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.guid, ICalc::iid);
    EXPECT_EQ(attr.lcid, 0x409u);
    EXPECT_EQ(attr.cFuncs, 1);
    FUNCDESC desc;
    ASSERT_EQ(info->GetFuncDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.memid, 7);
    ASSERT_EQ(desc.params.size(), 3u);
    EXPECT_EQ(desc.params[0].vt, VT_BSTR);
    EXPECT_EQ(desc.params[2].wParamFlags, PARAMFLAG_FOUT);
    EXPECT_EQ(info->GetFuncDesc(1, &desc), TYPE_E_ELEMENTNOTFOUND);

    BSTR names[4];
    UINT got = 0;
    ASSERT_EQ(info->GetNames(7, names, 2, &got), S_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(names[0], L"Scale");
    EXPECT_EQ(names[1], L"label");
    EXPECT_EQ(info->GetNames(8, names, 4, &got), TYPE_E_ELEMENTNOTFOUND);
    const wchar_t* lookup[] = {L"scale", L"scaled"};
    MEMBERID ids[2] = {};
    EXPECT_EQ(info->GetIDsOfNames(lookup, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 7);
    EXPECT_EQ(ids[1], 2);
    BSTR name, doc;
    ASSERT_EQ(info->GetDocumentation(7, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(doc, L"method Scale");
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(name, L"ICalc");
    EXPECT_EQ(doc, L"ICalc Interface");
}

TEST(ComDispatch, UnsignedParametersTakeSignedValues)
{
    const plat::com::InterfaceInfo info{L"IU", ICalc::iid, L"", {{L"Take", 1, {{L"value", VT_UI4}}}}};
    for (VARIANT v : {VARIANT(LONG(-1)), VARIANT::fromUI4(0xFFFFFFFFu)}) {
        DISPPARAMS params{&v, nullptr, 1, 0};
        const plat::com::MemberInfo* member = nullptr;
        ASSERT_EQ(plat::com::dispatchCheck(info, 1, &params, nullptr, &member), S_OK);
        EXPECT_EQ(plat::com::DispatchArgs(params).number(0), -1);
    }
    VARIANT text(L"1");
    DISPPARAMS params{&text, nullptr, 1, 0};
    const plat::com::MemberInfo* member = nullptr;
    EXPECT_EQ(plat::com::dispatchCheck(info, 1, &params, nullptr, &member), DISP_E_TYPEMISMATCH);
}
