// The class factory of a configuration class: no aggregation, and LockServer holds the module.
#pragma once

#include "plat/com.h"

namespace PCScanConfig {

class ConfigClassFactory : public plat::com::ComObject<IClassFactory> {
public:
    explicit ConfigClassFactory(plat::com::CreateFunction create) : create_(std::move(create)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    plat::com::CreateFunction create_;
};

} // namespace PCScanConfig
