// The Kiln object: the library's one creatable class, driven through IKiln and IKiln2 (early and
// late bound, with type information over the library's table) and raising _IKilnEvents on its one
// connection point. Apartment threaded: used from the thread that created it. Its aspects lie in
// sibling sources: construction and initialization (CKiln.cpp), parameters (CKilnParams.cpp), jobs
// (CKilnJob.cpp), late-bound calls (CKilnDispatch.cpp) and events (CKilnEvents.cpp); the rest of the
// library sees it through Kiln.h.
#pragma once

#include "IEngineOwner.h"
#include "ImageMillModule.h"
#include "Kiln.h"
#include "imagemill/ImageMillLib.h"
#include "plat/com_connection.h"
#include "plat/com_dispatch.h"

namespace imagemill {

class CEngAbs;
class CEngGetCaps;
class CEngScan;
class CEngStitch;
class CEngProc;
class CEngSave;

// The engine ids, also their places in the engine table.
enum EngId { EngID_GetCaps = 0, EngID_Scan = 1, EngID_Stitch = 2, EngID_Proc = 3, EngID_Save = 4 };

// The text of an Actions value in diagnostics: "0|Scan(1)|Proc(2)|Save(4)".
std::wstring ActionsText(LONG actions);
// A save bag's "FileFormat", a name such as "FF_PDF" or a number; false unless it gives 1 to 9.
bool SaveFormatOf(IPropertyBag* bag, LONG& format);

class CKiln : public plat::com::ComObject<plat::com::TypedDispatchImpl<IKiln2>, IConnectionPointContainer>,
              public IEngineOwner {
public:
    // Reads the "Calls" trace switch; when it is on, debug lines begin with "[Kiln] ".
    CKiln();
    ~CKiln() override;

    // The class factory's creator: CLASS_E_NOAGGREGATION for an outer object; the engines are made
    // (each with its image processor) by the final construction, whose failure is returned.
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

    // The engines' calls (IEngineOwner), on the object's thread.
    void OnPreview(int id, LONG lPercents, const std::wstring& path) override;
    void OnProgress(int id, double dPercents) override;
    void OnInfo(int id, const std::wstring& text) override;
    void OnPageCompleted(int id) override;
    void OnCompleted(int id, HRESULT hrIE) override;

    // The engine of an id; null for another id.
    CEngAbs* Engine(int id) const;
    LONG RunningActions() const { return m_lRunningActions; }
    const std::vector<std::wstring>& TempFiles() const { return m_TempFiles; }

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIKiln2Info; }
    LCID DispatchLocale() const override { return kImageMillLib.locale; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;
    // Makes the engines and the parameter list; runs CleanParams.
    HRESULT FinalConstruct();
    // Releases the engines.
    void FinalRelease();
    // Reads "^Trace" from a client's bag when the trace switch is on.
    void traceBag(IPropertyBag* bag) const;
    // E_FAIL with the diagnostic when not initialized.
    HRESULT CheckInitialized(const char* method) const;
    // E_FAIL with a diagnostic when not initialized or busy with a job.
    HRESULT CheckIdle(const char* method, LONG lFlags, const wchar_t* end) const;
    // The capability query's end: stores its bags and raises OnGetCaps.
    void OnGetCaps();
    // The job advance after a step's completion; true when the job is completed.
    bool AdvanceJob(int id);
    // The engine of an id when it is in the chain, else null.
    CEngAbs* InChain(int id) const;
    // A diagnostic line to the debug output, whatever the trace switch says.
    static void Diagnostic(const wchar_t* format, ...);
    // The action bit events carry for an engine id; 0 for the capability query and unknown ids.
    static LONG ActionOf(int id);

    scanframe::HelperModule::ObjectLock m_lock;
    LONG m_lInitCount = 0;
    LONG m_lRunningActions = 0;
    ComPtr<IPropertyBag> m_pCaps;
    ComPtr<IPropertyBag> m_pScanPars;
    std::unique_ptr<SAFEARRAY> m_pProcParams;
    ComPtr<CEngGetCaps> m_pGetCaps;
    ComPtr<CEngScan> m_pScan;
    ComPtr<CEngStitch> m_pStitch;
    ComPtr<CEngProc> m_pProc;
    ComPtr<CEngSave> m_pSave;
    std::vector<CEngAbs*> m_Chain;
    std::vector<std::wstring> m_TempFiles;
    bool m_bTrace = false;
    plat::com::ConnectionPoint m_events;
};

} // namespace imagemill
