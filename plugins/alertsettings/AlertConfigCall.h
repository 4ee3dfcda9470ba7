// One call into the alert configuration library: the thread in the multi-threaded apartment for
// the call (kept in the apartment it already has, and left only when entered here), and the
// library's class created for one of its interfaces.
#pragma once

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "plat/com.h"

class AlertConfigCall {
public:
    // Every server context (the value 23 of the history reads).
    static constexpr DWORD kAnyServer = 23;

    // Enters the apartment (multi-threaded, OLE1 DDE off).
    AlertConfigCall();
    // Leaves the apartment when it was entered here.
    ~AlertConfigCall();
    AlertConfigCall(const AlertConfigCall&) = delete;
    AlertConfigCall& operator=(const AlertConfigCall&) = delete;

    // Whether COM can be used on the thread (entered here, or in another apartment already).
    bool Usable() const { return usable_; }
    // The library's class for the interface; null when COM is not usable or it cannot be created.
    template <class I> plat::com::ComPtr<I> Create(DWORD context = CLSCTX_ALL) const
    {
        plat::com::ComPtr<I> object;
        if (usable_ && FAILED(::CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, context, object)))
            object = nullptr;
        return object;
    }

private:
    bool usable_ = false;
    bool entered_ = false;
};
