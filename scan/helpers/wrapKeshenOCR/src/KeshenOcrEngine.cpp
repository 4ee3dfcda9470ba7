// The Keshen engine worker: the order of the engine calls, the job thread, progress, cancel and teardown.
#include "KeshenOcrEngine.h"

#include "frame/WorkerThread.h"
#include "plat/clock.h"
#include "plat/folders.h"
#include "plat/text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The engine's data folder: "DB_Lib" beside this library, or alone when its path is unknown.
std::wstring dataFolder()
{
    const std::filesystem::path dir = plat::moduleDir(reinterpret_cast<const void*>(&dataFolder));
    return dir.empty() ? L"DB_Lib" : plat::fromUtf8((dir / "DB_Lib").string());
}

} // namespace

// Initialises the engine context and reports it on standard output. No pause follows: the context
// is whole when its initialisation returns, and the scan program makes this object on its UI thread.
KeshenOcrEngine::KeshenOcrEngine()
{
    const std::wstring data = dataFolder();
    m_lastResult = KeshenLunetEngine_InitializationW(&m_hEngine, data.c_str());
    if (m_lastResult != 0)
        m_hEngine = 0;
    std::fputs(m_lastResult == 0 ? "Success" : "Fail", stdout);
    std::fflush(stdout);
}

// A running job is asked to stop and joined before the context closes.
KeshenOcrEngine::~KeshenOcrEngine()
{
    if (m_hEngine != 0) {
        if (!waitWorker(500)) {
            KeshenLunetEngine_CancelProgress(&m_hEngine);
            if (m_thread.joinable())
                m_thread.join();
        }
        KeshenLunetEngine_Close(&m_hEngine);
    }
    if (m_thread.joinable())
        m_thread.join();
    freeFiles();
}

// Whether the worker has finished within the limit; a finished worker is joined.
bool KeshenOcrEngine::waitWorker(std::uint64_t limitMs)
{
    if (!m_thread.joinable())
        return true;
    if (!scanframe::waitOnClock([this] { return m_threadDone.load(); }, limitMs))
        return false;
    m_thread.join();
    return true;
}

void KeshenOcrEngine::freeFiles()
{
    m_files.clear();
    m_fileNames.clear();
    m_fileCount = 0;
}

// The Word check, the language and the image options; the output format is reset.
HRESULT KeshenOcrEngine::InitOCR(LONG format, LONG langId)
{
    if (m_bRunning || m_hEngine == 0)
        return S_FALSE;
    std::int32_t r = KeshenLunetEengine_CheckWordIsInstalled();
    m_lastResult = r;
    m_bWordInstalled = r == 0;
    if (!m_bWordInstalled && format == 8)
        return E_FAIL;
    r = KeshenLunetEngine_SetEngineLanguageW(&m_hEngine, langId);
    m_lastResult = r;
    if (r != 0)
        return E_FAIL;
    m_outputFormat = {};
    m_outputFormat.format = format;
    m_outputFormat.pdf = format == 2 ? 1 : 0;
    m_outputFormat.jpegQuality = kDefaultJpegQuality;
    m_processOptions = {};
    r = KeshenLunetEngine_GetImageProcessOption(&m_hEngine, &m_imageOptions);
    m_lastResult = r;
    if (r != 0)
        return E_FAIL;
    const std::uint8_t flags[7] = {1, 0, 1, 0, 0, 0, 0};
    std::memcpy(m_imageOptions.flags, flags, sizeof flags);
    m_processOptions.mode = 6;
    r = KeshenLunetEngine_SetImageProcessOption(&m_hEngine, m_imageOptions);
    m_lastResult = r;
    m_jobResult = 0;
    m_bInitialized = r == 0;
    return r == 0 ? S_OK : E_FAIL;
}

// Copies the page paths and starts the worker.
HRESULT KeshenOcrEngine::StartOCR(LONG filesCount, SAFEARRAY** filesNames)
{
    if (!m_bInitialized)
        return E_FAIL;
    std::lock_guard lock(m_cs);
    if (m_bRunning)
        return E_FAIL;
    if (m_thread.joinable() && !waitWorker(0))
        return E_FAIL;
    m_bRunning = true;
    freeFiles();
    const SAFEARRAY* array = filesNames ? *filesNames : nullptr;
    if (filesCount < 1 || filesCount > 0xFFFF || !array || array->vartype() != VT_BSTR) {
        m_bRunning = false;
        return E_FAIL;
    }
    std::vector<std::wstring> names;
    for (LONG i = 0; i < filesCount; ++i) {
        plat::com::Variant item;
        if (FAILED(array->getElement(i, item))) {
            m_bRunning = false;
            return E_FAIL;
        }
        names.push_back(item.bstrVal.str());
    }
    m_fileCount = filesCount;
    m_fileNames = std::move(names);
    for (const std::wstring& name : m_fileNames)
        m_files.push_back(name.c_str());
    KeshenOcrJob job;
    job.engine = &m_hEngine;
    job.result = &m_jobResult;
    job.output = m_outputName;
    job.count = static_cast<std::uint16_t>(filesCount);
    job.files = m_files.data();
    job.processOptions = &m_processOptions;
    job.outputFormat = &m_outputFormat;
    job.running = &m_bRunning;
    m_jobResult = 0;
    m_threadDone = false;
    m_thread = std::thread([this, job] {
        ProcessFilesThread(job);
        {
            std::lock_guard done(m_doneLock);
            m_threadDone = true;
        }
        m_doneCv.notify_all();
    });
    return S_OK;
}

// The engine's job; the running flag is cleared when it returns.
void KeshenOcrEngine::ProcessFilesThread(KeshenOcrJob job)
{
    job.result->store(KeshenLunetEngine_ProcessFilesW(job.engine, job.files, job.count, job.processOptions,
                                                      job.output.c_str(), job.outputFormat));
    job.running->store(false);
}

// The path of the next job's document; unchanged while a job runs.
HRESULT KeshenOcrEngine::SetOutputFilename(const BSTR& fileName)
{
    if (m_bRunning)
        return S_FALSE;
    m_outputName = fileName.str();
    return S_OK;
}

// 100 with E_FAIL after a failed job, else the engine's percent.
HRESULT KeshenOcrEngine::GetProgressPercent(LONG* prcent)
{
    if (m_hEngine == 0)
        return S_FALSE;
    if (!prcent)
        return E_POINTER;
    if (m_jobResult != 0) {
        *prcent = 100;
        return E_FAIL;
    }
    const std::int32_t r = KeshenLunetEngine_GetProgressPercent(&m_hEngine, &m_progress);
    m_lastResult = r;
    // A job is over only when its worker is: until then the engine may still show the last job's end.
    *prcent = m_bRunning ? std::min<LONG>(m_progress, 99) : m_progress;
    return r == 0 ? S_OK : E_FAIL;
}

// Asks the job to stop and gives it 500 ms.
HRESULT KeshenOcrEngine::CancelOCR()
{
    if (m_hEngine == 0)
        return S_FALSE;
    const std::int32_t r = KeshenLunetEngine_CancelProgress(&m_hEngine);
    m_lastResult = r;
    if (r != 0)
        return E_FAIL;
    waitWorker(500);
    return S_OK;
}

// Under a test's clock the wait is the clock's pause, as a poll's would be.
HRESULT KeshenOcrEngine::WaitOCR(LONG limitMs)
{
    const auto over = [this] { return !m_bRunning.load(); };
    if (limitMs > 0 && !over()) {
        if (plat::realClockInForce()) {
            std::unique_lock lock(m_doneLock);
            m_doneCv.wait_for(lock, std::chrono::milliseconds(limitMs), over);
        } else {
            plat::sleepMs(static_cast<std::uint64_t>(limitMs));
        }
    }
    return over() ? S_OK : S_FALSE;
}

// 1 when Word output is possible; S_FALSE when the check itself failed.
HRESULT KeshenOcrEngine::IsWordOutputSupported(unsigned char* isSupported)
{
    const std::int32_t r = KeshenLunetEengine_CheckWordIsInstalled();
    m_lastResult = r;
    if (isSupported)
        *isSupported = r == 0 ? 1 : 0;
    return r == 0 || r == kLunetWordNotInstalled ? S_OK : S_FALSE;
}

// The JPEG quality of the output format, unchecked.
HRESULT KeshenOcrEngine::SetJPEGCompression(LONG compression)
{
    if (m_hEngine == 0)
        return S_FALSE;
    m_outputFormat.jpegQuality = compression;
    return m_lastResult != 0 ? E_FAIL : S_OK;
}
