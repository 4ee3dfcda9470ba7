// The PictorBroker image processor: runs image scripts in the image engine Pictor, which it starts
// on first use, and reports completion, progress, messages and previews as events of
// _IImageProcessorEvents. The engine machinery and the output lines are in CCImageProcessorEngine.cpp.
#pragma once

#include "EngineChannel.h"
#include "OutputLines.h"
#include "PictorBroker/PictorBrokerLib.h"
#include "ProgressStack.h"
#include "frame/EngineHost.h"
#include "frame/EngineLink.h"
#include "frame/HelperModule.h"
#include "frame/WorkerThread.h"
#include "plat/com_aggregate.h"
#include "plat/com_connection.h"
#include "plat/com_dispatch.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The module object of PictorBroker.
scanframe::HelperModule& pictorBrokerModule();

class CCImageProcessor : public plat::com::AggregatableObject<plat::com::DispatchImpl<IImageProcessor>,
                                                              IConnectionPointContainer> {
public:
    explicit CCImageProcessor(IUnknown* outer);
    ~CCImageProcessor() override;

    HRESULT StartProcessing() override;
    HRESULT StopProcessing() override;
    HRESULT SetUpProcessing(const BSTR& strCommandLine, const BSTR& strCompletion) override;
    HRESULT IsCompleted(LONG* pdwResult) override;
    HRESULT GetOutput(BSTR* pstrOutput) override;
    HRESULT GetError(BSTR* pstrError) override;
    HRESULT PerformProcessing(LONG dwTime) override;
    HRESULT CancelProcessing() override;
    HRESULT AddCompletionString(const BSTR& strCompletion) override;
    HRESULT AddScript(const BSTR& strScript) override;
    HRESULT AddMessagePrefix(const BSTR& strPrefix) override;
    HRESULT AddProgressPrefix(const BSTR& strPrefix) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIImageProcessorInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;
    void FinalRelease() override;

    // Starts the engine thread when none runs.
    void StartEngine();
    // A script and a non-empty first completion string are set up.
    bool runnable();
    // Hands the pending text to the engine (m_cs held): written here as far as the input pipe has
    // room, the rest by the writer thread.
    void handInput();
    // PerformProcessing's wait between two looks, at most until `until`: reads and handles the
    // output here while the engine runs, else waits for the pipe threads to change the channel.
    void awaitOutput(std::chrono::steady_clock::time_point until);
    // Keeps the first failure of a run, or replaces a success; announced by the writer. `ended`:
    // the run's completion line reported it, so nothing more of the run is waited for.
    void FlagCompletion(HRESULT hr, bool ended = false);
    // Fires EvCompleted once per run: a run's end once the lines of its output chunk have been
    // handled, a failure its error text told of 100 ms after it was flagged.
    void AnnounceCompletion();
    // Whether the writer announces a completion now (m_cs held).
    bool endToAnnounce() const;
    // Appends error text (m_cs held); whether "Error:" in the text so far fails a started run.
    bool appendErrors(const std::wstring& chunk);
    // Takes what waits on the error pipe (m_cs held); whether it fails a started run.
    bool takeWaitingErrors();
    // Writes a debug trace line of at most 511 characters when tracing is on.
    void traceText(const char* what, std::wstring_view text);

    // The engine thread, its pipe threads and the output lines (CCImageProcessorEngine.cpp).
    void EngineThreadProc();
    void InputWriterProc(scanframe::EngineLink& link, const std::atomic<bool>& stop);
    void OutputReaderProc(scanframe::EngineLink& link, const std::atomic<bool>& stop);
    void ErrorReaderProc(scanframe::EngineLink& link, const std::atomic<bool>& stop);
    // Writes what the input pipe takes now (m_cs held).
    scanframe::EngineInput::Push pumpInput(scanframe::EngineLink& link);
    // Handles a chunk of the output (reading_'s turn).
    void takeOutput(scanframe::EngineLink& link, const std::wstring& chunk, const std::atomic<bool>& stop);
    scanframe::OutputReading::Handle outputHandler();
    void ProcessOutputLines(const std::atomic<bool>& stop);
    // Handles one line of output of the given epoch; false to look at it again later.
    bool HandleOutputLine(const std::wstring& line, unsigned long epoch);
    void HandleMarkerLine(const std::wstring& line);
    // Empties the channel after the engine ended.
    void resetChannel();

    scanframe::HelperModule::ObjectLock moduleLock_;
    std::recursive_mutex m_cs;
    std::condition_variable_any changed_;         // notified whenever the channel changes
    std::condition_variable_any inputReady_;      // notified when a text is handed to the writer
                                                  // and when a run's end is to be announced
    std::shared_ptr<scanframe::EngineLink> link_; // the run going now (m_cs)
    scanframe::OutputReading reading_;            // who reads the output now: a caller or the reader thread
    scanframe::EngineHost engine_;                // m_hEngineThread and the runs it supervised
    bool engineRunning_ = false;                  // m_hEngineThread set and not yet ended (m_cs)
    bool stopping_ = false;                       // StopProcessing waits for the engine (m_cs)
    bool m_bCompletionPending = false;
    bool m_bCompletionFired = false;
    bool m_bCompletionEnded = false; // the pending completion came from the run's completion line
    int handlingOutput_ = 0;         // output chunks whose lines are being handled (m_cs)
    HRESULT m_hrCompletion = 0;
    EngineChannel m_channel;
    ProgressStack m_progress; // reading_'s turn
    bool m_bTrace = false;
    plat::com::ConnectionPoint events_;
};
