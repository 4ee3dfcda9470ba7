// The script scan session: one scan-to-PC job carried out by image-engine scripts on a hidden
// window of the program's user-interface thread: detection, scan options, page acquisition,
// processing of each page while the next is acquired, saving, and the report to the scan processor.
#pragma once

#include "CZeloEnhance.h"
#include "CZeloEventHandler.h"
#include "ConnectionInfo.h"
#include "PixopProfile.h"

#include "plat/msgwindow.h"
#include "plat/named.h"

#include <functional>
#include <string>
#include <vector>

using plat::HWND;
using plat::LPARAM;
using plat::LRESULT;
using plat::WPARAM;

class CPixop final : public plat::com::ComObject<IUnknown>, public plat::MessageWindow {
public:
    enum { SCAN2PC_WAIT_STARTSCAN = 0, SCAN2PC_DATA_RECEIVED = 1 };
    enum { esDoScan = 2 };
    enum { zeloNextScanPage = -4, zeloLastScanPage = -3, zeloSinglePage = -2, zeloFirstScanPage = -1 };

    CPixop();
    ~CPixop() override;

    // Set-up by the scan processor before the start message.
    bool SetScanProfile(std::string& strWexxml, int nSeletedIndex,
                        s2pcseam::tagS2PC_ConnectionInfo* pConnInfo);
    void SetCaller(HWND hCaller) { m_hCaller = hCaller; }
    void SetResultBuffer(std::vector<std::wstring>* pSavedfiles) { m_pSavedfiles = pSavedfiles; }
    void SetWorkingPath(std::wstring szRawPath, std::wstring szProcPath, std::wstring szDestinationPath);

    // The engine objects (acquisition, processing) and the runs on them.
    bool CreateImageProcessor();
    long PerformEngineProcessing(long dwTimeout, BSTR* pstrOutput);
    static int ElementaryPictorExec(ComPtr<IZeloImageProcessor_CALDER> pImageProcessor,
                                    std::wstring strCommand, std::wstring strCompletion);
    void ReleasePictor(ComPtr<IZeloImageProcessor_CALDER>& pEngine, CZeloEventHandler* pSink,
                       const GUID& events, unsigned long dwCookie);

    // The job flow.
    bool SetScanOption();
    bool GetScanners(const BSTR* bstrOutputString);
    void CompleteScanAndSave();
    void DoClose(unsigned int nVal);

    // Profile lookups.
    void getPaperSource();
    void GetColorMode(wchar_t* out);
    void GetResolution(wchar_t* out);
    void GetScanSize();

    // TWAIN source control.
    bool OpenDSM();
    bool OpenSource();
    void GetLastSource();
    bool CloseSource();
    void CloseDSM();

    // Scan options and feeder queries.
    long SetScanOption(const wchar_t* sImageType, const wchar_t* szResolution, float fLeft, float fTop,
                       float fWidth, float fHeight);
    bool GetMaxSizeOfFeeder(bool& bIsADF);
    void GetMaxRect(float& fWidth, float& fHeight, float& fLeft, float& fTop, bool bIsADF);
    bool IsPaperInADF();

    // Pages.
    void DoScan(int nMultiMode);
    static std::wstring GetEhnFileName(int nIdx);
    static std::wstring GetRawFileName(int nIdx);
    static std::wstring ToSlashDir(const std::wstring& strPath);
    static void IsReadableFile(const std::wstring& strSrcFileFullPathName);

    // Processing.
    void EnhanceImage();
    void SetEnhCommand(CZeloEnhance& enhance);
    int IsNeedEnhancement();
    std::wstring GetCommand_BlankPage(CZeloEnhance& enhance);
    // The page script of the next raw page with its completion names in order; the page counts as
    // taken up from here on.
    void BuildPageScript(std::wstring& script, std::vector<std::wstring>& completions);
    void SetBlankPage();
    bool IsBlankPage(const std::wstring& name) const;

    // Saving.
    bool SaveScannedImages();
    int SetSourceFileToSave();
    int SaveScannedImagesToBMP();
    int SaveScannedImagesToJpeg();
    int SaveScannedImagesToPNG();
    int SaveScannedImagesToSingleTiff();
    int SaveScannedImagesToMultiTiff();
    int SaveScannedImagesToPDF();
    int SaveScannedImagesToSinglePDF();

    // Scanner errors.
    void ShowUserErrorMsg(BSTR strEngineErrMsg);
    // Tells the user that the scan's files could not be written whole.
    void ShowSaveFailure();

    // The window's messages; a failure code answered to WM_CREATE refuses the window.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Test hook: the folder GetModuleFolder answers (the program's folder when empty).
    static void SetModuleFolderForTest(std::wstring folder);
    // Test hook: called with the names a save chose, before its files are written.
    static void SetAfterNamingForTest(std::function<void(const std::vector<std::wstring>&)> hook);

    // What tests read back.
    unsigned long ScanId() const { return m_dwScanID; }
    int ColorScanMode() const { return m_nColorScanMode; }
    float DocWidth() const { return m_fPDFDocSizeW; }
    float DocHeight() const { return m_fPDFDocSizeH; }
    bool Adf() const { return m_bADF; }
    const std::vector<std::wstring>& RawFiles() const { return m_rawFiles; }
    // The scanner's error text that ended the scan, empty when none did.
    const std::wstring& StopError() const { return m_strStopError; }
    const std::vector<std::wstring>& EnhancedFiles() const { return m_EnhancedFiles; }
    const std::vector<std::wstring>& BlankPages() const { return m_BlankPages; }
    ComPtr<IZeloImageProcessor_CALDER> AcquisitionEngine() const { return m_pPictor1st; }
    // Lists the next processed page as the processing does.
    void SetDocumentSizeForTest(float width, float height) { m_fPDFDocSizeW = width, m_fPDFDocSizeH = height; }
    void RecordProcessedPageForTest() { m_EnhancedFiles.push_back(GetEhnFileName(static_cast<int>(m_EnhancedFiles.size()))); }
    // Records the next raw page as the acquisition does.
    void RecordRawPageForTest() { m_rawFiles.push_back(GetRawFileName(static_cast<int>(m_rawFiles.size()))); }

private:
    LRESULT OnCreate(bool& bHandled);
    LRESULT OnDestroy();
    LRESULT OnStartDetection(bool& bHandled);
    LRESULT OnStartScan(bool& bHandled);
    LRESULT OnEngineComplete(WPARAM wParam, bool& bHandled);
    LRESULT OnRecieveRawFile();
    LRESULT OnEngineProcComplete(WPARAM wParam, bool& bHandled);
    LRESULT OnCloseJob(bool& bHandled);
    // Sets up a script with its completion names on an engine object: the first failing result.
    static HRESULT SetUpScript(IZeloImageProcessor_CALDER* engine, const std::wstring& text,
                               const std::vector<std::wstring>& completions, long resId);
    // Runs a script on the acquisition engine object: the run's result and its output.
    HRESULT RunScript(const std::wstring& text, const std::vector<std::wstring>& completions, long resId,
                      long timeout, std::wstring& output, bool stopOnSetUpFailure);
    // Frees the job slot and reports the end when a start fails after taking it.
    void EndFailedDetection();
    // Saving's pieces: whether a page is left out, the quoted destination folder, the single-page
    // loop, document names, writing a document, a page's entry in SourceImages, the document loop.
    bool IsLeftOut(std::size_t i) const;
    std::wstring DestinationText() const;
    int SaveSinglePages(const wchar_t* extension, const std::wstring& saveScript,
                        const std::wstring& completion);
    std::wstring DocumentName(int d, const wchar_t* extension) const;
    // The smallest number n (1: none) for which every one of the scan's names, each with "(n)"
    // before its extension when n > 1, is free in the destination folder: no file is replaced, and
    // the pages of one scan keep one number.
    int FreeSuffix(const std::vector<std::wstring>& names) const;
    // A name of this save's own in the destination folder for the engine to write a file to, and
    // the file moved from there to `name` with the save's number, or to the next free number when
    // another has taken it meanwhile: no file is replaced. The name it took, empty when it could
    // not be placed (the written file goes).
    std::wstring WritingName(const wchar_t* extension) const;
    std::wstring PlaceWritten(const std::wstring& written, const std::wstring& name, int suffix);
    bool WriteDocument(bool pdf, int& documents);
    std::wstring DocumentEntry(bool pdf, int n, std::size_t i) const;
    int SaveDocuments(bool pdf);
    // The 0.19 services.
    static std::wstring GetModuleFolder();
    std::wstring LanguageFile() const;

public:
    unsigned long m_dwCookie = 0, m_dwCookie2nd = 0;

private:
    HWND m_hCaller = 0;
    // The language file reads right to left: message boxes read so too.
    bool m_bRightToLeft = false;
    plat::NamedEvent m_hEvent[2];
    int m_nSelectedIndex = 0;
    s2pcseam::PixopProfile m_Profile{L"WexXML"};
    s2pcseam::tagS2PC_ConnectionInfo m_ConnInfo{};
    bool m_bADF = false;
    bool m_bStartedFromScanner = false;
    unsigned long m_dwScanID = 0;
    std::vector<std::wstring> m_EnhancedFiles;
    std::vector<std::wstring> m_rawFiles;
    std::vector<std::wstring> m_BlankPages;
    std::vector<std::wstring>* m_pSavedfiles = nullptr;
    std::wstring m_szRawFilePath, m_szProcPath, m_szDestinationPath;
    ComPtr<CZeloEventHandler> m_pEngEventsHandler_1st;
    ComPtr<IZeloImageProcessor_CALDER> m_pPictor1st;
    ComPtr<CZeloEventHandler> m_pEngEventsHandler_2nd;
    ComPtr<IZeloImageProcessor_CALDER> m_pPictor2nd;
    ComPtr<IZeloImageProcessor_CALDER> m_pSaveEngine;
    int m_nScanStep = 0;
    int m_nProcStep = 0;
    int m_nRawPageIndex = 0;
    bool m_bEngineFailed = false;
    bool m_bSaveFailed = false; // the destination did not take the scan whole; the user was told
    std::wstring m_strStopError; // the scanner's error that ended the scan
    bool m_bCloseAfterProcessing = false;
    mutable bool m_bPageMissing = false; // a page to save had no processed file
    int m_nNameSuffix = 1;               // the free number of this save's names (FreeSuffix)
    int m_nColorScanMode = 0;
    float m_fPDFDocSizeW = 0, m_fPDFDocSizeH = 0;
    std::wstring m_strLangFile;
};
