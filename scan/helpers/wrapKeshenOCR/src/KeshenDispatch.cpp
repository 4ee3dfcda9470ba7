// The members of the Keshen wrapper interfaces by DISPID.
#include "KeshenDispatch.h"

// Forwards to the engine; out values come back as VT_I4 and VT_UI1.
HRESULT invokeKeshen(KeshenOcrEngine& engine, const plat::com::MemberInfo& member,
                     const plat::com::DispatchArgs& args, VARIANT* result)
{
    switch (member.id) {
    case 1:
        return engine.InitOCR(args.number(0), args.number(1));
    case 2: {
        SAFEARRAY* array = args[1].parray.get();
        return engine.StartOCR(args.number(0), &array);
    }
    case 3:
        return engine.SetOutputFilename(args.text(0));
    case 4: {
        LONG percent = 0;
        const HRESULT hr = engine.GetProgressPercent(&percent);
        if (result)
            *result = VARIANT(percent);
        return hr;
    }
    case 5:
        return engine.CancelOCR();
    case 6: {
        unsigned char supported = 0;
        const HRESULT hr = engine.IsWordOutputSupported(&supported);
        if (result) {
            *result = VARIANT::fromUI4(supported);
            result->vt = VT_UI1;
        }
        return hr;
    }
    case 7:
        return engine.SetJPEGCompression(args.number(0));
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}
