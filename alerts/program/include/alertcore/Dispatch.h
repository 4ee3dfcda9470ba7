// The alert program's page script object (window.external): seven methods by name, page events
// routed to the alert list logic, the UI manager or the alert window that owns the object.
#pragma once

#include <cstddef>

#include "bridge/PageObject.h"

namespace Alert {

class IAlert;

class Dispatch : public PageObject {
public:
    // `sink` gets the page events that are not the alert list's; null for the UI manager's object.
    explicit Dispatch(IAlert* sink = nullptr);

    HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // The result buffer of one call, terminator included.
    static constexpr std::size_t kResultChars = 1024;

private:
    // Runs the method on the arguments (in script order); a wrong argument type does nothing.
    void Call(DISPID member, const VARIANT* const* args, wchar_t* result);

    IAlert* sink_;
};

} // namespace Alert
