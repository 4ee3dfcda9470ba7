// The logger COM object: one BasicLogger per object, created by Init.
#pragma once

#include <memory>

#include "BasicLogger.h"
#include "Logger/IQVRLogger_CALDER.h"

class QVRLogger : public plat::com::ComObject<IQVRLogger_CALDER> {
public:
    QVRLogger();
    ~QVRLogger() override;

    HRESULT Init(const BSTR& configFile, LONG timeout, int bIsFile) override;
    HRESULT Log(const BSTR& compName, LogLevel level, const BSTR& logMessage) override;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                   plat::com::Variant* result, EXCEPINFO* exception, UINT* argError) override;

    // Objects alive in this process (for DllCanUnloadNow).
    static long LiveObjects();

private:
    std::atomic<BasicLogger*> logger_{nullptr};
};
