// The Zelo image processor: runs image scripts in the image engine Pictor, which it starts on first
// use and keeps running between scripts, and reports completion and progress through
// IZeloImageProcessor_CALDER (polling) and _IZeloImageProcessorEvents_CALDER (events).
//
// The engine machinery (engine thread, pipe threads, marker scan) is in CCZeloImageProcessorEngine.cpp.
#pragma once

#include "EnginePipeBuffer.h"
#include "ZeloMarkerScan.h"
#include "ZeloPicEngine/ZeloPicEngineLib.h"
#include "frame/EngineHost.h"
#include "frame/EngineLink.h"
#include "frame/HelperModule.h"
#include "frame/WorkerThread.h"
#include "plat/com_aggregate.h"
#include "plat/com_connection.h"
#include "plat/com_dispatch.h"
#include "plat/named.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The module object of ZeloPicEngine.
scanframe::HelperModule& zeloPicEngineModule();

class CCZeloImageProcessor
    : public plat::com::AggregatableObject<plat::com::DispatchImpl<IZeloImageProcessor_CALDER>,
                                           IConnectionPointContainer> {
public:
    // Every wait on the user-wide lock.
    static constexpr DWORD ZELO_IMGEN_MUTEX_TIMEOUT = 200;
    // Longest script text.
    static constexpr std::size_t kMaxScript = 65535;

    explicit CCZeloImageProcessor(IUnknown* outer);
    ~CCZeloImageProcessor() override;

    HRESULT StartProcessing() override;
    HRESULT StopProcessing() override;
    HRESULT SetUpProcessing(const BSTR& strCommandLine, const BSTR& strCompletion, LONG dwResID) override;
    HRESULT IsCompleted(LONG* pdwResult) override;
    HRESULT GetOutput(BSTR* pstrOutput) override;
    HRESULT GetError(BSTR* pstrError) override;
    HRESULT PerformProcessing(LONG dwTime) override;
    HRESULT CancelProcessing() override;
    HRESULT AddCompletionString(const BSTR& strCompletion, LONG dwResID) override;
    HRESULT AddScript(const BSTR& strScript) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // The user-wide lock "_##=ZeloImageMutex=##_"; false when it could not be made.
    plat::NamedMutex& GetMutex() { return mutex_; }

private:
    friend class ZeloEngineHost;

    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIZeloImageProcessor_CALDERInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;
    void FinalRelease() override;

    // Waits ZELO_IMGEN_MUTEX_TIMEOUT for the user-wide lock, tracing as `method` does; a missing lock
    // counts as a time-out.
    bool acquire(const char* method);
    void releaseMutex();
    // Starts the engine thread when none runs and this object is not stopping.
    void RunPictor();
    // Whether the prepared script can run: a script and a non-empty first completion string.
    bool runnable();
    // IsCompleted's answer; with wholeChain, a step that succeeds completes the run only when it is
    // the last one queued (PerformProcessing's look).
    HRESULT completion(LONG* pdwResult, bool wholeChain);
    // Hands the pending text to the engine (bufLock_ held): written here as far as the input pipe
    // has room, the rest by the stdin thread.
    void handInput();
    // PerformProcessing's wait between two looks, at most until `until`: reads and scans the
    // output here while the engine runs, else waits for the pipe threads to change the state.
    void awaitOutput(std::chrono::steady_clock::time_point until);
    // Waits at most limitMs for `done`, waking whenever the engine's state changes.
    bool waitState(const std::function<bool()>& done, std::uint64_t limitMs);
    // Fires EvCompleted once per started run.
    void fireCompleted(HRESULT hr);
    void fireProgress(LONG percent, LONG total, LONG resId);

    // The engine thread and its pipe threads (CCZeloImageProcessorEngine.cpp).
    void StartEngineProcess();
    void StdInThread(scanframe::EngineLink& link, const std::atomic<bool>& stop);
    // Both readers take the engine's stderr through the link's `errors`, only under bufLock_, so
    // error text the engine wrote before a chunk of output is in sz_err by the time that chunk is
    // looked at.
    void StdOutThread(scanframe::EngineLink& link, const std::atomic<bool>& stop);
    void StdErrThread(scanframe::EngineLink& link, const std::atomic<bool>& stop);
    // Handles a chunk of the output (reading_'s turn).
    void takeOutput(scanframe::EngineLink& link, const std::wstring& chunk, const std::atomic<bool>& stop);
    scanframe::OutputReading::Handle outputHandler();
    // Appends error text (bufLock_ held); true when "Error:" in it ends a started run.
    bool appendErrors(const std::wstring& chunk);
    // Empties every text, flag and queue after the engine ended.
    void resetBuffer();

    scanframe::HelperModule::ObjectLock moduleLock_;
    EnginePipeBuffer p_buf; // guarded by bufLock_
    std::recursive_mutex bufLock_;
    std::condition_variable_any changed_;         // notified whenever p_buf changes
    std::condition_variable_any inputReady_;      // notified when a text is handed to the writer
    std::shared_ptr<scanframe::EngineLink> link_; // the run going now (bufLock_)
    scanframe::OutputReading reading_;            // who reads the output now: a caller or the reader thread
    unsigned lateScansMs_ = 0;                    // a test's delay of each scan
    plat::NamedMutex mutex_;
    bool mutexOk_ = false;
    scanframe::EngineHost engine_; // m_hThread, the engine thread, and the runs it supervised
    bool engineRunning_ = false;   // m_hThread set and not yet ended (bufLock_)
    bool stopping_ = false;        // StopProcessing waits for the engine (bufLock_)
    plat::com::ConnectionPoint events_;
};
