// The PictorBroker image processor's methods: set-up, runs, completion, output and stopping.
#include "CCImageProcessor.h"

#include "frame/CompletionReport.h"
#include "frame/ImageProcessorCalls.h"
#include "imagemill/IniSwitch.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <chrono>
#include <thread>

// Reads the trace switch from PictorBroker.ini beside the library; no engine starts yet.
CCImageProcessor::CCImageProcessor(IUnknown* outer)
    : AggregatableObject(outer), moduleLock_(pictorBrokerModule()),
      events_(controllingUnknown(), DIID__IImageProcessorEvents)
{
    m_bTrace = imagemill::ReadModuleIniInt(L"Trace", L"Lua", 0,
                                           reinterpret_cast<const void*>(&pictorBrokerModule)) != 0;
}

// Every thread has been joined by FinalRelease.
CCImageProcessor::~CCImageProcessor() = default;

// Stops the engine; one that ignores "exit" is ended, and every thread is joined before the object goes.
void CCImageProcessor::FinalRelease()
{
    StopProcessing();
    engine_.endAll();
    events_.clear();
}

// Prepares one run without starting it.
HRESULT CCImageProcessor::SetUpProcessing(const BSTR& strCommandLine, const BSTR& strCompletion)
{
    if (strCommandLine.length() == 0)
        return E_INVALIDARG;
    std::lock_guard g(m_cs);
    m_bCompletionFired = m_bCompletionPending = m_bCompletionEnded = false;
    m_hrCompletion = 0;
    EngineChannel& c = m_channel;
    c.bInputPending = false;
    c.bErrorReceived = false;
    c.bEventsActive = false;
    c.strInput = strCommandLine.str();
    c.nSearchPos = 0;
    c.strOutput.clear();
    ++c.outputEpoch;
    c.strError.clear();
    c.failed.reset();
    c.last.reset();
    if (strCompletion.length() != 0) {
        c.Completions.assign(1, strCompletion.str());
        c.MessagePrefixes.clear();
        c.ProgressPrefixes.clear();
    }
    return S_OK;
}

// A script and a first completion string.
bool CCImageProcessor::runnable()
{
    std::lock_guard g(m_cs);
    const EngineChannel& c = m_channel;
    return !c.strInput.empty() && !c.Completions.empty() && !c.Completions.front().empty();
}

// Hands the script to the engine with events on.
HRESULT CCImageProcessor::StartProcessing()
{
    StartEngine();
    {
        std::lock_guard g(m_cs);
        if (!runnable())
            return E_INVALIDARG;
        m_channel.bInputPending = true;
        m_channel.bEventsActive = true;
        handInput();
    }
    return S_OK;
}

// Hands the script to the engine without events and polls for its end.
HRESULT CCImageProcessor::PerformProcessing(LONG dwTime)
{
    StartEngine();
    {
        std::lock_guard g(m_cs);
        if (!runnable())
            return E_INVALIDARG;
        m_channel.bEventsActive = false;
        m_channel.bInputPending = true;
        handInput();
    }
    return scanframe::pollCompletion(
        dwTime, [this](LONG* done) { return IsCompleted(done); },
        [this](std::chrono::steady_clock::time_point until) { awaitOutput(until); });
}

// Whether the first completion string has reported, and how.
HRESULT CCImageProcessor::IsCompleted(LONG* pdwResult)
{
    if (!pdwResult)
        return E_INVALIDARG;
    *pdwResult = 0;
    std::lock_guard g(m_cs);
    const EngineChannel& c = m_channel;
    if (c.strOutput.empty())
        return E_PENDING;
    if (c.failed) {
        *pdwResult = 1;
        return *c.failed;
    }
    if (c.Completions.empty() || c.Completions.front().empty()) {
        *pdwResult = 1;
        return c.last.value_or(S_OK);
    }
    if (c.nSearchPos > c.strOutput.size())
        return E_PENDING;
    auto status = scanframe::findReport(c.strOutput, c.nSearchPos, c.Completions.front());
    if (!status)
        return E_PENDING;
    *pdwResult = 1;
    return *status;
}

// Everything the engine printed since the set-up; the run's bookkeeping ends.
HRESULT CCImageProcessor::GetOutput(BSTR* pstrOutput)
{
    std::lock_guard g(m_cs);
    HRESULT hr = E_INVALIDARG;
    if (pstrOutput && pstrOutput->isNull()) {
        *pstrOutput = BSTR(m_channel.strOutput);
        hr = S_OK;
    }
    m_channel.nSearchPos = 0;
    m_channel.strOutput.clear();
    ++m_channel.outputEpoch;
    m_channel.bEventsActive = false;
    m_channel.Completions.clear();
    m_channel.failed.reset();
    m_channel.last.reset();
    return hr;
}

// The engine's error text since the set-up, then cleared.
HRESULT CCImageProcessor::GetError(BSTR* pstrError)
{
    std::lock_guard g(m_cs);
    HRESULT hr = E_INVALIDARG;
    if (pstrError && pstrError->isNull()) {
        *pstrError = BSTR(m_channel.strError);
        hr = S_OK;
    }
    m_channel.strError.clear();
    m_channel.bErrorReceived = false;
    return hr;
}

// Sends "exit\n" and waits up to 30 seconds for the engine thread.
HRESULT CCImageProcessor::StopProcessing()
{
    {
        std::lock_guard g(m_cs);
        if (!engineRunning_)
            return S_FALSE;
        EngineChannel& c = m_channel;
        c.nSearchPos = 0;
        c.strOutput.clear();
        ++c.outputEpoch;
        c.strError.clear();
        c.bErrorReceived = false;
        c.strInput = L"exit\n";
        c.bInputPending = true;
        stopping_ = true;
        handInput();
    }
    bool ended = engine_.thread().waitFor(30000);
    std::lock_guard g(m_cs);
    stopping_ = false;
    if (ended)
        m_channel.clearRun();
    return S_OK;
}

// Asks the engine to abandon its work.
HRESULT CCImageProcessor::CancelProcessing()
{
    return AddScript(BSTR(L"cancel\n"));
}

// Sends a text to the engine and waits up to 3 seconds for the writer to take it.
HRESULT CCImageProcessor::AddScript(const BSTR& strScript)
{
    StartEngine();
    if (strScript.length() == 0)
        return E_INVALIDARG;
    {
        std::lock_guard g(m_cs);
        if (m_channel.bInputPending)
            return E_PENDING;
        m_channel.strInput = strScript.str();
        m_channel.bInputPending = true;
        handInput();
    }
    scanframe::waitOnClock(
        [this] {
            std::lock_guard g(m_cs);
            return !m_channel.bInputPending;
        },
        3000);
    return S_OK;
}

// Appends a completion string; any string, never a failure.
HRESULT CCImageProcessor::AddCompletionString(const BSTR& strCompletion)
{
    std::lock_guard g(m_cs);
    m_channel.Completions.push_back(strCompletion.str());
    return S_OK;
}

// Appends a message prefix; any string, never a failure.
HRESULT CCImageProcessor::AddMessagePrefix(const BSTR& strPrefix)
{
    std::lock_guard g(m_cs);
    m_channel.MessagePrefixes.push_back(strPrefix.str());
    return S_OK;
}

// Appends a progress prefix; any string, never a failure.
HRESULT CCImageProcessor::AddProgressPrefix(const BSTR& strPrefix)
{
    std::lock_guard g(m_cs);
    m_channel.ProgressPrefixes.push_back(strPrefix.str());
    return S_OK;
}

// Starts the engine thread when none runs and the object is not stopping.
void CCImageProcessor::StartEngine()
{
    std::lock_guard g(m_cs);
    if (engineRunning_ || stopping_)
        return;
    engineRunning_ = true;
    engine_.thread().start([this] { EngineThreadProc(); });
}

// The first failure stays; a later status replaces only a success.
void CCImageProcessor::FlagCompletion(HRESULT hr, bool ended)
{
    std::lock_guard g(m_cs);
    if (m_bCompletionFired)
        return;
    if (!m_bCompletionPending || !FAILED(m_hrCompletion))
        m_hrCompletion = hr;
    m_bCompletionPending = true;
    m_bCompletionEnded = m_bCompletionEnded || ended;
}

bool CCImageProcessor::endToAnnounce() const
{
    return m_bCompletionPending && !m_bCompletionFired && m_bCompletionEnded && handlingOutput_ == 0;
}

// Fires EvCompleted with the flagged status, once per run. A run's end goes out at once: its lines
// have been handled, and the error text the engine wrote before them is taken off its pipe first. A
// failure only the error text told of waits a moment for what the run still writes.
void CCImageProcessor::AnnounceCompletion()
{
    HRESULT hr;
    bool ended;
    {
        std::lock_guard g(m_cs);
        if (m_bCompletionFired || !m_bCompletionPending || (m_bCompletionEnded && handlingOutput_ > 0))
            return;
        // The first failure stays, as FlagCompletion keeps it.
        if (m_bCompletionEnded && takeWaitingErrors() && !FAILED(m_hrCompletion))
            m_hrCompletion = E_FAIL;
        m_bCompletionFired = true;
        hr = m_hrCompletion;
        ended = m_bCompletionEnded;
    }
    if (!ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    events_.fire(DISPID_COMPLETED, {VARIANT(LONG(hr))});
}

// A trace line of the engine traffic, cut at 511 characters.
void CCImageProcessor::traceText(const char* what, std::wstring_view text)
{
    if (!m_bTrace)
        return;
    std::string line = std::string(what) + plat::toUtf8(text);
    std::wstring wide = plat::fromUtf8(line);
    if (wide.size() > 511)
        wide.resize(511);
    plat::trace(std::wstring_view(wide));
}

// Late-bound calls of the interface.
HRESULT CCImageProcessor::InvokeMember(const plat::com::MemberInfo& member,
                                       const plat::com::DispatchArgs& args, VARIANT* result)
{
    if (auto hr = scanframe::invokeCommon(*this, member.id, args, result))
        return *hr;
    switch (member.id) {
    case 3:
        return SetUpProcessing(args.text(0), args.text(1));
    case 9:
        return AddCompletionString(args.text(0));
    case 11:
        return AddMessagePrefix(args.text(0));
    default:
        return AddProgressPrefix(args.text(0));
    }
}

// The one connection point, for _IImageProcessorEvents.
HRESULT CCImageProcessor::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&events_}, points);
}

// The connection point of _IImageProcessorEvents.
HRESULT CCImageProcessor::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&events_}, riid, point);
}
