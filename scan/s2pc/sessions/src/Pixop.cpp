// The script session's construction, set-up, message map and job flow.
#include "Pixop.h"

#include "PixopMessages.h"
#include "PixopScripts.h"

#include "plat/msgloop.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <cstring>

namespace {

constexpr const wchar_t* kWaitStartScanEvent = L"Tav_ScanTOPC2_WAIT_STARTSCAN_EVENT";
constexpr const wchar_t* kScanningEvent = L"Tav_ScanTOPC2_SCANNING_EVENT";

// One log line of the session.
void Log(const std::wstring& line)
{
    plat::trace(L"[Pixop] " + line);
}

} // namespace

// Registers every message by its name.
const PixopMessages& PixopMessages::get()
{
    static const PixopMessages m{plat::registerWindowMessage(L"Zelo Start detecting scanners"),
                                 plat::registerWindowMessage(L"S2PC Job start"),
                                 plat::registerWindowMessage(L"S2PC Job is completed"),
                                 plat::registerWindowMessage(L"SM_SCANNING_FINISHED"),
                                 plat::registerWindowMessage(L"Zelo Event complete post message"),
                                 plat::registerWindowMessage(L"Zelo Event processing complete post message"),
                                 plat::registerWindowMessage(L"Zelo Image Engine Progress"),
                                 plat::registerWindowMessage(L"Zelo Image Engine Progress Name"),
                                 plat::registerWindowMessage(L"Zelo Image Engine Processing Progress"),
                                 plat::registerWindowMessage(L"Zelo Image Engine Processing Progress Name"),
                                 plat::registerWindowMessage(L"Zelo Show Progress Dialog"),
                                 plat::registerWindowMessage(L"Pixop recieved rawfile")};
    return m;
}

// Opens or creates the two named events: start-scan reset, job slot set.
CPixop::CPixop()
{
    m_hEvent[SCAN2PC_WAIT_STARTSCAN].create(kWaitStartScanEvent, true, false);
    m_hEvent[SCAN2PC_WAIT_STARTSCAN].reset();
    m_hEvent[SCAN2PC_DATA_RECEIVED].create(kScanningEvent, true, true);
    m_hEvent[SCAN2PC_DATA_RECEIVED].set();
}

// The window goes first, so its destruction can still release the engines.
CPixop::~CPixop()
{
    destroy();
}

// Keeps the index and a copy of the record once the document loads.
bool CPixop::SetScanProfile(std::string& strWexxml, int nSeletedIndex,
                            s2pcseam::tagS2PC_ConnectionInfo* pConnInfo)
{
    if (strWexxml.empty() || !pConnInfo || nSeletedIndex < 0 || !m_Profile.SetSource(strWexxml))
        return false;
    m_nSelectedIndex = nSeletedIndex;
    std::memcpy(&m_ConnInfo, pConnInfo, sizeof m_ConnInfo);
    return true;
}

// The three folders, each at most 261 characters.
void CPixop::SetWorkingPath(std::wstring szRawPath, std::wstring szProcPath, std::wstring szDestinationPath)
{
    m_szRawFilePath = szRawPath.substr(0, 261);
    m_szProcPath = szProcPath.substr(0, 261);
    m_szDestinationPath = szDestinationPath.substr(0, 261);
    Log(L"SetWorkingPath: " + m_szRawFilePath + L", " + m_szProcPath + L", " + m_szDestinationPath);
}

// The message map.
bool CPixop::handleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    const PixopMessages& m = PixopMessages::get();
    bool handled = false;
    result = 0;
    if (message == plat::WM_DESTROY) {
        result = OnDestroy(), handled = true;
    } else if (message == plat::WM_CREATE) {
        result = OnCreate(handled);
        if (static_cast<HRESULT>(result) < 0)
            result = -1; // a failure code refuses the window
    } else if (message == m.startDetecting)
        result = OnStartDetection(handled);
    else if (message == m.jobStart)
        result = OnStartScan(handled);
    else if (message == m.engineComplete)
        result = OnEngineComplete(wParam, handled);
    else if (message == m.progress || message == m.progressName || message == m.procProgress ||
             message == m.procProgressName)
        handled = true;
    else if (message == m.showProgress)
        Log(L"OnShowProgress"), handled = true;
    else if (message == m.rawFile)
        result = OnRecieveRawFile(), handled = true;
    else if (message == m.procComplete)
        result = OnEngineProcComplete(wParam, handled);
    else if (message == m.jobCompleted)
        result = OnCloseJob(handled);
    return handled;
}

// Creates the engines and reads the language file's name for the layout.
LRESULT CPixop::OnCreate(bool& bHandled)
{
    plat::serveWindowsOnQtLoop();
    if (!CreateImageProcessor()) {
        Log(L"ImageProcessors creation Failed");
        return E_FAIL;
    }
    Log(L"All Engines Ready~!");
    m_strLangFile = LanguageFile();
    std::size_t ab = m_strLangFile.find(L"AB.DAT"), hb = m_strLangFile.find(L"HB.DAT");
    if ((ab != std::wstring::npos && ab > 0) || (hb != std::wstring::npos && hb > 0))
        m_bRightToLeft = true;
    bHandled = true;
    return 0;
}

// Closes the source and releases what is left.
LRESULT CPixop::OnDestroy()
{
    if (m_pPictor1st) {
        CloseSource();
        ReleasePictor(m_pPictor1st, m_pEngEventsHandler_1st.get(), DIID__IZeloImageProcessorEvents_CALDER,
                      m_dwCookie);
    }
    if (m_pPictor2nd)
        ReleasePictor(m_pPictor2nd, m_pEngEventsHandler_2nd.get(), DIID__IZeloImageProcessorEvents_CALDER,
                      m_dwCookie2nd);
    return 0;
}

// Frees the job slot and reports the job over, after a failure that took the slot.
void CPixop::EndFailedDetection()
{
    m_hEvent[SCAN2PC_DATA_RECEIVED].set();
    DoClose(1);
}

// Waits for the job slot, takes it and opens the source manager.
LRESULT CPixop::OnStartDetection(bool& bHandled)
{
    plat::NamedEvent& slot = m_hEvent[SCAN2PC_DATA_RECEIVED];
    if (!slot.isOpen())
        Log(L"OnStartDetection: the job-slot event is not open");
    if (slot.wait(20000) != plat::SignalWait::signaled) {
        Log(L"Previous Job is still running...");
        return E_FAIL;
    }
    if (!slot.reset())
        return E_FAIL;
    if (!m_pPictor1st) {
        EndFailedDetection();
        return 0;
    }
    if (!OpenDSM()) {
        EndFailedDetection();
        return E_FAIL;
    }
    bHandled = true;
    return 0;
}

// Reads the source list: the last source printed is kept.
bool CPixop::GetScanners(const BSTR* bstrOutputString)
{
    if (!bstrOutputString || bstrOutputString->isNull())
        return false;
    bool found = false;
    unsigned long id = pixop::LastScannerId(bstrOutputString->str(), found);
    if (found)
        m_dwScanID = id;
    return true;
}

// Scan options, then the first page.
LRESULT CPixop::OnStartScan(bool& bHandled)
{
    SetScanOption();
    plat::postMessage(handle(), PixopMessages::get().showProgress, 0, 0);
    if (m_pPictor1st) {
        DoScan(zeloFirstScanPage);
        bHandled = true;
        m_hEvent[SCAN2PC_WAIT_STARTSCAN].set();
    }
    return 0;
}

// The options of the profile on the opened source.
bool CPixop::SetScanOption()
{
    if (!m_pPictor1st)
        return true;
    wchar_t colour[260] = {}, resolution[260] = {};
    getPaperSource();
    GetColorMode(colour);
    GetResolution(resolution);
    GetScanSize();
    float left = 0, top = 0;
    bool feeder = false;
    OpenSource();
    if (GetMaxSizeOfFeeder(feeder))
        GetMaxRect(m_fPDFDocSizeW, m_fPDFDocSizeH, left, top, feeder);
    if (SetScanOption(colour, resolution, left, top, m_fPDFDocSizeW, m_fPDFDocSizeH) == S_OK)
        GetLastSource();
    return true;
}

// The end of a page on the acquisition engine object.
LRESULT CPixop::OnEngineComplete(WPARAM wParam, bool& bHandled)
{
    const PixopMessages& m = PixopMessages::get();
    if (m_bEngineFailed)
        return E_FAIL;
    const HRESULT status = static_cast<HRESULT>(static_cast<ULONG>(wParam));
    if (status == E_FAIL || status == S_FALSE) {
        if (status == E_FAIL) {
            m_bEngineFailed = true;
            BSTR error;
            if (m_pPictor1st && m_pPictor1st->GetError(&error) == S_OK) {
                m_strStopError = error.str();
                if (!m_bStartedFromScanner)
                    ShowUserErrorMsg(error);
            }
        }
        m_bADF = false;
        m_bStartedFromScanner = false;
        CloseSource();
        m_nScanStep = 0;
        if (m_nProcStep != 0) {
            // The page in processing is kept: saving waits for its end.
            m_bCloseAfterProcessing = true;
        } else {
            CompleteScanAndSave();
            plat::sendMessage(handle(), m.jobCompleted, 0, 0);
        }
        return status == E_FAIL ? E_FAIL : 0;
    }
    if (status != S_OK)
        Log(L"OnEngineComplete: status " + std::to_wstring(status));
    if (m_nScanStep == esDoScan) {
        m_rawFiles.push_back(GetRawFileName(static_cast<int>(m_rawFiles.size())));
        plat::postMessage(handle(), m.rawFile, 0, 0);
        if (IsPaperInADF() || m_bStartedFromScanner) {
            DoScan(zeloNextScanPage);
        } else {
            m_nScanStep = 0;
            CloseDSM();
            ReleasePictor(m_pPictor1st, m_pEngEventsHandler_1st.get(), DIID__IZeloImageProcessorEvents_CALDER,
                          m_dwCookie);
            m_dwCookie = 0;
        }
    }
    bHandled = true;
    return 0;
}

// A raw page arrived: processed now when the processing engine is idle.
LRESULT CPixop::OnRecieveRawFile()
{
    if (m_nProcStep == 0 && m_rawFiles.size() > m_EnhancedFiles.size())
        EnhanceImage();
    return 0;
}

// The end of a page's processing.
LRESULT CPixop::OnEngineProcComplete(WPARAM wParam, bool& bHandled)
{
    const HRESULT status = static_cast<HRESULT>(static_cast<ULONG>(wParam));
    if (status == E_FAIL) {
        // The page stays unprocessed; the job goes on with the next page or ends.
        m_bADF = false;
    } else if (m_pPictor2nd) {
        BSTR output;
        if (m_pPictor2nd->GetOutput(&output) == S_OK && output.str().find(L"##blank##") != std::wstring::npos)
            SetBlankPage();
    }
    if (m_rawFiles.size() > m_EnhancedFiles.size()) {
        m_nProcStep = 1;
        EnhanceImage();
    } else {
        m_nProcStep = 0;
    }
    if (m_nScanStep == 0 && m_nProcStep == 0 && m_pPictor2nd) {
        ReleasePictor(m_pPictor2nd, m_pEngEventsHandler_2nd.get(), DIID__IZeloImageProcessorEvents_CALDER,
                      m_dwCookie2nd);
        m_dwCookie2nd = 0;
        if (m_bCloseAfterProcessing)
            CompleteScanAndSave();
        else
            SaveScannedImages();
        plat::postMessage(handle(), PixopMessages::get().jobCompleted, 0, 0);
    }
    bHandled = true;
    return 0;
}

// Saves what was processed, or only frees the job slot.
void CPixop::CompleteScanAndSave()
{
    if (!m_EnhancedFiles.empty())
        SaveScannedImages();
    else if (m_hEvent[SCAN2PC_DATA_RECEIVED].isOpen() && !m_hEvent[SCAN2PC_DATA_RECEIVED].set())
        Log(L"CompleteScanAndSave: the job slot could not be set");
}

// Reports the job when both events are set.
LRESULT CPixop::OnCloseJob(bool& bHandled)
{
    if (plat::waitAll({&m_hEvent[SCAN2PC_WAIT_STARTSCAN], &m_hEvent[SCAN2PC_DATA_RECEIVED]}, 1000)) {
        DoClose(0);
        bHandled = true;
    } else {
        Log(L"OnCloseJob: another job has started");
    }
    return 0;
}

// "SM_SCANNING_FINISHED" to the scan processor, wParam 1 when the destination did not take the scan
// (the user was told): the pages saved are kept, and no success is told for them; 2 when the scanner
// stopped the scan before its end (StopError says why).
void CPixop::DoClose(unsigned int nVal)
{
    Log(L"DoClose: " + std::to_wstring(nVal));
    const bool stopped = m_bEngineFailed && m_strStopError.find(L"no_document") == std::wstring::npos;
    plat::postMessage(m_hCaller, PixopMessages::get().scanningFinished,
                      m_bSaveFailed ? 1
                      : stopped     ? 2
                                    : 0,
                      0);
}
