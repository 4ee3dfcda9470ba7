// The logger COM object: one BasicLogger per object, created by Init.
#pragma once

#include <memory>

#include "BasicLogger.h"
#include "Logger/IQVRLogger_CALDER.h"
#include "plat/com_dispatch.h"

class QVRLogger : public plat::com::ComObject<plat::com::DispatchImpl<IQVRLogger_CALDER>> {
public:
    QVRLogger();
    ~QVRLogger() override;

    HRESULT Init(const BSTR& configFile, LONG timeout, int bIsFile) override;
    HRESULT Log(const BSTR& compName, LogLevel level, const BSTR& logMessage) override;

    // Objects alive in this process (for DllCanUnloadNow).
    static long LiveObjects();

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override;
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override;

    std::atomic<BasicLogger*> logger_{nullptr};
};
