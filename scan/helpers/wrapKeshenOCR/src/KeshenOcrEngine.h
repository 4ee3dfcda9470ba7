// The working part of the Keshen OCR wrappers: one context of the Lunet engine library, its language,
// image and output options, and one recognition job at a time on a worker thread of its own while
// callers poll its progress.
#pragma once

#include "lunet/Lunet.h"
#include "plat/variant.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The worker's parameter: what the job needs of the engine, copied when the job starts.
struct KeshenOcrJob {
    std::int32_t* engine = nullptr;
    std::wstring output; // the output document's path, whole
    std::atomic<std::int32_t>* result = nullptr;
    std::uint16_t count = 0;
    const wchar_t* const* files = nullptr;
    const LunetProcessOptions* processOptions = nullptr;
    const LunetOutputFormat* outputFormat = nullptr;
    std::atomic<bool>* running = nullptr;
};

class KeshenOcrEngine {
public:
    // The JPEG quality of a new output format.
    static constexpr std::int32_t kDefaultJpegQuality = 75;

    // Opens an engine context on the "DB_Lib" folder beside this library.
    KeshenOcrEngine();
    // Stops a running job and waits for it, then closes the context.
    virtual ~KeshenOcrEngine();
    KeshenOcrEngine(const KeshenOcrEngine&) = delete;
    KeshenOcrEngine& operator=(const KeshenOcrEngine&) = delete;

    HRESULT InitOCR(LONG format, LONG langId);
    HRESULT StartOCR(LONG filesCount, SAFEARRAY** filesNames);
    HRESULT SetOutputFilename(const BSTR& fileName);
    HRESULT GetProgressPercent(LONG* prcent);
    HRESULT CancelOCR();
    HRESULT IsWordOutputSupported(unsigned char* isSupported);
    HRESULT SetJPEGCompression(LONG compression);
    // Waits at most limitMs for the running job's end: S_OK when none runs, else S_FALSE.
    HRESULT WaitOCR(LONG limitMs);

    // The records as handed to the engine, for tests of their bytes.
    const LunetOutputFormat& outputFormat() const { return m_outputFormat; }
    const LunetProcessOptions& processOptions() const { return m_processOptions; }
    const LunetImageOptions& imageOptions() const { return m_imageOptions; }

private:
    // The job on the worker thread: the engine call, then the running flag cleared.
    static void ProcessFilesThread(KeshenOcrJob job);
    // Waits at most limitMs for the worker; joins it when it has finished.
    bool waitWorker(std::uint64_t limitMs);
    void freeFiles();

    std::mutex m_cs; // serialises StartOCR
    std::atomic<bool> m_bRunning{false};
    bool m_bWordInstalled = false;
    std::int32_t m_hEngine = 0;
    std::int32_t m_lastResult = 0;
    std::int16_t m_progress = 0;
    std::int32_t m_fileCount = 0;
    std::vector<std::wstring> m_fileNames;
    std::vector<const wchar_t*> m_files; // the engine's view of m_fileNames
    std::wstring m_outputName;
    LunetProcessOptions m_processOptions{};
    LunetOutputFormat m_outputFormat{};
    LunetImageOptions m_imageOptions{};
    std::thread m_thread;
    std::atomic<bool> m_threadDone{true};
    std::mutex m_doneLock; // with m_doneCv, tells WaitOCR of the job's end
    std::condition_variable m_doneCv;
    std::atomic<std::int32_t> m_jobResult{0};
    bool m_bInitialized = false;
};
