// The Kiln object's jobs: starting, cancelling and performing steps, the paper check, and the
// advance of a job as its steps complete, with the capability query's end.
#include "CKiln.h"

#include "CEngGetCaps.h"
#include "CEngProc.h"
#include "CEngSave.h"
#include "CEngScan.h"
#include "CEngStitch.h"
#include "CPropertyBag.h"
#include "DebugTrace.h"
#include "FilePath.h"
#include "ResultTree.h"
#include "plat/folders.h"

#include <filesystem>

namespace imagemill {

namespace {

// A BSTR value, null when there is no text.
VARIANT textValue(const BSTR& text)
{
    return VARIANT(text);
}

} // namespace

// Starts the first step of a job; the job goes on through the engines' events.
HRESULT CKiln::Start(LONG lFlags)
{
    HRESULT hr = S_OK;
    const char* const method = "CKiln::Start";
    TraceScope scope(method, nullptr, m_bTrace, &hr, this);
    scope.Print(L"lFlags=%ls\n", ActionsText(lFlags).c_str());
    if (FAILED(hr = CheckIdle(method, lFlags, L"\n")))
        return hr;
    if ((lFlags & Kiln::Action_GetCaps) && (lFlags & ~static_cast<LONG>(Kiln::Action_GetCaps))) {
        Diagnostic(
            L"ERROR: %hs\n Method is called with argument=%ls\nAction_GetCaps must be specified with no "
            L"other flags.\n",
            method, ActionsText(lFlags).c_str());
        return hr = E_INVALIDARG;
    }
    if (((lFlags & Kiln::Action_GetCaps) && m_pGetCaps->AppKey().empty()) ||
        ((lFlags & Kiln::Action_Scan) && m_pScan->AppKey().empty())) {
        Diagnostic(
            L"ERROR: %hs\n Method is called with argument=%ls\nSetAppKey() with path to parameters storied "
            L"by Vessick.exe must be called first.\n",
            method, ActionsText(lFlags).c_str());
        return hr = E_FAIL;
    }
    m_Chain.clear();
    if (lFlags == Kiln::Action_GetCaps) {
        m_pGetCaps->Reset();
        m_Chain.push_back(m_pGetCaps.get());
        hr = m_pGetCaps->Prepare();
        if (SUCCEEDED(hr))
            hr = m_pGetCaps->Start(false);
        if (SUCCEEDED(hr))
            m_lRunningActions = Kiln::Action_GetCaps;
        return hr;
    }
    for (int id : {EngID_Scan, EngID_Stitch, EngID_Proc, EngID_Save})
        Engine(id)->Reset();
    const std::pair<LONG, CEngAbs*> steps[] = {{Kiln::Action_Scan, m_pScan.get()},
                                               {Kiln::Action_Stitch, m_pStitch.get()},
                                               {Kiln::Action_Proc, m_pProc.get()},
                                               {Kiln::Action_Save, m_pSave.get()}};
    for (const auto& [bit, engine] : steps)
        if (lFlags & bit)
            m_Chain.push_back(engine);
    CEngAbs* first = nullptr;
    bool lastBatch = false;
    LONG running = 0;
    if (lFlags == Kiln::Action_Save) {
        first = m_pSave.get();
        lastBatch = true;
        running = Kiln::Action_Save;
    } else if (lFlags & Kiln::Action_Scan) {
        first = m_pScan.get();
        running = lFlags & 0x17;
    } else if (lFlags & Kiln::Action_Stitch) {
        first = m_pStitch.get();
        running = lFlags & 0x16;
    } else if (lFlags & Kiln::Action_Proc) {
        first = m_pProc.get();
        running = lFlags & 6;
    }
    if (!first)
        return hr = S_OK;
    hr = first->Start(lastBatch);
    if (SUCCEEDED(hr))
        m_lRunningActions = running;
    return hr;
}

// Stops the running steps; the job ends through their completion events.
HRESULT CKiln::Cancel()
{
    HRESULT hr = S_OK;
    const char* const method = "CKiln::Cancel";
    TraceScope scope(method, nullptr, m_bTrace, &hr, this);
    if (FAILED(hr = CheckInitialized(method)))
        return hr;
    if (m_lRunningActions == 0) {
        Diagnostic(L"ERROR: %hs() Method is called. However no action is being performed at now.\n", method);
        hr = S_FALSE;
    }
    const std::pair<LONG, CEngAbs*> steps[] = {{Kiln::Action_Scan, m_pScan.get()},
                                               {Kiln::Action_Stitch, m_pStitch.get()},
                                               {Kiln::Action_Proc, m_pProc.get()},
                                               {Kiln::Action_Save, m_pSave.get()}};
    for (const auto& [bit, engine] : steps)
        if (m_lRunningActions & bit)
            engine->Cancel();
    return hr;
}

// Runs "CheckPaper.lua" synchronously: S_OK when it reports "Paper LOADED", else S_FALSE.
HRESULT CKiln::CheckPaperLoaded()
{
    HRESULT hr = S_OK;
    const char* const method = "CKiln::CheckPaperLoaded";
    TraceScope scope(method, nullptr, m_bTrace, &hr, this);
    if (FAILED(hr = CheckInitialized(method)))
        return hr;
    if (m_lRunningActions & (Kiln::Action_Scan | Kiln::Action_GetCaps)) {
        Diagnostic(L"ERROR: %hs\n Method cannot be called while the object is busy with action=%ls.", method,
                   ActionsText(m_lRunningActions).c_str());
        return hr = E_FAIL;
    }
    if (m_pScan->AppKey().empty()) {
        Diagnostic(L"ERROR: %hs\n Method is called.\nSetAppKey() with path to parameters storied by "
                   L"Vessick.exe must "
                   L"be called first.\n",
                   method);
        return hr = E_FAIL;
    }
    // A template that cannot be loaded fails the check instead of running the one before.
    if (!m_pGetCaps->LoadScript(L"CheckPaper.lua"))
        return hr = E_FAIL;
    BSTR output, error;
    hr = m_pGetCaps->RunScript(output, error);
    if (FAILED(hr))
        return hr;
    if (output.str().find(L"Paper LOADED") == std::wstring::npos)
        hr = S_FALSE;
    return hr;
}

// One synchronous step of the Stitch, Proc or Save engine.
HRESULT CKiln::Perform(LONG lFlags)
{
    HRESULT hr = S_OK;
    const char* const method = "CKiln::Perform";
    TraceScope scope(method, nullptr, m_bTrace, &hr, this);
    scope.Print(L"lFlags=%ls\n", ActionsText(lFlags).c_str());
    if (FAILED(hr = CheckIdle(method, lFlags, L"")))
        return hr;
    CEngAbs* engine = lFlags == Kiln::Action_Stitch ? static_cast<CEngAbs*>(m_pStitch.get())
                      : lFlags == Kiln::Action_Proc ? static_cast<CEngAbs*>(m_pProc.get())
                      : lFlags == Kiln::Action_Save ? static_cast<CEngAbs*>(m_pSave.get())
                                                    : nullptr;
    if (!engine) {
        Diagnostic(L"ERROR: %hs\n Method is called with argument=%ls\nEither Action_Stitch or Action_Proc or "
                   L"Action_Save can be specified.",
                   method, ActionsText(lFlags).c_str());
        return hr = E_INVALIDARG;
    }
    m_Chain.assign(1, engine);
    m_lRunningActions = lFlags;
    BSTR output, error;
    hr = engine->RunSync(output, error);
    m_lRunningActions = 0;
    Fire_Completed(engine->Result(), VARIANT::fromError(engine->Result()), textValue(output),
                   textValue(error));
    return hr;
}

// Empties the file lists of the engines of the current chain.
HRESULT CKiln::CleanParams(LONG lFlags)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::CleanParams", nullptr, m_bTrace, &hr, this);
    scope.Print(L"lFlags=%ls\n", ActionsText(lFlags).c_str());
    for (CEngAbs* engine : m_Chain) {
        engine->InputFiles().clear();
        engine->NewOutputFiles().clear();
        engine->AllOutputFiles().clear();
    }
    return hr;
}

// A step's end: 100 % for a clean one, then the capability completion or the job advance.
void CKiln::OnCompleted(int id, HRESULT hrIE)
{
    if (hrIE == 0 && ActionOf(id))
        Fire_Progress(ActionOf(id), 100.0);
    bool ended = true;
    if (id == EngID_GetCaps)
        OnGetCaps();
    else
        ended = AdvanceJob(id);
    if (!ended)
        return;
    m_lRunningActions = 0;
    for (CEngAbs* engine : m_Chain)
        engine->Reset();
    m_Chain.clear();
}

// Starts the next step that has input, or completes the job and reports it. A step is asked for
// its last batch once every step before it has completed, so a step that waits for all its input
// (a multi-page save) starts then; a step that cannot start ends the job with its failure.
bool CKiln::AdvanceJob(int id)
{
    CEngAbs* reporting = InChain(id);
    bool ok = reporting ? reporting->Result() >= 0 : true;
    bool allDone = true;
    for (CEngAbs* engine : m_Chain) {
        allDone = allDone && engine->IsCompleted();
        if (allDone)
            ok = ok && engine->Result() >= 0;
    }
    HRESULT startFailure = S_OK;
    if (ok) {
        bool before = true; // every step before this one has completed
        for (CEngAbs* engine : m_Chain) {
            const bool earlierDone = before;
            before = before && engine->IsCompleted() && !engine->IsRunning();
            if (engine->InputFiles().empty())
                continue;
            if (allDone) {
                if (engine->Start(true) == S_OK)
                    return false;
            } else if (!engine->IsRunning()) {
                HRESULT hr = engine->Start(earlierDone);
                ok = false;
                if (FAILED(hr)) {
                    reporting = engine;
                    startFailure = hr;
                    break;
                }
            }
        }
        if (!ok && !allDone && SUCCEEDED(startFailure))
            return false;
    }
    for (const std::wstring& path : m_TempFiles) {
        std::error_code ec;
        std::filesystem::remove(FilePath(path), ec);
    }
    m_TempFiles.clear();
    if (!reporting) {
        for (CEngAbs* engine : m_Chain)
            if (engine->Result() < 0) {
                reporting = engine;
                break;
            }
        if (!reporting && !m_Chain.empty())
            reporting = m_Chain.back();
    }
    if (!reporting) {
        Fire_Completed(E_POINTER, VARIANT::fromError(E_POINTER), VARIANT(BSTR()), VARIANT(BSTR()));
        return true;
    }
    const HRESULT result = FAILED(startFailure) ? startFailure : reporting->Result();
    Fire_Completed(result, VARIANT::fromError(result), textValue(reporting->OutputText()),
                   textValue(reporting->ErrorText()));
    return true;
}

// Stores the query's bags (with the default destination, prefix and preview) and raises OnGetCaps.
void CKiln::OnGetCaps()
{
    HRESULT hrAction = m_pGetCaps->Result();
    VARIANT caps, pars;
    if (hrAction < 0) {
        caps = VARIANT::fromError(hrAction);
    } else {
        ComPtr<IPropertyBag> capsBag, parsBag;
        m_pGetCaps->GetResult(capsBag, parsBag);
        if (capsBag && parsBag) {
            ComPtr<IPropertyBag> clone;
            if (SUCCEEDED(CloneBag(capsBag.get(), clone)))
                m_pCaps = clone;
            caps = VARIANT(ComPtr<IUnknown>(capsBag.get()));
            VARIANT dest(WidePath(plat::tempDir()) + L"/"), prefix(L"tmp"), preview(L"false");
            parsBag->Write(L"DestFolder", &dest);
            parsBag->Write(L"FileNamePrefix", &prefix);
            parsBag->Write(L"Preview", &preview);
            if (SUCCEEDED(CloneBag(parsBag.get(), clone)))
                m_pScanPars = clone;
            pars = VARIANT(ComPtr<IUnknown>(parsBag.get()));
            if (m_bTrace) {
                VARIANT ignored;
                WriteDebugLines(L"Capabilities:\n");
                capsBag->Read(L"^Trace", &ignored, nullptr);
                WriteDebugLines(L"Parameters:\n");
                parsBag->Read(L"^Trace", &ignored, nullptr);
            }
        }
    }
    Fire_GetCaps(hrAction, std::move(caps), std::move(pars), textValue(m_pGetCaps->OutputText()),
                 textValue(m_pGetCaps->ErrorText()));
}

} // namespace imagemill
