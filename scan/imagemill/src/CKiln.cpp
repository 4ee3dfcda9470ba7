// The Kiln object's construction, its methods so far, late-bound calls and events.
#include "CKiln.h"

#include "CPropertyBag.h"
#include "CTraceScope.h"
#include "DebugTrace.h"
#include "LibraryFiles.h"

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

// The trace switch is read for each object.
CKiln::CKiln()
    : m_lock(ImageMillModule()), m_bTrace(TraceSwitch(L"Calls")),
      m_events(static_cast<IUnknown*>(static_cast<IKiln2*>(this)), DIID__IKilnEvents)
{
    if (m_bTrace)
        SetTracePrefix(L"[Kiln] ");
}

// The sinks go with the object.
CKiln::~CKiln()
{
    m_events.clear();
}

// A new object asked for riid; no aggregation.
HRESULT CKiln::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    try {
        return plat::com::makeObject<CKiln>()->QueryInterface(riid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Traced E_NOTIMPL.
HRESULT CKiln::NotYet(const char* method)
{
    HRESULT hr = E_NOTIMPL;
    CTraceScope scope(method, nullptr, m_bTrace, &hr, this);
    return hr;
}

HRESULT CKiln::Initialize()
{
    return NotYet("CKiln::Initialize");
}

HRESULT CKiln::Terminate()
{
    return NotYet("CKiln::Terminate");
}

HRESULT CKiln::SetAppKey(const BSTR&)
{
    return NotYet("CKiln::SetAppKey");
}

// A new, empty flat bag.
HRESULT CKiln::CreatePropertyBag(IPropertyBag** ppinfBag)
{
    HRESULT hr = S_OK;
    CTraceScope scope("CKiln::CreatePropertyBag", nullptr, m_bTrace, &hr, this);
    if (!ppinfBag)
        return hr = E_POINTER;
    *ppinfBag = nullptr;
    try {
        *ppinfBag = plat::com::makeObject<CPropertyBag>().detach();
    } catch (const std::bad_alloc&) {
        return hr = E_OUTOFMEMORY;
    }
    return hr;
}

HRESULT CKiln::Start(LONG)
{
    return NotYet("CKiln::Start");
}

HRESULT CKiln::Cancel()
{
    return NotYet("CKiln::Cancel");
}

HRESULT CKiln::CheckPaperLoaded()
{
    return NotYet("CKiln::CheckPaperLoaded");
}

HRESULT CKiln::Perform(LONG)
{
    return NotYet("CKiln::Perform");
}

HRESULT CKiln::CleanParams(LONG)
{
    return NotYet("CKiln::CleanParams");
}

HRESULT CKiln::GetScanParams(IPropertyBag** ppinfBag)
{
    if (ppinfBag)
        *ppinfBag = nullptr;
    return NotYet("CKiln::GetScanParams");
}

HRESULT CKiln::SetScanParams(IPropertyBag*)
{
    return NotYet("CKiln::SetScanParams");
}

HRESULT CKiln::SetScanParamsLua(const BSTR&, IPropertyBag*)
{
    return NotYet("CKiln::SetScanParamsLua");
}

HRESULT CKiln::SetScanParamsSpec(LONG, const BSTR&, const BSTR&, const BSTR&, LONG, LONG, LONG, double,
                                 double, double, double)
{
    return NotYet("CKiln::SetScanParamsSpec");
}

HRESULT CKiln::SetSaveParams(const SAFEARRAY*, IPropertyBag*)
{
    return NotYet("CKiln::SetSaveParams");
}

HRESULT CKiln::SetSaveParamsSpec(const SAFEARRAY*, const BSTR&, const BSTR&, LONG)
{
    return NotYet("CKiln::SetSaveParamsSpec");
}

HRESULT CKiln::GetEnhancements(std::unique_ptr<SAFEARRAY>*)
{
    return NotYet("CKiln::GetEnhancements");
}

HRESULT CKiln::GetDefEnhParams(const BSTR&, IPropertyBag** ppinfBag)
{
    if (ppinfBag)
        *ppinfBag = nullptr;
    return NotYet("CKiln::GetDefEnhParams");
}

HRESULT CKiln::GetProcParams(std::unique_ptr<SAFEARRAY>*)
{
    return NotYet("CKiln::GetProcParams");
}

HRESULT CKiln::SetProcParams(const SAFEARRAY*, IPropertyBag*, const SAFEARRAY*)
{
    return NotYet("CKiln::SetProcParams");
}

HRESULT CKiln::SetStitchParams(const SAFEARRAY*, IPropertyBag*)
{
    return NotYet("CKiln::SetStitchParams");
}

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

// The one connection point, for _IKilnEvents.
HRESULT CKiln::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&m_events}, points);
}

HRESULT CKiln::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&m_events}, riid, point);
}

void CKiln::Fire_GetCaps(HRESULT hResult, VARIANT caps, VARIANT pars, VARIANT output, VARIANT error)
{
    m_events.fire(Kiln::DISPID_GET_CAPS,
                  {VARIANT(LONG(hResult)), VARIANT::byRef(&caps), VARIANT::byRef(&pars),
                   VARIANT::byRef(&output), VARIANT::byRef(&error)});
}

void CKiln::Fire_Preview(LONG lPercents, const BSTR& bstrFilePath)
{
    m_events.fire(Kiln::DISPID_PREVIEW, {VARIANT(lPercents), VARIANT(bstrFilePath)});
}

void CKiln::Fire_Progress(LONG action, double dPercents)
{
    m_events.fire(Kiln::DISPID_PROGRESS, {VARIANT(action), VARIANT(dPercents)});
}

void CKiln::Fire_Info(LONG action, const BSTR& bstrInfo)
{
    m_events.fire(Kiln::DISPID_INFO, {VARIANT(action), VARIANT(bstrInfo)});
}

void CKiln::Fire_PageDone(LONG action, ULONG dwPagesScanned, const BSTR& bstrFilePath)
{
    m_events.fire(Kiln::DISPID_PAGE_DONE,
                  {VARIANT(action), VARIANT(static_cast<LONG>(dwPagesScanned)), VARIANT(bstrFilePath)});
}

void CKiln::Fire_Completed(HRESULT hResult, VARIANT var, VARIANT output, VARIANT error)
{
    m_events.fire(Kiln::DISPID_COMPLETED, {VARIANT(LONG(hResult)), VARIANT::byRef(&var),
                                           VARIANT::byRef(&output), VARIANT::byRef(&error)});
}

} // namespace imagemill
