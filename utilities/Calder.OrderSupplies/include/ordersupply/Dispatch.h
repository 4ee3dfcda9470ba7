// The supplies page's script object (window.external): seven methods by name, the page events to
// the UI manager and the localizer's texts.
#pragma once

#include <cstddef>

#include "bridge/PageObject.h"

namespace OrderSupply {

class Dispatch : public PageObject {
public:
    HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // The result buffer of one call, terminator included.
    static constexpr std::size_t kResultChars = 1024;

private:
    // Runs the method on the arguments (in script order); a wrong argument type does nothing.
    void Call(DISPID member, const VARIANT* const* args, wchar_t* result);
};

} // namespace OrderSupply
