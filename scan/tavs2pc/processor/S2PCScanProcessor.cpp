// The scan processor's profile and job flow.
#include "S2PCScanProcessor.h"

#include "Format_converter.h"
#include "LPixop.h"
#include "LangTexts.h"
#include "LocalizedTexts.h"
#include "ModuleLock.h"
#include "Pixop.h"
#include "PixopScripts.h"
#include "Pixop_I.h"
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"
#include "SXMLHelper.h"
#include "TavS2PCLog.h"

#include "SessionLoop.h"
#include "plat/msgloop.h"
#include "plat/pendingdelete.h"

#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/text.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <stdlib.h>

namespace fs = std::filesystem;

// Runs image-script jobs through the engine session instead of the script session.
#ifndef S2PC_ENGINE_SESSION
#define S2PC_ENGINE_SESSION 0
#endif

namespace {

constexpr DWORD kLayoutRtl = 0x00400000, kRtlReading = 0x00002000;
// How long a job whose script session never reached its scanning step waits before it ends anyway.
constexpr std::uint64_t kCloseGraceMs = 60000;

struct Messages {
    UINT startDetecting = plat::registerWindowMessage(L"Zelo Start detecting scanners");
    UINT jobCompleted = plat::registerWindowMessage(L"S2PC Job is completed");
    UINT scanningFinished = plat::registerWindowMessage(L"SM_SCANNING_FINISHED");
};

const Messages& messages()
{
    static const Messages m;
    return m;
}

void (*g_quit)(int) = &s2pcloop::PostQuitMessage;

std::string u8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

// Both events set together within the time, waiting on the process's clock.
bool WaitBoth(plat::NamedEvent (&events)[2], std::uint64_t ms)
{
    const std::uint64_t until = plat::tickMs() + ms;
    for (;;) {
        if (plat::waitAll({&events[0], &events[1]}, 0))
            return true;
        if (plat::tickMs() >= until)
            return false;
        plat::sleepMs(20);
    }
}

} // namespace

// Makes the object, holding the module, and opens the two job events.
CS2PCScanProcessor::CS2PCScanProcessor()
{
    s2pc::LockModule();
    Format_converter::Init();
    m_hEvent[0].create(L"Tav_ScanTOPC2_WAIT_STARTSCAN_EVENT", true, false);
    m_hEvent[0].reset();
    m_hEvent[1].create(L"Tav_ScanTOPC2_SCANNING_EVENT", true, true);
    m_hEvent[1].set();
}

// Gives the sleep block and the module back.
CS2PCScanProcessor::~CS2PCScanProcessor()
{
    destroy();
    ListRunningJob(false);
    DoNotSleep(FALSE);
    ReleaseRunLock();
    ReleaseMailList();
    s2pc::UnlockModule();
}

void CS2PCScanProcessor::SetQuitForTest(void (*quit)(int))
{
    g_quit = quit ? quit : &s2pcloop::PostQuitMessage;
}

// The message map.
bool CS2PCScanProcessor::handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                                       plat::LRESULT& result)
{
    const Messages& m = messages();
    if (message == plat::WM_CREATE)
        result = OnCreate();
    else if (message == plat::WM_DESTROY)
        result = OnDestroy();
    else if (message == WM_POWERBROADCAST)
        result = OnPowerBroadcast(wParam, lParam);
    else if (message == m.startDetecting)
        result = OnStartDetection();
    else if (message == m.jobCompleted)
        result = OnCloseJob();
    else if (message == m.scanningFinished)
        result = OnScanningFinished(wParam == 1, wParam == 2);
    else
        return false;
    return true;
}

// The result list, the working folders, the sleep block and the reading order.
plat::LRESULT CS2PCScanProcessor::OnCreate()
{
    S2PC_METHOD_TRACE();
    plat::serveWindowsOnQtLoop();
    m_ResultFiles = std::make_unique<std::vector<std::wstring>>();
    InitWorkingPath();
    if (m_bVistaOrLater)
        DoNotSleep(TRUE);
    const std::wstring file = s2pctexts::LanguageFile();
    const std::size_t ab = file.find(L"AB.DAT"), hb = file.find(L"HB.DAT");
    if ((ab != std::wstring::npos && ab > 0) || (hb != std::wstring::npos && hb > 0))
        m_dwExStyle |= kLayoutRtl | kRtlReading;
    return 0;
}

plat::LRESULT CS2PCScanProcessor::OnDestroy()
{
    if (m_bVistaOrLater)
        DoNotSleep(FALSE);
    return 0;
}

// A suspend the system may ask the user about is refused while the job runs.
plat::LRESULT CS2PCScanProcessor::OnPowerBroadcast(plat::WPARAM wParam, plat::LPARAM lParam)
{
    return wParam == 0 && (lParam & 1) ? BROADCAST_QUERY_DENY : 1;
}

// A folder of the job's own under the temporary folder, made with a unique name and locked for the
// run's life, and its raw-files folder inside. The pages of earlier runs that ended mid-job are kept
// and told first.
void CS2PCScanProcessor::InitWorkingPath()
{
    S2PC_METHOD_TRACE();
    TellKept(KeepEarlierRuns(), true);
    // What an earlier run could not remove (a mail's attachment list) goes now.
    plat::runPendingDeletes();
    std::string pattern = (plat::tempDir() / "s2pcXXXXXX").string();
    m_workingFolderError = 0;
    if (!::mkdtemp(pattern.data())) {
        m_workingFolderError = errno;
        S2PC_ERROR("no working folder in %s (error %d)", plat::tempDir().c_str(), errno);
    } else if (!TakeRunLock(pattern)) {
        m_workingFolderError = errno ? errno : EIO;
        S2PC_ERROR("the working folder %s cannot be locked", pattern.c_str());
        ::rmdir(pattern.c_str());
    } else {
        const std::string raw = pattern + "/S2PCRawFiles/";
        std::error_code ec;
        if (fs::create_directory(raw, ec)) {
            m_szProcFilesPath = plat::fromUtf8(pattern + "/");
            m_szRawFilesPath = plat::fromUtf8(raw);
        } else {
            m_workingFolderError = ec.value() ? ec.value() : EIO;
            S2PC_ERROR("the working folder %s cannot hold its pages (%s)", pattern.c_str(),
                       ec.message().c_str());
            ReleaseRunLock();
            DeleteDir(plat::fromUtf8(pattern + "/"));
        }
    }
    S2PC_TRACE(" m_szRawFilesPath(%s) \n", u8(m_szRawFilesPath).c_str());
    S2PC_TRACE(" m_szProcFilesPath   (%s) \n", u8(m_szProcFilesPath).c_str());
}

// Tells the user that the scan cannot start, as its working folder cannot be made, and why.
void CS2PCScanProcessor::TellNoWorkingFolder()
{
    const fs::path temp = plat::tempDir();
    const int error = m_workingFolderError ? m_workingFolderError : EIO;
    std::wstring text =
        error == ENOENT
            ? s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCNOTEMP",
                                 L"The scan cannot start: the temporary folder %s does not exist.")
            : s2pc::GetIniString(
                  s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCTEMPERR",
                  L"The scan cannot start: no working folder can be made in the temporary folder "
                  L"%s (%s).");
    for (const std::wstring& part : {plat::fromUtf8(temp.string()), plat::fromUtf8(std::strerror(error))})
        if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos)
            text.replace(at, 2, part);
    S2PC_ERROR("%s", u8(text).c_str());
    std::error_code ec;
    const fs::path open = fs::is_directory(temp, ec) ? temp : temp.parent_path();
    if (!StartPingback({"/f", open.string(), "/m", u8(text), "/w", "0"}))
        S2PC_ERROR("the notice could not be shown (error %d)", errno);
}

// Makes the session the profile asks for, sets it up and starts it.
plat::LRESULT CS2PCScanProcessor::OnStartDetection()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE("CS2PCScanProcessor::OnStartDetection: Start");
    if (!m_pXMLProtocol) {
        // No profile: nothing can run, and the job ends as any other.
        plat::postMessage(handle(), messages().jobCompleted, 0, 0);
        return 1;
    }
    std::string text = m_pXMLProtocol->GetXMLString();
    // The script session's pages go only into its working folder: without one nothing is scanned.
    if (m_nScanEngineType == 0 && (m_szProcFilesPath.empty() || m_szRawFilesPath.empty())) {
        TellNoWorkingFolder();
        m_noSession = true;
        plat::postMessage(handle(), messages().jobCompleted, 0, 0);
        return 1;
    }
    if (m_nScanEngineType == 0 && S2PC_ENGINE_SESSION) {
        if (RunEngineSession(text) != 0) {
            plat::postMessage(handle(), messages().jobCompleted, 0, 0);
            return 1;
        }
    } else if (m_nScanEngineType == 0) {
        S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[pixop]: Create Pixop \n");
        ComPtr<CPixop> session = plat::com::makeObject<CPixop>();
        session->create();
        if (text.empty())
            S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[pixop]: wexxml_result == NULL!\n");
        if (!session->SetScanProfile(text, m_nProfileIdx,
                                     reinterpret_cast<s2pcseam::tagS2PC_ConnectionInfo*>(&m_ConnInfo))) {
            S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[pixop]: _pScanEngine->SetScanProfile Failed!\n");
            m_pPixop = session;
            plat::postMessage(handle(), messages().jobCompleted, 0, 0);
            return 1;
        }
        session->SetCaller(handle());
        session->SetResultBuffer(m_ResultFiles.get());
        session->SetWorkingPath(m_szRawFilesPath, m_szProcFilesPath, m_tcDestinationPath);
        S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[pixop]: PostMessage: SM_DETECTING_SCANNERS!\n");
        ListRunningJob(true);
        plat::postMessage(session->handle(), messages().startDetecting, 0, 0);
        m_pPixop = session;
    } else {
        S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[lpixop]: Create LPixop \n");
        ComPtr<CLPixop> session = plat::com::makeObject<CLPixop>();
        session->create();
        if (text.empty())
            S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[lpixop]: wexxml_result == NULL!\n");
        if (!session->SetScanProfile(text, m_nProfileIdx, &m_ConnInfo)) {
            S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[lpixop]: _pScanEngine->SetScanProfile Failed!\n ");
            m_pLPixop = session;
            plat::postMessage(handle(), messages().jobCompleted, 0, 0);
            return 1;
        }
        session->SetCaller(handle());
        session->SetResultBuffer(m_ResultFiles.get());
        session->SetWorkingPath(m_tcDestinationPath);
        S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[lpixop]: PostMessage: SM_DETECTING_SCANNERS!\n");
        ListRunningJob(true);
        plat::postMessage(session->handle(), messages().startDetecting, 0, 0);
        m_pLPixop = session;
    }
    S2PC_TRACE("CS2PCScanProcessor::OnStartDetection: End");
    return 0;
}

// The engine session's job, run to its end inside the handler: 0 after the last step, 1 when a
// step failed. The session is released either way.
int CS2PCScanProcessor::RunEngineSession(std::string& text)
{
    S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[pixop_i]: Create Pixop_I \n");
    CPixop_I* raw = CPixop_I::Creator(true, nullptr);
    if (!raw) {
        S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[pixop_i]: Creator Failed!\n");
        return 1;
    }
    ComPtr<CPixop_I> session;
    session.attach(raw);
    session->SetCaller(handle());
    session->SetResultBuffer(m_ResultFiles.get());
    session->SetWorkingPath(m_szRawFilesPath, m_szProcFilesPath, m_tcDestinationPath);
    auto* record = reinterpret_cast<s2pcseam::tagS2PC_ConnectionInfo*>(&m_ConnInfo);
    if (!session->SetScanProfile(text, m_nProfileIdx, record)) {
        S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[pixop_i]: SetScanProfile Failed!\n");
        return 1;
    }
    auto failed = [](const char* step, long hr) {
        if (hr >= 0)
            return false;
        S2PC_TRACE("CS2PCScanProcessor::OnStartDetection[pixop_i]: %s Failed! (0x%08lx)\n", step,
                   static_cast<unsigned long>(hr));
        return true;
    };
    if (failed("SetAppKey", session->SetAppKey(pixop::DoubleKeyBackslashes(m_strDeviceRegPath))) ||
        failed("CheckLoadedPapaer", session->CheckLoadedPapaer()) ||
        failed("GetCapability", session->GetCapability()))
        return 1;
    session->WaitForEngine();
    if (failed("ClearAllParams", session->ClearAllParams()) ||
        failed("CheckLoadedPapaer", session->CheckLoadedPapaer()) ||
        failed("SetScanOption", session->SetScanOption()) ||
        failed("SetEnhanceOption", session->SetEnhanceOption()) ||
        failed("SetSaveOption", session->SetSaveOption()) || failed("StartScan", session->StartScan()))
        return 1;
    session->WaitForEngine();
    session->FinishScanJob();
    return 0;
}

// OCR where the profile asks for it, then the after-scan actions, then the job's end. A scan that
// failed (the user was told why) keeps the pages written where they are and tells no success.
plat::LRESULT CS2PCScanProcessor::OnScanningFinished(bool failed, bool stopped)
{
    S2PC_METHOD_TRACE();
    std::vector<std::wstring> results = m_ResultFiles ? *m_ResultFiles : std::vector<std::wstring>();
    S2PC_TRACE("m_ResultFiles->size = %d\n", static_cast<int>(results.size()));
    for (std::size_t i = 0; i < results.size(); ++i)
        S2PC_TRACE("m_ResultFiles[%d] =  %s \n", static_cast<int>(i), u8(results[i]).c_str());
    std::vector<std::wstring> final;
    if (failed) {
        S2PC_ERROR("CS2PCScanProcessor::OnScanningFinished: the scan failed; %d page(s) kept, no after-scan action \n",
                   static_cast<int>(results.size()));
        if (!results.empty())
            DoAfterAction(results, true);
        // The pages the destination did not take stay with the user.
        if (!m_szProcFilesPath.empty())
            TellKept(KeepPages(plat::toUtf8(m_szProcFilesPath)), false);
        plat::postMessage(handle(), messages().jobCompleted, 0, 0);
        return 0;
    }
    const bool ocr = m_pXMLProtocol && m_pXMLProtocol->getOCR(m_nProfileIdx) != 0;
    if (ocr)
        DoOCR(final);
    else
        final = results;
    if (stopped && !final.empty())
        NoteStopped(final);
    else if (stopped)
        TellStoppedEmpty();
    S2PC_TRACE("CS2PCScanProcessor::OnScanningFinished: %s: OutputfilesNumber:%d", ocr ? "DoOCR" : "Do Not do OCR",
               static_cast<int>(final.size()));
    if (!final.empty())
        DoAfterAction(final);
    plat::postMessage(handle(), messages().jobCompleted, 0, 0);
    return 0;
}

// The scanner's reason in the user's words, from its error text.
std::wstring CS2PCScanProcessor::StopReason(const std::wstring& error)
{
    static const struct {
        const wchar_t* marker;
        const wchar_t* key;
        const wchar_t* text;
    } reasons[] = {
        {L"document_jam", L"S2PCJAM", L"the paper jammed"},
        {L"cover_open", L"S2PCCOVER", L"a cover is open"},
        {L"device_cancel", L"S2PCCANCEL", L"it was cancelled on the device"},
        {L"busy", L"S2PCBUSY", L"the device is busy"},
        {L"locked", L"S2PCBUSY", L"the device is busy"},
        {L"timeout", L"S2PCTIMEOUT", L"the device stopped answering"},
        {L"the disk is full", L"S2PCWORKFULL", L"the disk of the temporary folder is full"},
        {L"##err_write_file##", L"S2PCWORKWRITE", L"a page could not be written into the temporary folder"},
        {L"##err_open_file##", L"S2PCWORKWRITE", L"a page could not be written into the temporary folder"}};
    for (const auto& r : reasons)
        if (error.find(r.marker) != std::wstring::npos)
            return s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", r.key, r.text);
    return s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCSCANERR",
                              L"the scanner reported an error");
}

// The job's notice of a scan the scanner ended early, naming the files that hold its pages.
void CS2PCScanProcessor::NoteStopped(const std::vector<std::wstring>& files)
{
    const std::wstring error = m_pPixop ? m_pPixop->StopError() : m_pLPixop ? m_pLPixop->StopError() : L"";
    std::wstring names;
    for (const std::wstring& file : files)
        names += (names.empty() ? L"" : L", ") + file;
    std::wstring text =
        s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCSTOPPED",
                           L"The scan stopped before its end (%s). The pages scanned until then "
                           L"were saved: %s");
    for (const std::wstring& part : {StopReason(error), names})
        if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos)
            text.replace(at, 2, part);
    m_jobNote = m_jobNote.empty() ? text : text + L"\n" + m_jobNote;
    m_stopped = true;
    S2PC_ERROR("CS2PCScanProcessor::OnScanningFinished: %s", u8(text).c_str());
}

// The notice of a scan the scanner ended before any page was saved.
void CS2PCScanProcessor::TellStoppedEmpty()
{
    const std::wstring error = m_pPixop ? m_pPixop->StopError() : m_pLPixop ? m_pLPixop->StopError() : L"";
    std::wstring text = s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCSTOPNONE",
                                           L"The scan stopped before its end (%s). No page was saved.");
    if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, StopReason(error));
    S2PC_ERROR("CS2PCScanProcessor::OnScanningFinished: %s (%s)", u8(text).c_str(), u8(error).c_str());
    if (!StartPingback({"/f", u8(m_tcDestinationPath), "/m", u8(text), "/w", "0"}))
        S2PC_ERROR("the notice could not be shown (error %d)", errno);
}

// Removes the working folders and ends the run once no session of the process is scanning.
plat::LRESULT CS2PCScanProcessor::OnCloseJob()
{
    S2PC_METHOD_TRACE();
    ReleaseMailList();
    ListRunningJob(false);
    if (!m_szRawFilesPath.empty())
        DeleteDir(m_szRawFilesPath);
    if (!m_szProcFilesPath.empty())
        DeleteDir(m_szProcFilesPath);
    m_szRawFilesPath.clear();
    m_szProcFilesPath.clear();
    ReleaseRunLock();
    if (m_nCloseStartMs == 0)
        m_nCloseStartMs = plat::tickMs();
    const bool both = !m_noSession && WaitBoth(m_hEvent, 1000);
    S2PC_TRACE("CS2PCScanProcessor::OnCloseJob: WaitForMultipleObjects(%d) \n", both ? 0 : 0x102);
    m_ResultFiles.reset();
    if (m_nScanEngineType == 1) {
        S2PC_TRACE("CS2PCScanProcessor::OnCloseJob: Finished using LPixop ");
        DoClose(0);
        return 0;
    }
    S2PC_TRACE("CS2PCScanProcessor::OnCloseJob: Finished using Pixop ");
    if (both || m_noSession) {
        S2PC_TRACE("CS2PCScanProcessor::OnCloseJob: WaitForMultipleObjects(WAIT_OBJECT_0) and closing TavS2PC \n");
        DoClose(0);
    } else if (plat::tickMs() - m_nCloseStartMs >= kCloseGraceMs) {
        // The session never got to scan or never ended: the run ends all the same.
        S2PC_ERROR("CS2PCScanProcessor::OnCloseJob: the session did not end its scan; closing TavS2PC \n");
        DoClose(0);
    } else {
        S2PC_TRACE("CS2PCScanProcessor::OnCloseJob: WaitForMultipleObjects(WAIT_TIMEOUT) is set. Possibly another "
                   "job is started \n");
        // Asks again after the session's own messages had their turn.
        plat::postMessage(handle(), messages().jobCompleted, 0, 0);
    }
    return 0;
}

// Destroys the window and ends the program's loop.
void CS2PCScanProcessor::DoClose(int nVal)
{
    S2PC_TRACE("Param : nVal(%d)\n", nVal);
    if (destroy())
        g_quit(nVal);
}

// Parses, picks the protocol class by the scan method, stores index and record, fixes the folder.
bool CS2PCScanProcessor::SetScanProfile(std::string& strWexxml, int nSeletedIndex,
                                        tagS2PC_ConnectionInfo* pConnInfo)
{
    S2PC_METHOD_TRACE();
    if (strWexxml.empty() || !pConnInfo || nSeletedIndex < 0) {
        S2PC_TRACE("return - false");
        return false;
    }
    SXMLProtocolHelper::SXMLHelper helper;
    if (!helper.SetSource(strWexxml)) {
        S2PC_TRACE("return - false");
        return false;
    }
    std::unique_ptr<SXMLProtocolHelper::IScanXMLProtocol> protocol;
    if (helper.GetScanMethod() == 0) {
        m_nScanEngineType = 0;
        protocol = std::make_unique<SXMLProtocolHelper::SScanXmlProtocol_Pixop>();
    } else {
        m_nScanEngineType = 1;
        protocol = std::make_unique<SXMLProtocolHelper::SScanXmlProtocol_LPixop>();
    }
    // The job needs its profile: without one nothing would run and nothing would end the run.
    if (!protocol->SetSource(strWexxml)) {
        S2PC_TRACE("return - false");
        return false;
    }
    m_pXMLProtocol = std::move(protocol);
    m_bKeshenOcrSupport = helper.GetKeshenOcrSupport();
    m_nProfileIdx = nSeletedIndex;
    std::memcpy(&m_ConnInfo, pConnInfo, sizeof m_ConnInfo);
    GetDestinationPath();
    m_strDeviceRegPath =
        plat::fromCodePage(std::string(m_ConnInfo.arcDeviceRegPath, strnlen(m_ConnInfo.arcDeviceRegPath,
                                                                             sizeof(tagS2PC_ConnectionInfo::arcDeviceRegPath))));
    S2PC_TRACE("return - true");
    return true;
}

// The profile's image type as a number.
int CS2PCScanProcessor::GetColorMode()
{
    S2PC_METHOD_TRACE();
    const std::string type = m_pXMLProtocol ? m_pXMLProtocol->GetColorMode(m_nProfileIdx) : std::string();
    S2PC_TRACE(" imagetype : %s\n", type.c_str());
    int mode = 0;
    if (type == "COLOR_GRAY")
        mode = 1;
    else if (type == "COLOR_256")
        mode = 2;
    else if (type == "COLOR_MONO")
        mode = 3;
    S2PC_TRACE("return - %d", mode);
    return mode;
}

// The OCR document's extension for the profile's OCR format code.
std::wstring CS2PCScanProcessor::GetOCRFileExtension(int nFormat)
{
    const wchar_t* ext = L"txt";
    if ((nFormat >= 28 && nFormat <= 30))
        ext = L"rtf";
    else if (nFormat >= 34 && nFormat <= 36)
        ext = L"html";
    else if ((nFormat >= 43 && nFormat <= 45) || (nFormat >= 156 && nFormat <= 158))
        ext = L"doc";
    else if (nFormat == 47 || nFormat == 89)
        ext = L"csv";
    else if (nFormat == 53 || nFormat == 54)
        ext = L"pdf";
    else if (nFormat == 302)
        ext = L"xls";
    S2PC_TRACE("return - %s", plat::toUtf8(ext).c_str());
    return ext;
}
