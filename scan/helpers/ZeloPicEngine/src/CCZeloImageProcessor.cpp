// The Zelo image processor's methods: set-up, runs, completion, output and stopping.
#include "CCZeloImageProcessor.h"

#include "frame/CompletionReport.h"
#include "frame/ImageProcessorCalls.h"
#include "plat/trace.h"

#include <chrono>

namespace {

const wchar_t* const kMutexName = L"_##=ZeloImageMutex=##_";

} // namespace

// Opens the user-wide lock; no engine starts yet.
CCZeloImageProcessor::CCZeloImageProcessor(IUnknown* outer)
    : AggregatableObject(outer), moduleLock_(zeloPicEngineModule()),
      events_(controllingUnknown(), DIID__IZeloImageProcessorEvents_CALDER)
{
    mutexOk_ = mutex_.create(kMutexName) == ERROR_SUCCESS;
}

// Every thread has been joined by FinalRelease.
CCZeloImageProcessor::~CCZeloImageProcessor() = default;

// Stops the engine; one that ignores "exit" is ended, and every thread is joined before the object goes.
void CCZeloImageProcessor::FinalRelease()
{
    StopProcessing();
    engine_.endAll();
    events_.clear();
}

// Waits for the user-wide lock with the method's trace lines.
bool CCZeloImageProcessor::acquire(const char* method)
{
    plat::tracef("CCZeloImageProcessor::%s: Calling m_hMutex ? WaitForSingleObject(m_hMutex=%p, "
                 "ZELO_IMGEN_MUTEX_TIMEOUT=%ld) : WAIT_TIMEOUT;",
                 method, static_cast<void*>(&mutex_), static_cast<long>(ZELO_IMGEN_MUTEX_TIMEOUT));
    long result = 258;
    if (mutexOk_) {
        plat::MutexWait w = mutex_.wait(ZELO_IMGEN_MUTEX_TIMEOUT);
        result = w == plat::MutexWait::acquired ? 0 : w == plat::MutexWait::abandoned ? 0x80 : 258;
    }
    plat::tracef("CCZeloImageProcessor::%s: WaitResult=%ld", method, result);
    return result == 0 || result == 0x80;
}

// Releases the user-wide lock.
void CCZeloImageProcessor::releaseMutex()
{
    mutex_.release();
}

// Prepares one run without starting it.
HRESULT CCZeloImageProcessor::SetUpProcessing(const BSTR& strCommandLine, const BSTR& strCompletion,
                                              LONG dwResID)
{
    if (strCommandLine.length() == 0 || strCommandLine.length() > kMaxScript)
        return E_INVALIDARG;
    {
        std::lock_guard g(bufLock_);
        p_buf.b_in = p_buf.b_out = p_buf.b_err = p_buf.b_notify = false;
        p_buf.dw_search_pos = 0;
        p_buf.sz_out.clear();
        ++p_buf.outputEpoch;
        p_buf.sz_err.clear();
        p_buf.sz_in = strCommandLine.str();
        p_buf.failed.reset();
        p_buf.last.reset();
    }
    if (strCompletion.length() == 0)
        return S_OK;
    if (!acquire("SetUpProcessing")) {
        plat::trace("CCZeloImageProcessor::SetUpProcessing: Access is denied");
        return E_ACCESSDENIED;
    }
    {
        std::lock_guard g(bufLock_);
        p_buf.v_completion.assign(1, strCompletion.str());
        p_buf.v_res_id.assign(1, dwResID);
        p_buf.dw_step_count = 1;
    }
    releaseMutex();
    return S_OK;
}

// Appends one more step.
HRESULT CCZeloImageProcessor::AddCompletionString(const BSTR& strCompletion, LONG dwResID)
{
    std::lock_guard g(bufLock_);
    p_buf.v_completion.push_back(strCompletion.str());
    p_buf.v_res_id.push_back(dwResID);
    ++p_buf.dw_step_count;
    return S_OK;
}

// A script and a first completion string are prepared.
bool CCZeloImageProcessor::runnable()
{
    std::lock_guard g(bufLock_);
    return !p_buf.sz_in.empty() && !p_buf.v_completion.empty() && !p_buf.v_completion.front().empty();
}

// Hands the prepared script to the engine with events on.
HRESULT CCZeloImageProcessor::StartProcessing()
{
    RunPictor();
    if (!runnable()) {
        plat::trace("CCZeloImageProcessor::StartProcessing: Invalid argument");
        return E_INVALIDARG;
    }
    {
        std::lock_guard g(bufLock_);
        p_buf.b_in = true;
        p_buf.b_notify = true;
        p_buf.completedFired = false;
        handInput();
    }
    return S_OK;
}

// Hands the prepared script to the engine without events and polls for its end: the report of its
// last step, or of one that did not succeed. The stdout thread may not have advanced the queue yet
// when a look sees a step's report, so each look reads the whole chain from the output.
HRESULT CCZeloImageProcessor::PerformProcessing(LONG dwTime)
{
    RunPictor();
    if (!runnable())
        return E_INVALIDARG;
    {
        std::lock_guard g(bufLock_);
        p_buf.b_notify = false;
        p_buf.b_in = true;
        handInput();
    }
    return scanframe::pollCompletion(
        dwTime, [this](LONG* done) { return completion(done, true); },
        [this](std::chrono::steady_clock::time_point until) { awaitOutput(until); });
}

// Whether the current step has reported, and how.
HRESULT CCZeloImageProcessor::IsCompleted(LONG* pdwResult)
{
    return completion(pdwResult, false);
}

// Whether the current step (or with wholeChain every queued step, in order) has reported, and how.
HRESULT CCZeloImageProcessor::completion(LONG* pdwResult, bool wholeChain)
{
    if (!pdwResult) {
        plat::trace("CCZeloImageProcessor::IsCompleted: pdwResult is null");
        return E_INVALIDARG;
    }
    *pdwResult = 0;
    {
        std::lock_guard g(bufLock_);
        if (!p_buf.b_out) {
            plat::trace("CCZeloImageProcessor::IsCompleted: !p_buf.b_out");
            return E_PENDING;
        }
    }
    if (!acquire("IsCompleted")) {
        plat::trace("CCZeloImageProcessor::IsCompleted: Access Denied");
        return E_ACCESSDENIED;
    }
    HRESULT hr = E_PENDING;
    {
        std::lock_guard g(bufLock_);
        if (p_buf.failed) {
            hr = *p_buf.failed;
            *pdwResult = 1;
        } else if (p_buf.v_completion.empty() || p_buf.v_completion.front().empty()) {
            hr = p_buf.last.value_or(S_OK);
            *pdwResult = 1;
        } else if (p_buf.dw_search_pos >= 0 &&
                   static_cast<std::size_t>(p_buf.dw_search_pos) <= p_buf.sz_out.size()) {
            const auto from = static_cast<std::size_t>(p_buf.dw_search_pos);
            if (auto status = wholeChain
                                  ? scanframe::findChainReport(p_buf.sz_out, from, p_buf.v_completion)
                                  : scanframe::findReport(p_buf.sz_out, from, p_buf.v_completion.front())) {
                hr = *status;
                *pdwResult = 1;
            }
        }
    }
    releaseMutex();
    plat::tracef("CCZeloImageProcessor::IsCompleted: hres:%ld, *pdwResult:%d", static_cast<long>(hr),
                 static_cast<int>(*pdwResult));
    return hr;
}

// The output collected since the set-up; the collected output and the step queue are cleared.
HRESULT CCZeloImageProcessor::GetOutput(BSTR* pstrOutput)
{
    {
        std::lock_guard g(bufLock_);
        if (pstrOutput && pstrOutput->isNull())
            *pstrOutput = BSTR(p_buf.sz_out);
        p_buf.sz_out.clear();
        ++p_buf.outputEpoch;
        p_buf.b_out = false;
        p_buf.dw_search_pos = 0;
        p_buf.b_notify = false;
    }
    if (!acquire("GetOutput")) {
        plat::trace("CCZeloImageProcessor::GetOutput: Access Is Denied");
        return E_ACCESSDENIED;
    }
    {
        std::lock_guard g(bufLock_);
        p_buf.v_completion.clear();
        p_buf.dw_step_count = 0;
        p_buf.failed.reset();
        p_buf.last.reset();
    }
    releaseMutex();
    return S_OK;
}

// The error text collected since the last reset, then cleared.
HRESULT CCZeloImageProcessor::GetError(BSTR* pstrError)
{
    std::lock_guard g(bufLock_);
    if (pstrError && pstrError->isNull())
        *pstrError = BSTR(p_buf.sz_err);
    p_buf.sz_err.clear();
    p_buf.b_err = false;
    return S_OK;
}

// Sends extra text to the engine and waits up to 3 seconds for it to be taken.
HRESULT CCZeloImageProcessor::AddScript(const BSTR& strScript)
{
    RunPictor();
    if (strScript.length() == 0 || strScript.length() > kMaxScript)
        return E_INVALIDARG;
    {
        std::lock_guard g(bufLock_);
        if (p_buf.b_in)
            return E_PENDING;
        p_buf.sz_in = strScript.str();
        p_buf.b_in = true;
        handInput();
    }
    waitState([this] { return !p_buf.b_in; }, 3000);
    return S_OK;
}

// Asks the engine to abandon its work.
HRESULT CCZeloImageProcessor::CancelProcessing()
{
    return AddScript(BSTR(L"cancel\n"));
}

// Sends "exit\n" and waits up to 30 seconds for the engine thread. The user-wide lock is held only
// to hand the text over, so other processors go on meanwhile.
HRESULT CCZeloImageProcessor::StopProcessing()
{
    if (!acquire("StopProcessing"))
        return S_OK;
    {
        std::lock_guard g(bufLock_);
        if (!engineRunning_) {
            plat::trace("CCZeloImageProcessor::StopProcessing: m_hThread is NULL");
            releaseMutex();
            return S_FALSE;
        }
        p_buf.sz_out.clear();
        ++p_buf.outputEpoch;
        p_buf.sz_err.clear();
        p_buf.b_out = p_buf.b_err = false;
        p_buf.sz_in = L"exit\n";
        p_buf.b_in = true;
        stopping_ = true;
        handInput();
    }
    releaseMutex();
    plat::tracef("CCZeloImageProcessor::StopProcessing: Calling WaitForSingleObject(m_hThread=%p, 30000);",
                 static_cast<void*>(&engine_));
    bool ended = engine_.thread().waitFor(30000);
    plat::tracef("CCZeloImageProcessor::StopProcessing: WaitResult=%ld", ended ? 0L : 258L);
    std::lock_guard g(bufLock_);
    stopping_ = false;
    if (ended) {
        p_buf.sz_in.clear();
        p_buf.sz_out.clear();
        ++p_buf.outputEpoch;
        p_buf.sz_err.clear();
        p_buf.b_in = p_buf.b_out = p_buf.b_err = p_buf.b_notify = false;
    }
    return S_OK;
}

// Starts the engine thread when none runs.
void CCZeloImageProcessor::RunPictor()
{
    if (!acquire("RunPictor"))
        return;
    {
        std::lock_guard g(bufLock_);
        if (!engineRunning_ && !stopping_) {
            engineRunning_ = true;
            engine_.thread().start([this] { StartEngineProcess(); });
        }
    }
    releaseMutex();
}

// Waits for a change of the state until done, at most limitMs.
bool CCZeloImageProcessor::waitState(const std::function<bool()>& done, std::uint64_t limitMs)
{
    return scanframe::waitOnClock(
        [&] {
            std::lock_guard g(bufLock_);
            return done();
        },
        limitMs);
}

// EvCompleted, once per started run.
void CCZeloImageProcessor::fireCompleted(HRESULT hr)
{
    {
        std::lock_guard g(bufLock_);
        if (p_buf.completedFired)
            return;
        p_buf.completedFired = true;
    }
    plat::tracef("CCZeloImageProcessor:StdOutThread: Fire_EvCompleted(hres=%ld[0x%x])", static_cast<long>(hr),
                 static_cast<unsigned>(hr));
    events_.fire(DISPID_ZELO_EVCOMPLETED, {VARIANT(LONG(hr))});
}

// EvProgressChanged with the step's percentage first, the total second and the result id third.
void CCZeloImageProcessor::fireProgress(LONG percent, LONG total, LONG resId)
{
    // fire() reverses its arguments into rgvarg: the last given lands at rgvarg[0].
    events_.fire(DISPID_ZELO_EVPROGRESSCHANGED, {VARIANT(resId), VARIANT(total), VARIANT(percent)});
}

// Late-bound calls of the interface.
HRESULT CCZeloImageProcessor::InvokeMember(const plat::com::MemberInfo& member,
                                           const plat::com::DispatchArgs& args, VARIANT* result)
{
    if (auto hr = scanframe::invokeCommon(*this, member.id, args, result))
        return *hr;
    if (member.id == 3)
        return SetUpProcessing(args.text(0), args.text(1), args.number(2));
    return AddCompletionString(args.text(0), args.number(1));
}

// The one connection point, for _IZeloImageProcessorEvents_CALDER.
HRESULT CCZeloImageProcessor::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&events_}, points);
}

// The connection point of _IZeloImageProcessorEvents_CALDER.
HRESULT CCZeloImageProcessor::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&events_}, riid, point);
}
