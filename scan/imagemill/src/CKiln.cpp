// The Kiln object's construction, its methods so far, late-bound calls and events.
#include "CKiln.h"
#include "FilePath.h"

#include "CEngGetCaps.h"
#include "CEngProc.h"
#include "CEngSave.h"
#include "CEngScan.h"
#include "CEngStitch.h"
#include "CPropertyBag.h"
#include "DebugTrace.h"
#include "LibraryFiles.h"
#include "ParamValues.h"
#include "ResultTree.h"
#include "plat/folders.h"

#include <cstdarg>
#include <cwchar>
#include <filesystem>
#include <vector>

namespace imagemill {
namespace {

// The bag an argument carries, or null.
ComPtr<IPropertyBag> bagArg(const VARIANT& v)
{
    if (v.vt == VT_UNKNOWN)
        return v.punkVal.as<IPropertyBag>();
    return nullptr;
}

// The array an argument carries, or null.
const SAFEARRAY* arrayArg(const VARIANT& v)
{
    return v.parray.get();
}

// A diagnostic line to the debug output, whatever the trace switch says.
void diagnostic(const wchar_t* format, ...)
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
LONG actionOf(int id)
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

// A BSTR value, null when there is no text.
VARIANT textValue(const BSTR& text)
{
    return VARIANT(text);
}

// A bag's VT_BSTR value, or null.
BSTR textOf(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT v;
    if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR)
        return v.bstrVal;
    return BSTR();
}

// An out interface as the call's result.
VARIANT unknownResult(IPropertyBag* bag)
{
    ComPtr<IPropertyBag> held;
    held.attach(bag);
    return VARIANT(ComPtr<IUnknown>(held.get()));
}

} // namespace

// The catalogue's names in order.
const std::vector<const wchar_t*>& EnhancementNames()
{
    static const std::vector<const wchar_t*> names = {
        L"AutoColor",       L"AutoCrop",          L"AutoDeskew",    L"AutoExposure",
        L"AutoRotate",      L"BackgroundRemoval", L"BookScan",      L"Crop",
        L"MultiCrop",       L"Descreen",          L"FringeRemoval", L"GetAutoCrop",
        L"GetSegmentation", L"AutoSegmentation",  L"VerticalFlip",  L"HorizontalFlip",
        L"Rotate90",        L"Rotate180",         L"Rotate270",     L"IsBlankPage",
        L"Watermark"};
    return names;
}

// "FileFormat" as a name ("FF_PDF") or a number; false for anything outside 1 to 9.
bool SaveFormatOf(IPropertyBag* bag, LONG& format)
{
    VARIANT v;
    if (FAILED(bag->Read(L"FileFormat", &v, nullptr)))
        return false;
    if (v.vt == VT_BSTR) {
        for (LONG f = Kiln::FileFormat__BEGIN; f < Kiln::FileFormat__END; ++f)
            if (v.bstrVal.str() == FileFormatName(f)) {
                format = f;
                return true;
            }
        return false;
    }
    const VARTYPE base = v.vt & VT_TYPEMASK;
    const bool number = base == VT_I1 || base == VT_I2 || base == VT_I4 || base == VT_UI1 || base == VT_UI2 ||
                        base == VT_UI4 || base == VT_R4 || base == VT_R8 || v.vt == (VT_BYREF | VT_BSTR);
    if (!number)
        return false;
    const int n = ParamToIntOr(v, 0);
    if (n < Kiln::FileFormat__BEGIN || n >= Kiln::FileFormat__END)
        return false;
    format = n;
    return true;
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
    diagnostic(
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
    diagnostic(L"ERROR: %hs\n Method Initialize must be called prior to call %hs().",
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
        diagnostic(
            L"ERROR: %hs\n Method is called with argument=%ls\nAction_GetCaps must be specified with no "
            L"other flags.\n",
            method, ActionsText(lFlags).c_str());
        return hr = E_INVALIDARG;
    }
    if (((lFlags & Kiln::Action_GetCaps) && m_pGetCaps->AppKey().empty()) ||
        ((lFlags & Kiln::Action_Scan) && m_pScan->AppKey().empty())) {
        diagnostic(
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
        diagnostic(L"ERROR: %hs() Method is called. However no action is being performed at now.\n", method);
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
        diagnostic(L"ERROR: %hs\n Method cannot be called while the object is busy with action=%ls.", method,
                   ActionsText(m_lRunningActions).c_str());
        return hr = E_FAIL;
    }
    if (m_pScan->AppKey().empty()) {
        diagnostic(L"ERROR: %hs\n Method is called.\nSetAppKey() with path to parameters storied by "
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
        diagnostic(L"ERROR: %hs\n Method is called with argument=%ls\nEither Action_Stitch or Action_Proc or "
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

// A clone of the stored scan parameters.
HRESULT CKiln::GetScanParams(IPropertyBag** ppinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::GetScanParams", nullptr, m_bTrace, &hr, this);
    if (!m_pScanPars)
        return hr = E_FAIL;
    if (!ppinfBag)
        return hr = E_POINTER;
    *ppinfBag = nullptr;
    ComPtr<IPropertyBag> clone;
    hr = CloneBag(m_pScanPars.get(), clone);
    if (SUCCEEDED(hr))
        *ppinfBag = clone.detach();
    return hr;
}

// The scan engine checks and takes the bag; the stored parameters follow it.
HRESULT CKiln::SetScanParams(IPropertyBag* pinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetScanParams", nullptr, m_bTrace, &hr, this);
    if (!pinfBag)
        return hr = E_INVALIDARG;
    traceBag(pinfBag);
    if (FAILED(hr = m_pScan->SetParams(pinfBag)))
        return hr;
    if (m_pScanPars) {
        VARIANT update{ComPtr<IUnknown>(pinfBag)};
        m_pScanPars->Write(L"^UpdateProps", &update);
    } else {
        ComPtr<IPropertyBag> clone;
        if (SUCCEEDED(CloneBag(pinfBag, clone)))
            m_pScanPars = clone;
    }
    return hr;
}

// The scan template from the client's text; the bag is not used.
HRESULT CKiln::SetScanParamsLua(const BSTR& bstrLuaScript, IPropertyBag*)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetScanParamsLua", nullptr, m_bTrace, &hr, this);
    if (bstrLuaScript.isNull())
        return hr = E_POINTER;
    return hr = m_pScan->LoadScriptText(bstrLuaScript.str()) ? S_OK : E_FAIL;
}

// The typed arguments checked, written into a clone of the stored parameters and set.
HRESULT CKiln::SetScanParamsSpec(LONG bPreview, const BSTR& bstrPreviewFolder, const BSTR& bstrDestFolder,
                                 const BSTR& bstrFileNamePrefix, LONG lDocSource, LONG lResolution,
                                 LONG lColorMode, double dX, double dY, double dW, double dH)
{
    HRESULT hr = S_OK;
    const char* const method = "CKiln::SetScanParamsSpec";
    TraceScope scope(method, nullptr, m_bTrace, &hr, this);
    if (bstrPreviewFolder.isNull() && bstrDestFolder.isNull())
        return hr = E_INVALIDARG;
    const wchar_t* source = lDocSource == 0   ? L"Auto"
                            : lDocSource == 1 ? L"Flat"
                            : lDocSource == 2 ? L"ADF"
                            : lDocSource == 4 ? L"Duplex (ShortEdge)"
                            : lDocSource == 8 ? L"Duplex (LongEdge)"
                                              : nullptr;
    if (!source) {
        diagnostic(L"Invalid lDocSource=%i parameter value in function %hs().\nMust be one of 0,1,2,4,8.",
                   static_cast<int>(lDocSource), method);
        return hr = E_INVALIDARG;
    }
    const wchar_t* color = lColorMode == 1   ? L"TWPT_RGB"
                           : lColorMode == 2 ? L"TWPT_GRAY"
                           : lColorMode == 4 ? L"TWPT_BW"
                                             : L"";
    if (!bPreview && !*color) {
        diagnostic(L"Invalid lColorMode=%i parameter value in function %hs().\nMust be one of 1,2,4.",
                   static_cast<int>(lColorMode), method);
        return hr = E_INVALIDARG;
    }
    std::error_code ec;
    for (auto [folder, name] :
         {std::pair{&bstrPreviewFolder, "strPreviewFolder"}, std::pair{&bstrDestFolder, "strDestFolder"}}) {
        if (!folder->str().empty() && !std::filesystem::exists(FilePath(folder->str()), ec)) {
            diagnostic(L"Invalid %hs=%ls parameter value in function %hs().\nFolder must exist.", name,
                       folder->c_str(), method);
            return hr = E_INVALIDARG;
        }
    }
    if (!m_pScanPars) {
        diagnostic(L"StartGetCaps() should be called & completed prior to call of function %hs().", method);
        return hr = E_UNEXPECTED;
    }
    ComPtr<IPropertyBag> clone;
    if (FAILED(hr = CloneBag(m_pScanPars.get(), clone)))
        return hr;
    if (!clone)
        return hr = E_NOINTERFACE;
    auto number = [](const wchar_t* format, auto value) {
        wchar_t text[20];
        int n = std::swprintf(text, 20, format, value);
        return std::wstring(text, n > 0 ? static_cast<std::size_t>(n) : ::wcsnlen(text, 19));
    };
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"Preview", bPreview ? L"true" : L"false"},
        {L"DestFolder", bstrDestFolder.str()},
        {L"FileNamePrefix", bstrFileNamePrefix.str()},
        {L"PaperSource", source},
        {L"ColorMode", color},
        {L"CMS", L""},
        {L"Resolution", number(L"%d", static_cast<int>(lResolution))},
        {L"RectL", number(L"%lf", dX)},
        {L"RectT", number(L"%lf", dY)},
        {L"RectR", number(L"%lf", dW)},
        {L"RectB", number(L"%lf", dH)},
    };
    for (const auto& [name, text] : values) {
        VARIANT v(text);
        if (FAILED(hr = clone->Write(name, &v)))
            return hr;
    }
    return hr = SetScanParams(clone.get());
}

// The pages and the bag's destination, prefix and format for the save step.
HRESULT CKiln::SetSaveParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetSaveParams", nullptr, m_bTrace, &hr, this);
    if (!psaImages || !pinfBag)
        return hr = E_POINTER;
    traceBag(pinfBag);
    BSTR folder = textOf(pinfBag, L"DestFolder"), prefix = textOf(pinfBag, L"FileNamePrefix");
    LONG format = 0;
    if (!SaveFormatOf(pinfBag, format))
        return hr = E_INVALIDARG;
    return hr = m_pSave->SetParams(psaImages, folder, prefix, format, pinfBag);
}

// The same through a bag of the typed arguments.
HRESULT CKiln::SetSaveParamsSpec(const SAFEARRAY* psaImages, const BSTR& bstrDestFolder,
                                 const BSTR& bstrFileNamePrefix, LONG lFileFormat)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetSaveParamsSpec", nullptr, m_bTrace, &hr, this);
    if (lFileFormat < Kiln::FileFormat__BEGIN || lFileFormat >= Kiln::FileFormat__END)
        hr = E_INVALIDARG;
    if (!psaImages || bstrDestFolder.isNull() || bstrFileNamePrefix.isNull())
        hr = E_POINTER;
    if (FAILED(hr))
        return hr;
    auto bag = plat::com::makeObject<CPropertyBag>();
    VARIANT folder(bstrDestFolder), prefix(bstrFileNamePrefix), format(lFileFormat);
    bag->Write(L"DestFolder", &folder);
    bag->Write(L"FileNamePrefix", &prefix);
    bag->Write(L"FileFormat", &format);
    return hr = SetSaveParams(psaImages, bag.get());
}

// The enhancement catalogue.
HRESULT CKiln::GetEnhancements(std::unique_ptr<SAFEARRAY>* ppsaNames)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::GetEnhancements", nullptr, m_bTrace, &hr, this);
    if (!ppsaNames)
        return hr = E_INVALIDARG;
    auto names = std::make_unique<SAFEARRAY>(VT_BSTR);
    for (const wchar_t* name : EnhancementNames())
        names->append(VARIANT(name));
    *ppsaNames = std::move(names);
    return hr;
}

// The default settings of one enhancement of the catalogue.
HRESULT CKiln::GetDefEnhParams(const BSTR& bstrName, IPropertyBag** ppinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::GetDefEnhParams", nullptr, m_bTrace, &hr, this);
    if (ppinfBag)
        *ppinfBag = nullptr;
    if (bstrName.isNull() || !ppinfBag)
        return hr = E_POINTER;
    return hr = MakeDefaultEnhancementBag(bstrName.str(), ppinfBag);
}

// A copy of the processing-parameter list.
HRESULT CKiln::GetProcParams(std::unique_ptr<SAFEARRAY>* ppsaPars)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::GetProcParams", nullptr, m_bTrace, &hr, this);
    if (!ppsaPars)
        return hr = E_POINTER;
    if (!m_pProcParams)
        return hr = E_FAIL;
    *ppsaPars = std::make_unique<SAFEARRAY>(*m_pProcParams);
    return hr;
}

// The pages, the bag and the enhancement bags for the processing step.
HRESULT CKiln::SetProcParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag, const SAFEARRAY* psaProcPars)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetProcParams", nullptr, m_bTrace, &hr, this);
    if (!psaImages || !pinfBag || !psaProcPars)
        return hr = E_POINTER;
    traceBag(pinfBag);
    if (m_bTrace && psaProcPars->vartype() == VT_UNKNOWN)
        for (LONG i = psaProcPars->lowerBound(); i <= psaProcPars->upperBound(); ++i) {
            VARIANT element;
            psaProcPars->getElement(i, element);
            if (element.punkVal)
                traceBag(element.punkVal.as<IPropertyBag>().get());
        }
    return hr = m_pProc->SetParams(psaImages, pinfBag, psaProcPars);
}

// The pages and the bag's destination and prefix for the stitch step.
HRESULT CKiln::SetStitchParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetStitchParams", nullptr, m_bTrace, &hr, this);
    if (!psaImages || !pinfBag)
        return hr = E_POINTER;
    traceBag(pinfBag);
    return hr = m_pStitch->SetParams(psaImages, textOf(pinfBag, L"DestFolder"),
                                     textOf(pinfBag, L"FileNamePrefix"), pinfBag);
}

// Late-bound calls; an out parameter's value is the call's result.
HRESULT CKiln::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                            VARIANT* result)
{
    IPropertyBag* bag = nullptr;
    // Called after the method has filled `bag`.
    auto bagOut = [&](HRESULT hr) {
        if (result)
            *result = unknownResult(bag);
        else if (bag)
            bag->Release();
        return hr;
    };
    auto arrayOut = [&](HRESULT hr, std::unique_ptr<SAFEARRAY> array) {
        if (result && array)
            *result = VARIANT(std::move(*array));
        return hr;
    };
    std::unique_ptr<SAFEARRAY> array;
    switch (member.id) {
    case 1:
        return Initialize();
    case 2:
        return Terminate();
    case 3:
        return SetAppKey(args.text(0));
    case 4:
        return bagOut(CreatePropertyBag(&bag));
    case 5:
        return Start(args.number(0));
    case 6:
        return Cancel();
    case 7:
        return CheckPaperLoaded();
    case 8:
        return Perform(args.number(0));
    case 10:
        return CleanParams(args.number(0));
    case 11:
        return bagOut(GetScanParams(&bag));
    case 12:
        return SetScanParams(bagArg(args[0]).get());
    case 13:
        return SetScanParamsLua(args.text(0), bagArg(args[1]).get());
    case 14:
        return SetScanParamsSpec(args.number(0), args.text(1), args.text(2), args.text(3), args.number(4),
                                 args.number(5), args.number(6), args.real(7), args.real(8), args.real(9),
                                 args.real(10));
    case 18:
        return SetSaveParams(arrayArg(args[0]), bagArg(args[1]).get());
    case 19:
        return SetSaveParamsSpec(arrayArg(args[0]), args.text(1), args.text(2), args.number(3));
    case 20: {
        HRESULT hr = GetEnhancements(&array);
        return arrayOut(hr, std::move(array));
    }
    case 21:
        return bagOut(GetDefEnhParams(args.text(0), &bag));
    case 22: {
        HRESULT hr = GetProcParams(&array);
        return arrayOut(hr, std::move(array));
    }
    case 23:
        return SetProcParams(arrayArg(args[0]), bagArg(args[1]).get(), arrayArg(args[2]));
    default:
        return SetStitchParams(arrayArg(args[0]), bagArg(args[1]).get());
    }
}

// The one connection point, for _IKilnEvents.
HRESULT CKiln::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&m_events}, points);
}

HRESULT CKiln::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&m_events}, riid, point);
}

void CKiln::Fire_GetCaps(HRESULT hResult, VARIANT caps, VARIANT pars, VARIANT output, VARIANT error)
{
    m_events.fire(Kiln::DISPID_GET_CAPS,
                  {VARIANT(LONG(hResult)), VARIANT::byRef(&caps), VARIANT::byRef(&pars),
                   VARIANT::byRef(&output), VARIANT::byRef(&error)});
}

void CKiln::Fire_Preview(LONG lPercents, const BSTR& bstrFilePath)
{
    m_events.fire(Kiln::DISPID_PREVIEW, {VARIANT(lPercents), VARIANT(bstrFilePath)});
}

void CKiln::Fire_Progress(LONG action, double dPercents)
{
    m_events.fire(Kiln::DISPID_PROGRESS, {VARIANT(action), VARIANT(dPercents)});
}

void CKiln::Fire_Info(LONG action, const BSTR& bstrInfo)
{
    m_events.fire(Kiln::DISPID_INFO, {VARIANT(action), VARIANT(bstrInfo)});
}

void CKiln::Fire_PageDone(LONG action, ULONG dwPagesScanned, const BSTR& bstrFilePath)
{
    m_events.fire(Kiln::DISPID_PAGE_DONE,
                  {VARIANT(action), VARIANT(static_cast<LONG>(dwPagesScanned)), VARIANT(bstrFilePath)});
}

void CKiln::Fire_Completed(HRESULT hResult, VARIANT var, VARIANT output, VARIANT error)
{
    m_events.fire(Kiln::DISPID_COMPLETED, {VARIANT(LONG(hResult)), VARIANT::byRef(&var),
                                           VARIANT::byRef(&output), VARIANT::byRef(&error)});
}

} // namespace imagemill

namespace imagemill {

// Previews come from the scan step only.
void CKiln::OnPreview(int id, LONG lPercents, const std::wstring& path)
{
    if (id == EngID_Scan)
        Fire_Preview(lPercents, path);
}

void CKiln::OnProgress(int id, double dPercents)
{
    if (LONG action = actionOf(id))
        Fire_Progress(action, dPercents);
}

void CKiln::OnInfo(int id, const std::wstring& text)
{
    if (LONG action = actionOf(id))
        Fire_Info(action, text);
}

// Reports the engine's new files; the next step of the chain takes them as input and as temporary files.
void CKiln::OnPageCompleted(int id)
{
    CEngAbs* engine = InChain(id);
    if (!engine)
        return;
    std::vector<std::wstring> taken;
    std::vector<std::wstring>& fresh = engine->NewOutputFiles();
    while (!fresh.empty()) {
        std::wstring path = fresh.front();
        fresh.erase(fresh.begin());
        taken.push_back(path);
        if (LONG action = actionOf(id))
            Fire_PageDone(action, static_cast<ULONG>(engine->AllOutputFiles().size() - fresh.size()), path);
    }
    auto at = std::find(m_Chain.begin(), m_Chain.end(), engine);
    if (at == m_Chain.end() || at + 1 == m_Chain.end())
        return;
    CEngAbs* next = *(at + 1);
    for (const std::wstring& path : taken) {
        next->InputFiles().push_back(path);
        m_TempFiles.push_back(path);
    }
}

// A step's end: 100 % for a clean one, then the capability completion or the job advance.
void CKiln::OnCompleted(int id, HRESULT hrIE)
{
    if (hrIE == 0 && actionOf(id))
        Fire_Progress(actionOf(id), 100.0);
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
