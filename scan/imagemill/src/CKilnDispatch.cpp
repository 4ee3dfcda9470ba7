// The Kiln object's late-bound calls: each member of the type information to its early-bound
// method, an out parameter's value as the call's result.
#include "CKiln.h"

namespace imagemill {

namespace {

// The bag an argument carries, or null.
ComPtr<IPropertyBag> bagArg(const VARIANT& v)
{
    if (v.vt == VT_UNKNOWN)
        return v.punkVal.as<IPropertyBag>();
    return nullptr;
}

// The array an argument carries, or null.
const SAFEARRAY* arrayArg(const VARIANT& v)
{
    return v.parray.get();
}

// An out interface as the call's result.
VARIANT unknownResult(IPropertyBag* bag)
{
    ComPtr<IPropertyBag> held;
    held.attach(bag);
    return VARIANT(ComPtr<IUnknown>(held.get()));
}

} // namespace

// Late-bound calls; an out parameter's value is the call's result.
HRESULT CKiln::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                            VARIANT* result)
{
    IPropertyBag* bag = nullptr;
    // Called after the method has filled `bag`.
    auto bagOut = [&](HRESULT hr) {
        if (result)
            *result = unknownResult(bag);
        else if (bag)
            bag->Release();
        return hr;
    };
    auto arrayOut = [&](HRESULT hr, std::unique_ptr<SAFEARRAY> array) {
        if (result && array)
            *result = VARIANT(std::move(*array));
        return hr;
    };
    std::unique_ptr<SAFEARRAY> array;
    switch (member.id) {
    case 1:
        return Initialize();
    case 2:
        return Terminate();
    case 3:
        return SetAppKey(args.text(0));
    case 4:
        return bagOut(CreatePropertyBag(&bag));
    case 5:
        return Start(args.number(0));
    case 6:
        return Cancel();
    case 7:
        return CheckPaperLoaded();
    case 8:
        return Perform(args.number(0));
    case 10:
        return CleanParams(args.number(0));
    case 11:
        return bagOut(GetScanParams(&bag));
    case 12:
        return SetScanParams(bagArg(args[0]).get());
    case 13:
        return SetScanParamsLua(args.text(0), bagArg(args[1]).get());
    case 14:
        return SetScanParamsSpec(args.number(0), args.text(1), args.text(2), args.text(3), args.number(4),
                                 args.number(5), args.number(6), args.real(7), args.real(8), args.real(9),
                                 args.real(10));
    case 18:
        return SetSaveParams(arrayArg(args[0]), bagArg(args[1]).get());
    case 19:
        return SetSaveParamsSpec(arrayArg(args[0]), args.text(1), args.text(2), args.number(3));
    case 20: {
        HRESULT hr = GetEnhancements(&array);
        return arrayOut(hr, std::move(array));
    }
    case 21:
        return bagOut(GetDefEnhParams(args.text(0), &bag));
    case 22: {
        HRESULT hr = GetProcParams(&array);
        return arrayOut(hr, std::move(array));
    }
    case 23:
        return SetProcParams(arrayArg(args[0]), bagArg(args[1]).get(), arrayArg(args[2]));
    default:
        return SetStitchParams(arrayArg(args[0]), bagArg(args[1]).get());
    }
}

} // namespace imagemill
