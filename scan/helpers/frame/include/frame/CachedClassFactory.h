// The class object of every scan helper class: made once per class and kept by the module's
// object table. A caller's reference raises the module's lock count (when the count of references
// goes from 1 to 2) and its release lowers it again (from 2 to 1).
#pragma once

#include "frame/HelperModule.h"

namespace scanframe {

class CachedClassFactory final : public IClassFactory {
public:
    CachedClassFactory(HelperModule& module, plat::com::CreateFunction create)
        : module_(module), create_(std::move(create))
    {
    }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // CLASS_E_NOAGGREGATION for an outer object that asks for anything but IUnknown; else the
    // class's instance creator.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    // Raises (lock) or lowers the module's lock count.
    HRESULT LockServer(BOOL lock) override;

private:
    ~CachedClassFactory() = default;

    HelperModule& module_;
    plat::com::CreateFunction create_;
    std::atomic<ULONG> refs_{0};
};

} // namespace scanframe
