// The engine scan session: one scan-to-PC job carried out by the scan-and-process engine. It hands
// the engine the device's key, lets it query the capabilities, fills the scan, processing and saving
// parameters from the selected profile, starts one chained job and waits for its end on the calling
// thread while that thread's queued calls run, then hands the saved files' names to its owner.
// The session is the engine's event sink; it has no window of its own.
#pragma once

#include "ConnectionInfo.h"
#include "plat/msgwindow.h"
#include "PixopProfile.h"
#include "ProfileValues.h"

#include "imagemill/ImageMillLib.h"
#include "plat/com.h"
#include "plat/named.h"

#include <string>
#include <vector>

// The scan rectangle in inches from the top-left corner of the largest area: top, left, right,
// bottom (right and bottom are edges).
struct PaperRect {
    float top = 0;
    float left = 0;
    float right = 0;
    float bottom = 0;
};

// A decimal number of inches as whole thousandths, truncated toward zero; 0 for a text that is no
// number or too large for a long.
long ThousandthsOfInch(const std::wstring& text);

class CPixop_I final : public plat::com::ComObject<IDispatch> {
    class Sink;

public:
    // Makes a session with one reference for the caller and runs Init(bAdvise); null when either
    // fails. phr, when given, receives the failure code, else 0.
    static CPixop_I* Creator(bool bAdvise, long* phr);
    // Creates and initializes the engine and, with bAdvise, connects the session to its events.
    long Init(bool bAdvise);

    // Set-up by the scan processor.
    void SetCaller(plat::HWND hCaller) { m_hCaller = hCaller; }
    void SetResultBuffer(std::vector<std::wstring>* pSavedfiles) { m_pSavedfiles = pSavedfiles; }
    void SetWorkingPath(std::wstring szRawPath, std::wstring szProcPath, std::wstring szDestinationPath);
    bool SetScanProfile(std::string& strWexxml, int nSeletedIndex, s2pcseam::tagS2PC_ConnectionInfo* pConnInfo);

    // The job's steps.
    long SetAppKey(const std::wstring& strDeviceRegPath);
    long CheckLoadedPapaer();
    long GetCapability();
    long ClearAllParams();
    long SetScanOption();
    PaperRect GetScanRect(pixop::PaperSize size, long lMaxSizeW, long lMaxSizeH) const;
    long SetScanParams(std::wstring wstrDestFolder, std::wstring wstrPrefix, std::wstring wstrPaperSource,
                       std::wstring wstrColorMode, std::wstring wstrResolution, PaperRect rcPaper);
    long SetEnhanceOption();
    ComPtr<IPropertyBag> GetPropertyBag(const std::wstring& wstrPropertyName);
    ComPtr<IPropertyBag> GetAutoRotationPropertyBag() { return GetPropertyBag(L"AutoRotate"); }
    ComPtr<IPropertyBag> GetBGRemovalPropertyBag(int bAuto, int nLevel);
    long SetProcParams(std::wstring wstrEnhanceImgPath, std::wstring wstrPrefix, const SAFEARRAY& propertyBags);
    long SetSaveOption();
    long SetSaveParams(std::wstring wstrDestImgPath, std::wstring wstrPrefix, int bOCR, std::wstring strFormat);
    std::wstring GetPrefixedFileName() const;
    long StartScan() { return StartScan(m_lActionFlags); }
    long StartScan(long lFlags);
    // Waits until the engine's answer or the job's end, running the thread's queued calls between
    // 50 ms waits.
    void WaitForEngine();
    // One wait of at most dwMS on the engine event: 0 when set, 258 on time-out, else a failure.
    long WaitEvent(DWORD dwMS);
    // Hands the saved files' names to the owner and tells it the job is over; 1.
    int FinishScanJob();
    // Tells the owner the job is over: "SM_SCANNING_FINISHED".
    void DoClose(unsigned nVal);

    // The profile lookups of this session.
    std::wstring getPaperSource() const;
    std::wstring GetColorType() const;
    std::wstring GetResolution() const;
    pixop::PaperSize GetPaperSize() const;
    // The save format's name for a profile format word and the text recognition switch.
    static std::wstring FileFormatOf(const std::string& formatWord, int bOCR);

    // The engine's events, by their DISPIDs.
    HRESULT OnGetCaps(unsigned long hResult, VARIANT* pvarCaps, VARIANT* pvarPars, VARIANT* pvarOutput,
                      VARIANT* pvarError);
    HRESULT OnPreview(long lPercents, const BSTR& bstrFilePath);
    HRESULT OnProgress(long Action, double dPercents);
    HRESULT OnInfo(long Action, const BSTR& bstrInfo);
    HRESULT OnPageDone(long Action, unsigned long dwPagesScanned, const BSTR& bstrFilePath);
    HRESULT OnCompleted(unsigned long hResult, VARIANT* pvar, VARIANT* pvarOutput, VARIANT* pvarError);

    // The sink: answers _IKilnEvents as IDispatch; no type information. The engine holds a
    // forwarder that counts no reference on the session, as a simple event sink does.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argError) override;

    // What tests read and set.
    bool Adf() const { return m_bADF; }
    void SetAdfForTest(bool adf) { m_bADF = adf; }
    long MaxSizeW() const { return m_lMaxSizeW; }
    long MaxSizeH() const { return m_lMaxSizeH; }
    void SetMaxSizeForTest(long w, long h) { m_lMaxSizeW = w, m_lMaxSizeH = h; }
    long ActionFlags() const { return m_lActionFlags; }
    int AdviseState() const { return m_nAdviseState; }
    const std::vector<std::wstring>& Files() const { return m_lstFiles; }
    IKiln* Kiln() const { return m_infKiln.get(); }
    IPropertyBag* ProcPars() const { return m_infProcPars.get(); }
    IPropertyBag* SavePars() const { return m_infSavePars.get(); }
    // The enhancement bags of the last SetEnhanceOption.
    const std::vector<ComPtr<IPropertyBag>>& EnhancementsForTest() const { return m_enhancements; }
    // Disconnects and terminates the engine: the result of Terminate, or of the disconnection.
    long ReleaseEngine();

    CPixop_I();
    ~CPixop_I() override;

private:
    plat::HWND m_hCaller = 0;
    plat::NamedEvent m_hKilnEvent;
    int m_nAdviseState = -1;
    long m_lActionFlags = 0;
    ComPtr<IKiln> m_infKiln;
    ComPtr<IPropertyBag> m_infProcPars;
    ComPtr<IPropertyBag> m_infSavePars;
    std::vector<std::wstring> m_lstFiles;
    int m_nSelectedIndex = 0;
    s2pcseam::PixopProfile m_Profile{L"WexXML"};
    s2pcseam::tagS2PC_ConnectionInfo m_ConnInfo{};
    bool m_bADF = false;
    std::vector<std::wstring>* m_pSavedfiles = nullptr;
    std::wstring m_szRawFilePath, m_szProcPath, m_szDestinationPath;
    long m_lMaxSizeW = 0, m_lMaxSizeH = 0;
    DWORD m_dwCookie = 0;
    ComPtr<Sink> m_sink;
    std::vector<ComPtr<IPropertyBag>> m_enhancements;
};
