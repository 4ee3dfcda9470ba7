// The Kiln object: the library's one creatable class, driven through IKiln and IKiln2 (early and
// late bound, with type information over the library's table) and raising _IKilnEvents on its one
// connection point. Apartment threaded: used from the thread that created it.
#pragma once

#include "ImageMillModule.h"
#include "imagemill/ImageMillLib.h"
#include "plat/com_connection.h"
#include "plat/com_dispatch.h"

namespace imagemill {

class CKiln : public plat::com::ComObject<plat::com::TypedDispatchImpl<IKiln2>, IConnectionPointContainer> {
public:
    // Reads the "Calls" trace switch; when it is on, debug lines begin with "[Kiln] ".
    CKiln();
    ~CKiln() override;

    // The class factory's creator: CLASS_E_NOAGGREGATION for an outer object.
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);

    HRESULT Initialize() override;
    HRESULT Terminate() override;
    HRESULT SetAppKey(const BSTR& bstrAppKey) override;
    // A new empty flat bag, one reference for the caller; E_POINTER for a null pointer.
    HRESULT CreatePropertyBag(IPropertyBag** ppinfBag) override;
    HRESULT Start(LONG lFlags) override;
    HRESULT Cancel() override;
    HRESULT CheckPaperLoaded() override;
    HRESULT Perform(LONG lFlags) override;
    HRESULT CleanParams(LONG lFlags) override;
    HRESULT GetScanParams(IPropertyBag** ppinfBag) override;
    HRESULT SetScanParams(IPropertyBag* pinfBag) override;
    HRESULT SetScanParamsLua(const BSTR& bstrLuaScript, IPropertyBag* pinfBag) override;
    HRESULT SetScanParamsSpec(LONG bPreview, const BSTR& bstrPreviewFolder, const BSTR& bstrDestFolder,
                              const BSTR& bstrFileNamePrefix, LONG lDocSource, LONG lResolution,
                              LONG lColorMode, double dX, double dY, double dW, double dH) override;
    HRESULT SetSaveParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag) override;
    HRESULT SetSaveParamsSpec(const SAFEARRAY* psaImages, const BSTR& bstrDestFolder,
                              const BSTR& bstrFileNamePrefix, LONG lFileFormat) override;
    HRESULT GetEnhancements(std::unique_ptr<SAFEARRAY>* ppsaNames) override;
    HRESULT GetDefEnhParams(const BSTR& bstrName, IPropertyBag** ppinfBag) override;
    HRESULT GetProcParams(std::unique_ptr<SAFEARRAY>* ppsaPars) override;
    HRESULT SetProcParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag,
                          const SAFEARRAY* psaProcPars) override;
    HRESULT SetStitchParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // The events, to every connected sink in cookie order. The VARIANTs are the object's for the
    // call and reach the sinks as VT_BYREF | VT_VARIANT.
    void Fire_GetCaps(HRESULT hResult, VARIANT caps, VARIANT pars, VARIANT output, VARIANT error);
    void Fire_Preview(LONG lPercents, const BSTR& bstrFilePath);
    void Fire_Progress(LONG action, double dPercents);
    void Fire_Info(LONG action, const BSTR& bstrInfo);
    void Fire_PageDone(LONG action, ULONG dwPagesScanned, const BSTR& bstrFilePath);
    void Fire_Completed(HRESULT hResult, VARIANT var, VARIANT output, VARIANT error);

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIKiln2Info; }
    LCID DispatchLocale() const override { return kImageMillLib.locale; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;
    // A method that comes with the job control: E_NOTIMPL, traced under its name.
    HRESULT NotYet(const char* method);

    scanframe::HelperModule::ObjectLock m_lock;
    bool m_bTrace = false;
    plat::com::ConnectionPoint m_events;
};

} // namespace imagemill
