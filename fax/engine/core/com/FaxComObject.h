// IUnknown of the library's classes: exactly the listed interfaces (and the chains between them),
// never IDispatch itself, though dual interfaces derive from it.
#pragma once

#include "plat/com.h"

template <class First, class... Rest> class FaxComObject : public plat::com::ComObject<First, Rest...> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IDispatch::iid) {
            if (object)
                *object = nullptr;
            return E_NOINTERFACE;
        }
        return plat::com::ComObject<First, Rest...>::QueryInterface(riid, object);
    }

protected:
    FaxComObject() = default;
    ~FaxComObject() override = default;
};
