// The script session's engine objects: creation with their sinks, synchronous runs on the
// acquisition engine, the single-step run and the release.
#include "Pixop.h"

#include "PixopMessages.h"

#include "plat/clock.h"
#include "plat/com_connection.h"
#include "plat/trace.h"

namespace {

// One log line of the runner.
void Log(const std::wstring& line)
{
    plat::trace(L"[Pixop] " + line);
}

// The connection point of the engine's events, or null.
ComPtr<IConnectionPoint> eventPoint(IZeloImageProcessor_CALDER* engine, const GUID& events)
{
    ComPtr<IConnectionPoint> point;
    if (!engine)
        return point;
    ComPtr<IConnectionPointContainer> container;
    if (engine->QueryInterface(IConnectionPointContainer::iid, container.putVoid()) != S_OK || !container)
        return point;
    container->FindConnectionPoint(events, point.put());
    return point;
}

// Creates one engine object with its sink posting the given messages; true when connected.
bool createEngine(HWND window, ComPtr<IZeloImageProcessor_CALDER>& engine, ComPtr<CZeloEventHandler>& sink,
                  unsigned long& cookie, UINT completion, UINT progress, UINT progressName)
{
    HRESULT hr = CoCreateInstance(CLSID_CZeloImageProcessor_CALDER, nullptr, CLSCTX_ALL, engine);
    if (hr != S_OK || !engine) {
        Log(L"CreateImageProcessor: the engine object failed, " + std::to_wstring(hr));
        return false;
    }
    sink = plat::com::makeObject<CZeloEventHandler>();
    sink->SetTargetWindow(window);
    sink->SetNotifyMessages(completion, progress, progressName);
    sink->SetEventSource(engine);
    ComPtr<IConnectionPoint> point = eventPoint(engine.get(), DIID__IZeloImageProcessorEvents_CALDER);
    DWORD c = 0;
    hr = point ? point->Advise(sink->GetUnknown(), &c) : E_FAIL;
    if (hr != S_OK) {
        Log(L"CreateImageProcessor: the sink did not connect, " + std::to_wstring(hr));
        return false;
    }
    cookie = c;
    return true;
}

} // namespace

// Both engine objects with their sinks.
bool CPixop::CreateImageProcessor()
{
    const PixopMessages& m = PixopMessages::get();
    bool first = createEngine(handle(), m_pPictor1st, m_pEngEventsHandler_1st, m_dwCookie, m.engineComplete,
                              m.progress, m.progressName);
    bool second = createEngine(handle(), m_pPictor2nd, m_pEngEventsHandler_2nd, m_dwCookie2nd, m.procComplete,
                               m.procProgress, m.procProgressName);
    return first && second;
}

// Runs the prepared script without completion messages and hands its output over.
long CPixop::PerformEngineProcessing(long dwTimeout, BSTR* pstrOutput)
{
    if (!m_pPictor1st)
        return E_FAIL;
    ComPtr<IConnectionPoint> point = eventPoint(m_pPictor1st.get(), DIID__IZeloImageProcessorEvents_CALDER);
    if (m_pEngEventsHandler_1st && m_dwCookie != 0 && point) {
        point->Unadvise(m_dwCookie);
        m_dwCookie = 0;
    }
    HRESULT hr = m_pPictor1st->PerformProcessing(dwTimeout);
    if (m_pEngEventsHandler_1st && point) {
        DWORD c = 0;
        if (point->Advise(m_pEngEventsHandler_1st->GetUnknown(), &c) == S_OK)
            m_dwCookie = c;
    }
    BSTR output;
    m_pPictor1st->GetOutput(&output);
    if (pstrOutput)
        *pstrOutput = output;
    return hr;
}

// One script with one completion name: TRUE when its step ended well.
int CPixop::ElementaryPictorExec(ComPtr<IZeloImageProcessor_CALDER> pImageProcessor, std::wstring strCommand,
                                 std::wstring strCompletion)
{
    if (!pImageProcessor)
        return FALSE;
    const std::wstring ok = strCompletion + L":OK", fail = strCompletion + L":FAIL",
                       cancelled = strCompletion + L":FALSE";
    if (HRESULT hr = pImageProcessor->SetUpProcessing(strCommand, strCompletion, 0); hr != S_OK)
        Log(L"ElementaryPictorExec: SetUpProcessing " + std::to_wstring(hr));
    if (HRESULT hr = pImageProcessor->StartProcessing(); hr != S_OK)
        Log(L"ElementaryPictorExec: StartProcessing " + std::to_wstring(hr));
    bool completed = false;
    for (int poll = 0; poll < 1200; ++poll) {
        plat::sleepMs(100);
        LONG done = 0;
        pImageProcessor->IsCompleted(&done);
        if (done) {
            completed = true;
            break;
        }
    }
    BSTR output;
    pImageProcessor->GetOutput(&output);
    const std::wstring& text = output.str();
    if (!text.empty() && text.find(ok) != std::wstring::npos)
        return TRUE;
    BSTR error;
    if (text.find(fail) != std::wstring::npos || text.find(cancelled) != std::wstring::npos) {
        if (pImageProcessor->GetError(&error) == S_OK) {
            Log(L"ElementaryPictorExec: " + error.str());
            return FALSE;
        }
    }
    pImageProcessor->GetError(&error);
    if (!error.str().empty()) {
        Log(L"ElementaryPictorExec: " + error.str());
        return FALSE;
    }
    // A step that never completed did not succeed, error text or not.
    if (!completed) {
        Log(L"ElementaryPictorExec: time-out of " + strCompletion);
        return FALSE;
    }
    return TRUE;
}

// Disconnects and releases the sink, then the engine object.
void CPixop::ReleasePictor(ComPtr<IZeloImageProcessor_CALDER>& pEngine, CZeloEventHandler* pSink,
                           const GUID& events, unsigned long dwCookie)
{
    if (!pEngine)
        return;
    if (pSink) {
        if (dwCookie != 0)
            if (ComPtr<IConnectionPoint> point = eventPoint(pEngine.get(), events))
                point->Unadvise(dwCookie);
        if (pSink == m_pEngEventsHandler_1st.get())
            m_pEngEventsHandler_1st.reset();
        else if (pSink == m_pEngEventsHandler_2nd.get())
            m_pEngEventsHandler_2nd.reset();
    }
    pEngine.reset();
}

// SetUpProcessing with the first name, AddCompletionString with the rest.
HRESULT CPixop::SetUpScript(IZeloImageProcessor_CALDER* engine, const std::wstring& text,
                            const std::vector<std::wstring>& completions, long resId)
{
    if (!engine || completions.empty())
        return E_FAIL;
    HRESULT hr = engine->SetUpProcessing(text, completions[0], resId);
    for (std::size_t i = 1; i < completions.size() && hr == S_OK; ++i)
        hr = engine->AddCompletionString(completions[i], resId);
    return hr;
}

// Sets up and runs a script on the acquisition engine.
HRESULT CPixop::RunScript(const std::wstring& text, const std::vector<std::wstring>& completions, long resId,
                          long timeout, std::wstring& output, bool stopOnSetUpFailure)
{
    output.clear();
    if (!m_pPictor1st)
        return E_FAIL;
    HRESULT hr = SetUpScript(m_pPictor1st.get(), text, completions, resId);
    if (hr != S_OK) {
        Log(L"RunScript: set-up " + std::to_wstring(hr));
        if (stopOnSetUpFailure)
            return hr;
    }
    BSTR out;
    hr = PerformEngineProcessing(timeout, &out);
    output = out.str();
    return hr;
}
