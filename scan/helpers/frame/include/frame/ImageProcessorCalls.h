// The late-bound calls that both image processors answer alike: StartProcessing (1),
// StopProcessing (2), IsCompleted (4), GetOutput (5), GetError (6), PerformProcessing (7),
// CancelProcessing (8) and AddScript (10); an out parameter's value is the call's result.
#pragma once

#include "plat/com_dispatch.h"

#include <optional>

namespace scanframe {

// The call's result, or none for a member the processor answers itself.
template <class I>
std::optional<HRESULT> invokeCommon(I& p, DISPID id, const plat::com::DispatchArgs& args, VARIANT* result)
{
    switch (id) {
    case 1:
        return p.StartProcessing();
    case 2:
        return p.StopProcessing();
    case 4: {
        LONG done = 0;
        HRESULT hr = p.IsCompleted(&done);
        if (result)
            *result = VARIANT(done);
        return hr;
    }
    case 5:
    case 6: {
        BSTR text;
        HRESULT hr = id == 5 ? p.GetOutput(&text) : p.GetError(&text);
        if (result)
            *result = VARIANT(text);
        return hr;
    }
    case 7:
        return p.PerformProcessing(args.number(0));
    case 8:
        return p.CancelProcessing();
    case 10:
        return p.AddScript(args.text(0));
    default:
        return std::nullopt;
    }
}

} // namespace scanframe
