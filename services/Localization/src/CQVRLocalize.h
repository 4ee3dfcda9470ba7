// The localization object: every method forwards to the process-wide LocalizeMgr, so all objects of
// a process share one initialisation. Free-threaded and aggregatable.
#pragma once

#include "Localization/IQVRLocalize_CALDER.h"
#include "plat/com_aggregate.h"
#include "plat/com_dispatch.h"

#include <atomic>

class CQVRLocalize : public plat::com::AggregatableObject<plat::com::DispatchImpl<IQVRLocalize_CALDER>> {
public:
    explicit CQVRLocalize(IUnknown* outer);
    ~CQVRLocalize() override;

    HRESULT Initialize(int moduleFlag, LONG doCache) override;
    HRESULT InitializeWithLocale(int moduleFlag, LONG doCache, const BSTR& localeId) override;
    HRESULT UnInitialize() override;
    HRESULT GetString(const BSTR& enStr, BSTR* localStr) override;
    HRESULT GetStringForLocale(const BSTR& localId, const BSTR& enStr, BSTR* localStr) override;
    HRESULT GetStringFromModule(int moduleId, const BSTR& enStr, BSTR* localStr) override;
    HRESULT GetStringFromModuelAndLocale(int moduleId, const BSTR& localId, const BSTR& enStr,
                                         BSTR* localStr) override;
    HRESULT GetLocaMUIlID(BSTR* localId) override;
    HRESULT GetLocaMUIlIDandLangId(int* iLangId, BSTR* localId) override;
    HRESULT SetPriority(ENUM_QVR_LOC_MODULE moduleId, int priority) override;
    HRESULT OnInstallUnInstall(int install) override;
    HRESULT IsClientTypeValid(tagLocalizationClientType clientType) override;
    HRESULT get_clientType(tagLocalizationClientType* clientType) override;
    HRESULT put_clientType(tagLocalizationClientType clientType) override;

    // The property clientType by its flags; every other member through the table.
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // Objects alive in this process (for DllCanUnloadNow).
    static long LiveObjects();

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override;
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;
    // A lookup into the caller's out text, which a miss leaves as it was.
    static HRESULT Lookup(int moduleId, const BSTR& localId, const BSTR& enStr, BSTR* localStr);
};
