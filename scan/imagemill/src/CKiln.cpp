// The Kiln object: construction and release of its engines, initialization, the application key
// and new bags; the diagnostics the object's aspects share.
#include "CKiln.h"

#include "CEngGetCaps.h"
#include "CEngProc.h"
#include "CEngSave.h"
#include "CEngScan.h"
#include "CEngStitch.h"
#include "CPropertyBag.h"
#include "DebugTrace.h"
#include "LibraryFiles.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

namespace imagemill {

// A diagnostic line to the debug output, whatever the trace switch says.
void CKiln::Diagnostic(const wchar_t* format, ...)
{
    std::vector<wchar_t> text(4096, L'\0');
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(text.data(), text.size(), format, args);
    va_end(args);
    WriteDebugLines(
        std::wstring_view(text.data(), n >= 0 ? static_cast<std::size_t>(n) : ::wcsnlen(text.data(), 4095)));
}

// The action bit events carry for an engine id; 0 for the capability query and unknown ids.
LONG CKiln::ActionOf(int id)
{
    switch (id) {
    case EngID_Scan:
        return Kiln::Action_Scan;
    case EngID_Stitch:
        return Kiln::Action_Stitch;
    case EngID_Proc:
        return Kiln::Action_Proc;
    case EngID_Save:
        return Kiln::Action_Save;
    default:
        return 0;
    }
}

// The class factory's creator.
HRESULT CreateKiln(IUnknown* outer, REFIID riid, void** object)
{
    return CKiln::CreateInstance(outer, riid, object);
}

// "0" and the set bits in the order Scan, Proc, Save, GetCaps, Stitch.
std::wstring ActionsText(LONG actions)
{
    std::wstring text = L"0";
    const std::pair<LONG, const wchar_t*> bits[] = {{Kiln::Action_Scan, L"Scan"},
                                                    {Kiln::Action_Proc, L"Proc"},
                                                    {Kiln::Action_Save, L"Save"},
                                                    {Kiln::Action_GetCaps, L"GetCaps"},
                                                    {Kiln::Action_Stitch, L"Stitch"}};
    for (const auto& [bit, name] : bits)
        if (actions & bit)
            text += L"|" + std::wstring(name) + L"(" + std::to_wstring(bit) + L")";
    return text;
}

// The trace switch is read for each object.
CKiln::CKiln()
    : m_lock(ImageMillModule()), m_bTrace(TraceSwitch(L"Calls")),
      m_events(static_cast<IUnknown*>(static_cast<IKiln2*>(this)), DIID__IKilnEvents)
{
    if (m_bTrace)
        SetTracePrefix(L"[Kiln] ");
}

// The sinks and the engines go with the object; no file is deleted.
CKiln::~CKiln()
{
    m_events.clear();
    FinalRelease();
}

// Initialized and no job running; the busy diagnostic ends with `end`.
HRESULT CKiln::CheckIdle(const char* method, LONG lFlags, const wchar_t* end) const
{
    if (FAILED(CheckInitialized(method)))
        return E_FAIL;
    if (m_lRunningActions == 0)
        return S_OK;
    Diagnostic(
        L"ERROR: %hs\n Method is called with argument=%ls\nwhile the object is busy with action=%ls.%ls",
        method, ActionsText(lFlags).c_str(), ActionsText(m_lRunningActions).c_str(), end);
    return E_FAIL;
}

// The engines in the order GetCaps, Scan, Stitch, Proc, Save, each knowing its owner and id.
HRESULT CKiln::FinalConstruct()
{
    HRESULT hr = CEngAbs::CreateEngine(m_pGetCaps);
    if (SUCCEEDED(hr)) {
        m_pGetCaps->SetOwner(this, EngID_GetCaps);
        hr = CEngAbs::CreateEngine(m_pScan);
    }
    if (SUCCEEDED(hr)) {
        m_pScan->SetOwner(this, EngID_Scan);
        hr = CEngAbs::CreateEngine(m_pStitch);
    }
    if (SUCCEEDED(hr)) {
        m_pStitch->SetOwner(this, EngID_Stitch);
        hr = CEngAbs::CreateEngine(m_pProc);
    }
    if (SUCCEEDED(hr)) {
        m_pProc->SetOwner(this, EngID_Proc);
        hr = CEngAbs::CreateEngine(m_pSave);
    }
    if (SUCCEEDED(hr))
        m_pSave->SetOwner(this, EngID_Save);
    if (!m_pProcParams)
        m_pProcParams = std::make_unique<SAFEARRAY>(VT_UNKNOWN);
    if (SUCCEEDED(hr))
        hr = CleanParams(Kiln::Action_ALL);
    if (FAILED(hr))
        FinalRelease();
    return hr;
}

void CKiln::FinalRelease()
{
    m_Chain.clear();
    m_pGetCaps.reset();
    m_pScan.reset();
    m_pStitch.reset();
    m_pProc.reset();
    m_pSave.reset();
}

CEngAbs* CKiln::Engine(int id) const
{
    switch (id) {
    case EngID_GetCaps:
        return m_pGetCaps.get();
    case EngID_Scan:
        return m_pScan.get();
    case EngID_Stitch:
        return m_pStitch.get();
    case EngID_Proc:
        return m_pProc.get();
    case EngID_Save:
        return m_pSave.get();
    default:
        return nullptr;
    }
}

CEngAbs* CKiln::InChain(int id) const
{
    for (CEngAbs* engine : m_Chain)
        if (engine->Id() == id)
            return engine;
    return nullptr;
}

HRESULT CKiln::CheckInitialized(const char* method) const
{
    if (m_lInitCount > 0)
        return S_OK;
    Diagnostic(L"ERROR: %hs\n Method Initialize must be called prior to call %hs().",
               "CKiln::CheckInitialized", method);
    return E_FAIL;
}

// A new object asked for riid; no aggregation.
HRESULT CKiln::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    try {
        ComPtr<CKiln> kiln = plat::com::makeObject<CKiln>();
        if (HRESULT hr = kiln->FinalConstruct(); FAILED(hr))
            return hr;
        return kiln->QueryInterface(riid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Connects the engines the first time; counts the later calls.
HRESULT CKiln::Initialize()
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::Initialize", nullptr, m_bTrace, &hr, this);
    if (m_lInitCount > 0) {
        ++m_lInitCount;
        return hr = S_FALSE;
    }
    int connected = 0;
    for (; connected <= EngID_Save; ++connected)
        if (FAILED(Engine(connected)->Connect()))
            break;
    if (connected <= EngID_Save) {
        for (int id = 0; id < connected; ++id)
            Engine(id)->Disconnect();
        return hr = E_UNEXPECTED;
    }
    m_lInitCount = 1;
    return hr;
}

// Disconnects the engines when the last initialization ends.
HRESULT CKiln::Terminate()
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::Terminate", nullptr, m_bTrace, &hr, this);
    if (m_lInitCount == 0)
        return hr = E_FAIL;
    if (m_lInitCount > 1) {
        --m_lInitCount;
        return hr = S_FALSE;
    }
    for (int id = EngID_GetCaps; id <= EngID_Save; ++id)
        Engine(id)->Disconnect();
    m_lInitCount = 0;
    return hr;
}

// Every separator becomes exactly two backslashes, for use inside a script string.
HRESULT CKiln::SetAppKey(const BSTR& bstrAppKey)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetAppKey", nullptr, m_bTrace, &hr, this);
    if (bstrAppKey.isNull())
        return hr = E_POINTER;
    scope.Print(L"bstrAppKey=%ls\n", bstrAppKey.c_str());
    std::wstring key = bstrAppKey.str();
    for (std::size_t at; (at = key.find(L"\\\\")) != std::wstring::npos;)
        key.erase(at, 1);
    std::wstring out;
    for (wchar_t c : key)
        out += (c == L'\\' || c == L'/') ? std::wstring(L"\\\\") : std::wstring(1, c);
    m_pGetCaps->SetAppKey(out);
    m_pScan->SetAppKey(out);
    return hr;
}

// The bag's contents to the debug output when the trace switch is on.
void CKiln::traceBag(IPropertyBag* bag) const
{
    if (!m_bTrace || !bag)
        return;
    VARIANT ignored;
    bag->Read(L"^Trace", &ignored, nullptr);
}

// A new, empty flat bag.
HRESULT CKiln::CreatePropertyBag(IPropertyBag** ppinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::CreatePropertyBag", nullptr, m_bTrace, &hr, this);
    if (!ppinfBag)
        return hr = E_POINTER;
    *ppinfBag = nullptr;
    try {
        *ppinfBag = plat::com::makeObject<CPropertyBag>().detach();
    } catch (const std::bad_alloc&) {
        return hr = E_OUTOFMEMORY;
    }
    return hr;
}

} // namespace imagemill
