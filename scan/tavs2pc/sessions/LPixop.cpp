// The light scan session's commands, pages and messages.
#include "LPixop.h"

#include "FileMove.h"
#include "LangTexts.h"
#include "LocalizedTexts.h"
#include "ModuleLock.h"
#include "PixopScripts.h"
#include "ProfileValues.h"
#include "SessionLoop.h"
#include "TavS2PCLog.h"
#include "plat/msgloop.h"

#include <controls/QVRMessageBox.h>
#include <plat/clock.h>
#include <plat/com_connection.h>
#include <plat/registry.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr DWORD kLayoutRtl = 0x00400000, kRtlReading = 0x00002000;
constexpr unsigned kIconHand = 0x10, kMbRtlReading = 0x100000;
// The session's own message: the running asynchronous command passed its time (wParam: which one).
constexpr UINT kAsyncTimeLimitPassed = plat::WM_USER + 0x101;

// Five minutes for a page, the engine's own transfer limit given with OpenSource.
std::atomic<std::uint64_t> g_asyncLimitMs{300000};

// The registered messages, by name, once per process.
struct Messages {
    UINT startDetecting = plat::registerWindowMessage(L"Zelo Start detecting scanners");
    UINT engineComplete = plat::registerWindowMessage(L"Zelo Event complete post message");
    UINT progress = plat::registerWindowMessage(L"Zelo Image Engine Progress");
    UINT progressName = plat::registerWindowMessage(L"Zelo Image Engine Progress Name");
    UINT jobCompleted = plat::registerWindowMessage(L"S2PC Job is completed");
    UINT scanningFinished = plat::registerWindowMessage(L"SM_SCANNING_FINISHED");
};

const Messages& messages()
{
    static const Messages m;
    return m;
}

std::string u8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

// Whether an extension is a plain name (letters and digits), so it can neither leave the folder
// nor change the command it is written into.
bool IsPlainExtension(const std::string& text)
{
    if (text.empty() || text.size() > 16)
        return false;
    for (unsigned char c : text)
        if (!std::isalnum(c))
            return false;
    return true;
}

// A name of this program's own for a file the engine writes, with the extension.
std::wstring WrittenName(const std::wstring& ext)
{
    static std::atomic<unsigned> counter{0};
    return pixop::Format(L".s2pc-%d-%u.%ls", static_cast<int>(::getpid()), counter++, ext.c_str());
}

// Whether a name is taken in the folder (a dangling link counts).
bool Taken(const std::wstring& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(u8(path)), ec));
}

// The engine's connection point for its events, or null.
ComPtr<IConnectionPoint> EventPoint(IZeloImageProcessor_CALDER* engine)
{
    ComPtr<IConnectionPoint> point;
    ComPtr<IConnectionPointContainer> container;
    if (!engine || engine->QueryInterface(IConnectionPointContainer::iid, container.putVoid()) != S_OK || !container)
        return point;
    container->FindConnectionPoint(DIID__IZeloImageProcessorEvents_CALDER, point.put());
    return point;
}

// Connects the sink; the cookie, 0 when it did not connect.
DWORD Advise(IZeloImageProcessor_CALDER* engine, IUnknown* sink)
{
    DWORD cookie = 0;
    ComPtr<IConnectionPoint> point = EventPoint(engine);
    if (!point || point->Advise(sink, &cookie) != S_OK)
        return 0;
    return cookie;
}

void Unadvise(IZeloImageProcessor_CALDER* engine, DWORD cookie)
{
    if (ComPtr<IConnectionPoint> point = EventPoint(engine))
        point->Unadvise(cookie);
}

} // namespace

// The object: nothing started yet.
CLPixop::CLPixop()
{
    s2pc::LockModule();
}

// Stops the time limit and gives the engine back.
CLPixop::~CLPixop()
{
    StopLimitThread();
    if (m_pImageProcessor && m_pSink && m_dwCookie)
        Unadvise(m_pImageProcessor.get(), m_dwCookie);
    destroy();
    s2pc::UnlockModule();
}

// Sets how long an asynchronous command may take.
void CLPixop::SetAsyncTimeLimitForTest(std::uint64_t ms)
{
    g_asyncLimitMs = ms;
}

// Loads the profile, then stores index and record.
int CLPixop::SetScanProfile(std::string& strWexxml, int nSeletedIndex, tagS2PC_ConnectionInfo* pConnInfo)
{
    S2PC_METHOD_TRACE();
    if (strWexxml.empty() || !pConnInfo || nSeletedIndex < 0 || !m_Profile.SetSource(strWexxml)) {
        S2PC_TRACE("FALSE");
        return FALSE;
    }
    m_nProfileIdx = nSeletedIndex;
    std::memcpy(&m_ConnInfo, pConnInfo, sizeof m_ConnInfo);
    S2PC_TRACE("TRUE");
    return TRUE;
}

// At most 261 characters of the destination folder.
void CLPixop::SetWorkingPath(std::wstring szDestinationPath)
{
    m_szDestinationPath = szDestinationPath.substr(0, 261);
}

// The engine object and its sink, connected.
bool CLPixop::CreateImageProcessor()
{
    S2PC_METHOD_TRACE();
    if (FAILED(CoCreateInstance(CLSID_CZeloImageProcessor_CALDER, nullptr, CLSCTX_ALL, m_pImageProcessor)) ||
        !m_pImageProcessor)
        return false;
    m_pSink = plat::com::makeObject<CZeloEventHandler>();
    if (!m_pSink)
        return false;
    const Messages& m = messages();
    m_pSink->SetTargetWindow(handle());
    m_pSink->SetNotifyMessages(m.engineComplete, m.progress, m.progressName);
    m_pSink->SetEventSource(m_pImageProcessor);
    m_dwCookie = Advise(m_pImageProcessor.get(), m_pSink->GetUnknown());
    const bool ok = m_dwCookie != 0;
    S2PC_TRACE(" Image Engine Initiation - Success \n");
    return ok;
}

// A synchronous command with the sink disconnected meanwhile; its output for the caller.
HRESULT CLPixop::PerformEngineProcessing(long dwTimeout, std::wstring& output)
{
    S2PC_METHOD_TRACE();
    if (!m_pImageProcessor)
        return E_FAIL;
    if (m_pSink && m_dwCookie) {
        Unadvise(m_pImageProcessor.get(), m_dwCookie);
        m_dwCookie = 0;
    }
    const HRESULT hr = m_pImageProcessor->PerformProcessing(dwTimeout);
    if (m_pSink)
        m_dwCookie = Advise(m_pImageProcessor.get(), m_pSink->GetUnknown());
    BSTR text;
    m_pImageProcessor->GetOutput(&text);
    output = text.str();
    if (FAILED(hr)) {
        plat::tracef("CLPixop::PerformEngineProcessing: Command Processing Failed!, hr=%ld[0x%x] \n",
                     static_cast<long>(hr), static_cast<unsigned>(hr));
        S2PC_ERROR("CLPixop::PerformEngineProcessing: Command Processing Failed!, hr=%ld[0x%x] \n",
                   static_cast<long>(hr), static_cast<unsigned>(hr));
    } else {
        std::string shown;
        for (char c : u8(output))
            shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        plat::tracef(" bstrOutputString(%s) \n", shown.c_str());
        S2PC_TRACE(" bstrOutputString(%s) \n", shown.c_str());
    }
    return hr;
}

// Sets up and runs one synchronous command.
bool CLPixop::RunSync(const std::wstring& command, const wchar_t* completion, long limit)
{
    S2PC_TRACE(" Command : %s \n", u8(command).c_str());
    if (m_pImageProcessor &&
        FAILED(m_pImageProcessor->SetUpProcessing(BSTR(command), BSTR(std::wstring(completion)), 0)) &&
        std::wcscmp(completion, L"OpenDSM") == 0)
        S2PC_TRACE(" Command Setup - Fail \n");
    std::wstring output;
    return SUCCEEDED(PerformEngineProcessing(limit, output));
}

bool CLPixop::OpenDSM()
{
    return RunSync(L"dsm=OpenDSM2()", L"OpenDSM", 3000);
}

// The device scans the job its panel started: the profile's pixel type, resolution, page size and
// sides go into the device record the engine opens by the key.
void CLPixop::LeaveJobSettings(const std::wstring& key)
{
    plat::RegKey record;
    if (key.empty() || record.create(HKEY_CURRENT_USER, key) != 0) {
        S2PC_ERROR(" the job's settings could not be written to the device record \n");
        return;
    }
    bool known = true;
    const std::wstring pixelType = pixop::EngineColorType(m_Profile.getColor(m_nProfileIdx), known);
    const std::wstring dpi = pixop::ResolutionOf(m_Profile.getResolution(m_nProfileIdx));
    const pixop::PaperSize size = pixop::ScanSizeOf(
        m_Profile.getScansize(m_nProfileIdx),
        pixop::CustomPaperSize(m_Profile.getCustomSizeAttribute(m_nProfileIdx, "width", "value"),
                               m_Profile.getCustomSizeAttribute(m_nProfileIdx, "height", "value"),
                               m_Profile.getCustomSizeAttribute(m_nProfileIdx, nullptr, "unit")));
    const bool duplex = pixop::PaperSourceWord(m_Profile.getDuplex(m_nProfileIdx)).rfind(L"Duplex", 0) == 0;
    const bool written =
        record.setString(L"ScanPixelType", pixelType) == 0 &&
        record.setDword(L"ScanResolution", static_cast<DWORD>(std::wcstoul(dpi.c_str(), nullptr, 10))) == 0 &&
        record.setString(L"ScanWidth", pixop::Format(L"%.4f", static_cast<double>(size.width))) == 0 &&
        record.setString(L"ScanHeight", pixop::Format(L"%.4f", static_cast<double>(size.height))) == 0 &&
        record.setDword(L"ScanSides", duplex ? 2 : 1) == 0;
    if (!written)
        S2PC_ERROR(" the job's settings could not be written to the device record \n");
}

bool CLPixop::SetAppKey()
{
    const std::string key(m_ConnInfo.arcDeviceRegPath,
                          strnlen(m_ConnInfo.arcDeviceRegPath, sizeof m_ConnInfo.arcDeviceRegPath));
    LeaveJobSettings(plat::fromCodePage(key));
    return RunSync(L"dsm:SetAppKey('" + pixop::AppKeyText(plat::fromCodePage(key)) + L"')", L"SetAppKey", 1000);
}

bool CLPixop::OpenSource()
{
    return RunSync(pixop::Format(L"src=dsm:OpenSource(%d,20000,300000)", m_nSourceIndex), L"OpenSource", 5000);
}

bool CLPixop::CloseSource()
{
    return RunSync(L"dsm:CloseSource()", L"CloseSource", 1000);
}

bool CLPixop::CloseDSM()
{
    return RunSync(L"dsm:CloseDSM()", L"CloseDSM", 1000);
}

// "/" for "\", a leading "\\" kept.
std::wstring CLPixop::ToSlashDir(const std::wstring& path)
{
    return pixop::ToSlashDir(path);
}

// The extension of the profile's file type.
void CLPixop::GetOutputExtension()
{
    const std::string type = m_Profile.getFileType(m_nProfileIdx);
    if (type == "FORMAT_BMP")
        m_strOutputExtension = L"bmp";
    else if (type == "FORMAT_JPEG" || type.empty())
        m_strOutputExtension = L"jpg";
    else if (type == "FORMAT_TIFF" || type == "FORMAT_S_TIFF" || type == "FORMAT_M_TIFF")
        m_strOutputExtension = L"tiff";
    else if (type == "FORMAT_PDF" || type == "FORMAT_M_PDF" || type == "FORMAT_S_PDF")
        m_strOutputExtension = L"pdf";
    else if (type == "FORMAT_PNG")
        m_strOutputExtension = L"png";
    else if (type == "FORMAT_XPS" || type == "FORMAT_S_XPS" || type == "FORMAT_M_XPS")
        m_strOutputExtension = L"xps";
    else if (IsPlainExtension(type))
        m_strOutputExtension = plat::fromCodePage(type);
    else {
        // The device's selection may carry any text: one that is no plain name takes the default.
        S2PC_ERROR(" file type (%s) is no extension; jpg taken \n", type.c_str());
        m_strOutputExtension = L"jpg";
    }
}

bool CLPixop::JoinsSheets()
{
    const std::string type = m_Profile.getFileType(m_nProfileIdx);
    return (type == "FORMAT_PDF" || type == "FORMAT_M_PDF" || type == "FORMAT_TIFF" || type == "FORMAT_M_TIFF") &&
           m_Profile.getOCR(m_nProfileIdx) == 0;
}

std::vector<std::wstring>* CLPixop::FetchedFiles()
{
    return m_bJoinSheets ? &m_sheetFiles : m_pResultFiles;
}

// The next page's file: a name not yet taken in the folder, listed, then fetched. The sheets of a
// document are TIFF files named after their place.
void CLPixop::DoScan()
{
    S2PC_METHOD_TRACE();
    const std::wstring folder = ToSlashDir(m_szDestinationPath + L"\\");
    const std::wstring base = m_bJoinSheets ? m_strOutputBaseName + L"_sheet" : m_strOutputBaseName;
    const std::wstring ext = m_bJoinSheets ? L"tiff" : m_strOutputExtension;
    const bool first = m_nPageCounter == 0 && !m_bJoinSheets;
    const int page = m_nPageCounter;
    const auto nameOf = [base, ext, first, page](int n) {
        if (first)
            return n <= 1 ? pixop::Format(L"%ls.%ls", base.c_str(), ext.c_str())
                          : pixop::Format(L"%ls(%d).%ls", base.c_str(), n, ext.c_str());
        return n <= 1 ? pixop::Format(L"%ls_%03d.%ls", base.c_str(), page, ext.c_str())
                      : pixop::Format(L"%ls_%d(%d).%ls", base.c_str(), page, n, ext.c_str());
    };
    int freeAt = 1;
    while (Taken(folder + nameOf(freeAt)))
        ++freeAt;
    m_fetchedName = [nameOf, freeAt](int n) { return nameOf(freeAt + n - 1); };
    // The engine writes the page under a name of its own, which then takes the first free name
    // without replacing a file another save took meanwhile.
    m_fetching = WrittenName(ext);
    if (std::vector<std::wstring>* fetched = FetchedFiles())
        fetched->push_back(nameOf(freeAt));
    StartAsync(L"dsm:GetImageFile('" + pixop::QuoteScriptText(folder + m_fetching) + L"')", L"GetImageFile",
               esDoScan_LPixop);
    ++m_nPageCounter;
}

void CLPixop::IsExistNexPage()
{
    StartAsync(L"dsm:QueryNextFile()", L"QueryNextFile", esNextPage_LPixop);
}

// Sets up the command, records which one runs and starts it with its time limit.
void CLPixop::StartAsync(const std::wstring& command, const wchar_t* completion, EngineStatus status)
{
    S2PC_TRACE(" Command : %s \n", u8(command).c_str());
    m_EngineStatus = status;
    if (!m_pImageProcessor)
        return;
    m_pImageProcessor->SetUpProcessing(BSTR(command), BSTR(std::wstring(completion)), 0);
    ArmLimit();
    m_pImageProcessor->StartProcessing();
}

// A deadline for the running command; the limit thread starts with the first one.
void CLPixop::ArmLimit()
{
    std::lock_guard<std::mutex> lock(m_limitLock);
    m_limitDeadline = plat::tickMs() + g_asyncLimitMs.load();
    ++m_limitGeneration;
    m_limitChanged.notify_all();
    if (m_limitThread.joinable())
        return;
    const plat::HWND window = handle();
    m_limitThread = std::thread([this, window] {
        std::unique_lock<std::mutex> l(m_limitLock);
        while (!m_limitStop) {
            if (m_limitDeadline == 0) {
                m_limitChanged.wait(l);
                continue;
            }
            const std::uint64_t now = plat::tickMs();
            if (now >= m_limitDeadline) {
                const std::uint64_t generation = m_limitGeneration;
                m_limitDeadline = 0;
                l.unlock();
                plat::postMessage(window, kAsyncTimeLimitPassed, static_cast<plat::WPARAM>(generation), 0);
                l.lock();
                continue;
            }
            m_limitChanged.wait_for(l, std::chrono::milliseconds(std::min<std::uint64_t>(m_limitDeadline - now, 100)));
        }
    });
}

// The command answered: no deadline.
void CLPixop::DisarmLimit()
{
    std::lock_guard<std::mutex> lock(m_limitLock);
    m_limitDeadline = 0;
    ++m_limitGeneration;
}

void CLPixop::StopLimitThread()
{
    {
        std::lock_guard<std::mutex> lock(m_limitLock);
        m_limitStop = true;
        m_limitChanged.notify_all();
    }
    if (m_limitThread.joinable())
        m_limitThread.join();
}

// Tells the processor the scan is over, wParam 1 when it failed (the user was told why): the pages
// written are kept, and no success is told for them; 2 when the scanner stopped it before its end
// with the pages written until then (StopError says why).
void CLPixop::NotifyFinished(bool failed)
{
    const std::wstring key = ErrorMessageKey(m_strStopError);
    bool stopped = failed && !m_strStopError.empty() && key != L"WRITEERR" && key != L"FOLDERACCESSERR" &&
                   m_strStopError.find(L"no_document") == std::wstring::npos;
    if (m_bJoinSheets && !m_sheetFiles.empty() && !JoinSheets())
        failed = true, stopped = false;
    plat::postMessage(m_hCaller, messages().scanningFinished, stopped ? 2 : failed ? 1 : 0, 0);
}

// ToTIFF of the sheets' images, or ToPDF of the sheet files, under the profile's name.
bool CLPixop::JoinSheets()
{
    S2PC_METHOD_TRACE();
    const std::wstring folder = ToSlashDir(m_szDestinationPath + L"\\");
    const std::wstring& base = m_strOutputBaseName;
    const std::wstring& ext = m_strOutputExtension;
    const auto nameOf = [&](int n) {
        return n <= 1 ? pixop::Format(L"%ls.%ls", base.c_str(), ext.c_str())
                      : pixop::Format(L"%ls(%d).%ls", base.c_str(), n, ext.c_str());
    };
    int first = 1;
    while (Taken(folder + nameOf(first)))
        ++first;
    {
        std::lock_guard<std::mutex> lock(NamingHookLock());
        if (NamingHook())
            NamingHook()(nameOf(first));
    }
    // The engine writes the document under a name of its own, which then takes the first free name
    // without replacing a file another save took meanwhile.
    const std::wstring written = WrittenName(ext);
    std::wstring name = written;
    const std::wstring target = pixop::QuoteScriptText(folder + written);
    std::wstring command;
    const wchar_t* completion;
    if (ext == L"pdf") {
        command = L"ToPDF('" + target + L"', {";
        for (const std::wstring& sheet : m_sheetFiles)
            command += L"'" + pixop::QuoteScriptText(folder + sheet) + L"',";
        command += L"})";
        completion = L"ToPDF";
    } else {
        command = L"sheets={}";
        int n = 0;
        for (const std::wstring& sheet : m_sheetFiles)
            command += pixop::Format(L" sheets[%d]=FromTIFF('%ls')", ++n,
                                     pixop::QuoteScriptText(folder + sheet).c_str());
        command += L" ToTIFF(sheets,'" + target + L"','PACKBITS') sheets=nil collectgarbage('collect')";
        completion = L"ToTIFF";
    }
    std::wstring output;
    bool joined = false;
    if (m_pImageProcessor &&
        SUCCEEDED(m_pImageProcessor->SetUpProcessing(BSTR(command), BSTR(std::wstring(completion)), 0)) &&
        SUCCEEDED(PerformEngineProcessing(300000, output)))
        joined =
            output.find(std::wstring(completion) + L":OK") != std::wstring::npos && Taken(folder + written);
    if (joined) {
        fs::path placed;
        std::string why;
        joined = s2pc::MoveNoReplace(
            fs::path(u8(folder + written)),
            [&](int n) { return fs::path(u8(folder + nameOf(first + n - 1))); }, placed, why);
        if (joined)
            name = plat::fromUtf8(placed.filename().string());
        else
            S2PC_ERROR("CLPixop: the document could not be named in %s: %s \n", u8(folder).c_str(),
                       why.c_str());
    }
    if (!joined) {
        // No document: the user hears why, and it is no finished scan. A sheet that reads back
        // whole stays in the folder, so the pages are not lost; a damaged one goes.
        S2PC_ERROR("CLPixop: the sheets could not be joined into %s \n", u8(name).c_str());
        std::error_code ec;
        fs::remove(fs::path(u8(folder + name)), ec);
        BSTR error;
        std::wstring text;
        if (m_pImageProcessor && SUCCEEDED(m_pImageProcessor->GetError(&error)))
            text = error.str();
        ShowUserErrorMsg(text.empty() || ErrorMessageKey(text) == L"UNKNOWNERR" ? L"##err_write_file##" : text);
        for (const std::wstring& sheet : m_sheetFiles)
            if (!pixop::SheetReadsWhole(fs::path(u8(folder + sheet))))
                fs::remove(fs::path(u8(folder + sheet)), ec);
        m_sheetFiles.clear();
        return false;
    }
    for (const std::wstring& sheet : m_sheetFiles) {
        std::error_code ec;
        fs::remove(fs::path(u8(folder + sheet)), ec);
    }
    m_sheetFiles.clear();
    if (m_pResultFiles)
        m_pResultFiles->push_back(name);
    return true;
}

std::mutex& CLPixop::NamingHookLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void(const std::wstring&)>& CLPixop::NamingHook()
{
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

void CLPixop::SetAfterNamingForTest(std::function<void(const std::wstring&)> hook)
{
    std::lock_guard<std::mutex> lock(NamingHookLock());
    NamingHook() = std::move(hook);
}

// The message map.
bool CLPixop::handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM, plat::LRESULT& result)
{
    const Messages& m = messages();
    if (message == plat::WM_CREATE)
        result = OnCreate();
    else if (message == m.startDetecting)
        result = OnStartDetection();
    else if (message == m.engineComplete) {
        DisarmLimit();
        result = OnEngineComplete(wParam);
    } else if (message == m.progress || message == m.progressName || message == plat::WM_DESTROY)
        result = 0;
    else if (message == m.jobCompleted)
        result = OnCloseJob();
    else if (message == kAsyncTimeLimitPassed) {
        // Only the command that was running when the time passed: it counts as failed.
        bool current;
        {
            std::lock_guard<std::mutex> lock(m_limitLock);
            current = static_cast<std::uint64_t>(wParam) == m_limitGeneration;
        }
        S2PC_ERROR("CLPixop: the engine did not answer within %llu ms \n",
                   static_cast<unsigned long long>(g_asyncLimitMs.load()));
        result = current ? OnEngineComplete(static_cast<plat::WPARAM>(static_cast<ULONG>(E_FAIL))) : 0;
    } else
        return false;
    return true;
}

// The engine and its sink, the reading order of the user's language.
plat::LRESULT CLPixop::OnCreate()
{
    S2PC_METHOD_TRACE();
    plat::serveWindowsOnQtLoop();
    if (!CreateImageProcessor())
        return static_cast<plat::LRESULT>(static_cast<ULONG>(E_FAIL));
    const std::wstring file = s2pctexts::LanguageFile();
    const std::size_t ab = file.find(L"AB.DAT"), hb = file.find(L"HB.DAT");
    if ((ab != std::wstring::npos && ab > 0) || (hb != std::wstring::npos && hb > 0))
        m_dwExStyle |= kLayoutRtl | kRtlReading;
    return 0;
}

// Opens the manager, hands it the key, opens the source and fetches the first page.
plat::LRESULT CLPixop::OnStartDetection()
{
    S2PC_METHOD_TRACE();
    GetOutputExtension();
    m_bJoinSheets = JoinsSheets();
    m_sheetFiles.clear();
    bool ok = OpenDSM();
    if (ok)
        ok = SetAppKey();
    if (ok)
        ok = OpenSource();
    if (ok) {
        m_strOutputBaseName = m_Profile.GetOutputFileName(m_nProfileIdx);
        DoScan();
        return S_OK;
    }
    if (m_pImageProcessor) {
        BSTR error;
        if (SUCCEEDED(m_pImageProcessor->GetError(&error)))
            ShowUserErrorMsg(error.str());
    }
    CloseSource();
    CloseDSM();
    plat::postMessage(handle(), messages().jobCompleted, 0, 0);
    return static_cast<plat::LRESULT>(static_cast<ULONG>(E_FAIL));
}

// A page fetched or the next-page answer in; a failure ends the scan with the pages written.
plat::LRESULT CLPixop::OnEngineComplete(plat::WPARAM wParam)
{
    const HRESULT status = static_cast<HRESULT>(static_cast<ULONG>(wParam));
    if (m_bEngineComplete_E_Fail == 1) {
        plat::trace("CLPixop::OnEngineComplete: m_bEngineComplete_E_Fail!");
        return static_cast<plat::LRESULT>(static_cast<ULONG>(E_FAIL));
    }
    if (status == E_FAIL) {
        S2PC_ERROR("hRes == E_FAIL\n");
        m_bEngineComplete_E_Fail = 1;
    } else if (status == S_FALSE) {
        S2PC_LOG(s2pclog::kInfo, "hRes == S_FALSE\n");
    } else if (status == S_OK) {
        S2PC_LOG(s2pclog::kInfo, "hRes == S_OK\n");
    } else {
        S2PC_LOG(s2pclog::kInfo, " Unknown\n");
    }
    if (status == E_FAIL) {
        if (m_pImageProcessor) {
            BSTR error;
            if (SUCCEEDED(m_pImageProcessor->GetError(&error))) {
                m_pImageProcessor->CancelProcessing();
                S2PC_TRACE("%s", u8(error.str()).c_str());
                m_strStopError = error.str();
                ShowUserErrorMsg(error.str());
            }
        }
        CloseSource();
        CloseDSM();
        // A page being fetched that was written is kept under its name; one never written goes from
        // the list, whatever its length.
        std::vector<std::wstring>* fetched = FetchedFiles();
        if (m_EngineStatus == esDoScan_LPixop && fetched && !fetched->empty()) {
            if (!m_fetching.empty() && Taken(ToSlashDir(m_szDestinationPath + L"\\") + m_fetching))
                PlaceFetched();
            else
                fetched->pop_back();
        }
        m_fetching.clear();
        plat::trace("CLPixop::OnEngineComplete: before PostMessage(m_hCaller, SM_SCANNING_FINISHED, NULL, NULL);");
        NotifyFinished(true);
        plat::trace("CLPixop::OnEngineComplete: return E_FAIL");
        return static_cast<plat::LRESULT>(static_cast<ULONG>(E_FAIL));
    }
    if (m_EngineStatus == esDoScan_LPixop) {
        if (!PlaceFetched()) {
            ShowUserErrorMsg(L"##err_write_file##");
            CloseSource();
            CloseDSM();
            NotifyFinished(true);
            return static_cast<plat::LRESULT>(static_cast<ULONG>(E_FAIL));
        }
        IsExistNexPage();
    } else if (m_EngineStatus == esNextPage_LPixop) {
        std::wstring output;
        if (m_pImageProcessor) {
            BSTR text;
            const HRESULT got = m_pImageProcessor->GetOutput(&text);
            if (FAILED(got))
                plat::tracef("CLPixop::OnEngineComplete: m_EngineStatus=esNextPage_LPixop Failed!, hr=%ld[0x%x]",
                             static_cast<long>(got), static_cast<unsigned>(got));
            output = text.str();
        }
        output = plat::toUpper(output);
        if (output.find(L"FALSE") != std::wstring::npos) {
            CloseSource();
            CloseDSM();
            plat::trace("CLPixop::OnEngineComplete: ::PostMessage(m_hCaller, SM_SCANNING_FINISHED, NULL, NULL);");
            NotifyFinished();
        } else {
            DoScan();
        }
    }
    return S_OK;
}

bool CLPixop::PlaceFetched()
{
    const std::wstring folder = ToSlashDir(m_szDestinationPath + L"\\");
    const std::wstring written = m_fetching;
    m_fetching.clear();
    std::vector<std::wstring>* fetched = FetchedFiles();
    if (written.empty() || !fetched || fetched->empty())
        return true;
    if (!m_bJoinSheets) {
        std::lock_guard<std::mutex> lock(NamingHookLock());
        if (NamingHook())
            NamingHook()(m_fetchedName(1));
    }
    fs::path placed;
    std::string why;
    if (s2pc::MoveNoReplace(
            fs::path(u8(folder + written)), [&](int n) { return fs::path(u8(folder + m_fetchedName(n))); },
            placed, why)) {
        fetched->back() = plat::fromUtf8(placed.filename().string());
        return true;
    }
    S2PC_ERROR("CLPixop: the page could not be named in %s: %s \n", u8(folder).c_str(), why.c_str());
    fetched->back() = written;
    return false;
}

// The job failed before its first page: the window goes and the program ends.
plat::LRESULT CLPixop::OnCloseJob()
{
    StopLimitThread();
    if (destroy())
        s2pcloop::PostQuitMessage(0);
    return 0;
}

// The language-file key of an error: the first marker the text holds, in the table's order.
std::wstring CLPixop::ErrorMessageKey(const std::wstring& errorText)
{
    static const struct {
        const wchar_t* marker;
        const wchar_t* key;
    } table[] = {{L"##err_sf_no_document##", L""},
                 {L"##err_sf_document_jam##", L""},
                 {L"##err_sf_device_cancel##", L""},
                 {L"##err_sf_cover_open##", L""},
                 {L"##err_sf_locked##", L""},
                 {L"##err_sf_busy##", L""},
                 {L"##err_sf_authentication_error##", L""},
                 {L"##err_sf_no_permission##", L"PERMISSIONERR"},
                 {L"##err_sf_timeout##", L""},
                 {L"##err_sf_exceeded_account_quota##", L"QUOTAERR"},
                 {L"##err_sf_security_error##", L"SECURITYERR"},
                 {L"##err_write_file##", L"WRITEERR"},
                 {L"##err_open_file##", L"FOLDERACCESSERR"}};
    for (const auto& row : table)
        if (errorText.find(row.marker) != std::wstring::npos)
            return row.key;
    return L"UNKNOWNERR";
}

// The box of an engine error, unless its marker keeps the user uninformed.
void CLPixop::ShowUserErrorMsg(std::wstring errorText)
{
    if (errorText.empty())
        return;
    unsigned type = kIconHand;
    if (m_dwExStyle & kLayoutRtl)
        type |= kMbRtlReading;
    const std::wstring file = s2pctexts::LanguageFile();
    if (file.empty())
        S2PC_TRACE(" GetFullLangFileName failed \n");
    std::wstring key = ErrorMessageKey(errorText);
    if (key.empty())
        return;
    // A file the folder could not take, told by its cause: no room left is not a denied access.
    if (key == L"FOLDERACCESSERR" || key == L"WRITEERR") {
        // The room a scan needs: as much again as its pages so far, and no less than a page's worth.
        const std::wstring folder = ToSlashDir(m_szDestinationPath + L"\\");
        std::uint64_t needed = 0;
        for (const std::vector<std::wstring>* list : {FetchedFiles(), m_pResultFiles})
            for (std::size_t i = 0; list && i < list->size(); ++i) {
                std::error_code ec;
                const std::uintmax_t size = fs::file_size(fs::path(u8(folder + (*list)[i])), ec);
                needed += ec ? 0 : size;
            }
        if (pixop::FolderIsFull(folder, std::max<std::uint64_t>(needed, pixop::kPageRoomBytes)))
            key = L"DISKFULLERR";
    }
    const std::wstring fallback = pixop::ErrorFallback(key);
    const std::wstring message = s2pc::GetIniString(file, L"Progress", key, fallback);
    if (message.empty())
        return;
    // The session window is never shown: the box itself comes in front, modal for the program.
    QVRMessageBox box(nullptr, L"", message, type | QVRMessageBox::kSetForeground, L"");
    pixop::RunBox(box);
}
