// The engine base: its image processor and sink, the runs, the events and the run's result.
#include "CEngAbs.h"
#include "FilePath.h"

#include "DebugTrace.h"
#include "EngineSink.h"
#include "LibraryFiles.h"
#include "plat/com_connection.h"
#include "plat/folders.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace imagemill {
namespace {

// How long a synchronous run may take.
constexpr LONG kRunScriptMs = 30000;

// The text of a BSTR result that may be null.
BSTR orEmpty(BSTR text)
{
    return text.isNull() ? BSTR(L"") : text;
}

// The temporary folder as a script sees it: slashes, no separator at its end.
std::wstring scriptTempFolder()
{
    std::wstring folder = WidePath(plat::tempDir()).substr(0, 259);
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    if (!folder.empty() && folder.back() == L'/')
        folder.pop_back();
    return folder;
}

// Tenths of a percent, truncated, kept within what 32 bits hold.
ULONG tenths(double dPercents)
{
    double t = dPercents * 10.0;
    if (!(t > 0))
        return 0;
    if (t >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<ULONG>(t);
}

} // namespace

// The trace switches are read once per engine.
CEngAbs::CEngAbs()
    : m_bTraceProgress(TraceSwitch(L"Progress")), m_bTraceLua(TraceSwitch(L"Lua")),
      m_pSink(plat::com::makeObject<CEngineSink>(this))
{
}

// Unadvised, the sink let go of, the image processor released.
CEngAbs::~CEngAbs()
{
    m_pSink->Detach();
    Disconnect();
    m_pImageProcessor.reset();
}

// The engine's own image processor, in process.
HRESULT CEngAbs::CreateImageProcessor()
{
    return CoCreateInstance(CLSID_CImageProcessor, nullptr, CLSCTX_ALL, m_pImageProcessor);
}

void CEngAbs::SetOwner(IEngineOwner* owner, int id)
{
    m_pOwner = owner;
    m_nId = id;
}

// Advises the sink on the image processor's events.
HRESULT CEngAbs::Connect()
{
    if (!m_pImageProcessor)
        return E_UNEXPECTED;
    if (m_bConnected)
        return E_FAIL;
    ComPtr<IConnectionPointContainer> container = m_pImageProcessor.as<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    HRESULT hr =
        container ? container->FindConnectionPoint(DIID__IImageProcessorEvents, point.put()) : E_NOINTERFACE;
    if (SUCCEEDED(hr))
        hr = point->Advise(static_cast<IDispatch*>(m_pSink.get()), &m_dwCookie);
    m_bConnected = SUCCEEDED(hr);
    return hr;
}

// Unadvises when connected; not connected afterwards in any case.
void CEngAbs::Disconnect()
{
    if (m_pImageProcessor && m_bConnected) {
        ComPtr<IConnectionPointContainer> container = m_pImageProcessor.as<IConnectionPointContainer>();
        ComPtr<IConnectionPoint> point;
        if (container && SUCCEEDED(container->FindConnectionPoint(DIID__IImageProcessorEvents, point.put())))
            point->Unadvise(m_dwCookie);
    }
    m_bConnected = false;
    m_dwCookie = 0;
}

void CEngAbs::Reset()
{
    m_bRunning = m_bCancelled = m_bCompleted = false;
    m_hrResult = S_OK;
    m_dwLastProgress = 0;
}

// A file that cannot be loaded after another file leaves no template, so the step fails instead of
// running the other one (the preview as the scan); a client's own text stays.
bool CEngAbs::LoadScript(const std::wstring& fileName)
{
    if (m_Script.LoadFile(fileName)) {
        m_bTemplateFromFile = true;
        return true;
    }
    if (m_bTemplateFromFile)
        m_Script = CScriptTemplate();
    return false;
}

bool CEngAbs::LoadScriptText(const std::wstring& text)
{
    std::wistringstream in(text);
    if (!m_Script.LoadStream(in))
        return false;
    m_bTemplateFromFile = false;
    return true;
}

// A copy of the template, filled, preprocessed and handed to the image processor.
HRESULT CEngAbs::SetUpScript()
{
    if (!m_pImageProcessor)
        return E_UNEXPECTED;
    CScriptTemplate script = m_Script;
    script.SetString(L"${TEMP}", scriptTempFolder());
    CScriptTemplate listed = script;
    script.Preprocess();
    if (m_bTraceLua) {
        // The listing shows the scan password as asterisks.
        if (listed.HasValue(L"${JacPass}"))
            listed.SetString(L"${JacPass}", L"********");
        listed.Preprocess();
        WriteDebugLines(L"\nBEGIN Preprocessed Script:\n");
        listed.DumpPreprocessed();
        WriteDebugLines(L"\nEND   Preprocessed Script:\n");
    }
    const std::vector<std::wstring> completions = script.GetCompletionStrings();
    HRESULT hr = m_pImageProcessor->SetUpProcessing(
        script.GetScriptText(), completions.empty() ? std::wstring() : completions.front());
    for (std::size_t i = 1; i < completions.size() && SUCCEEDED(hr); ++i)
        hr = m_pImageProcessor->AddCompletionString(completions[i]);
    for (const std::wstring& prefix : script.GetProgressPrefixes())
        if (SUCCEEDED(hr))
            hr = m_pImageProcessor->AddProgressPrefix(prefix);
    for (const std::wstring& prefix : script.GetMessagePrefixes())
        if (SUCCEEDED(hr))
            hr = m_pImageProcessor->AddMessagePrefix(prefix);
    return hr;
}

// Set up and started; running only when the start succeeded.
HRESULT CEngAbs::RunAsync()
{
    m_dwLastProgress = 0;
    m_Script.SetString(L"${AppKey}", m_strAppKey);
    HRESULT hr = SetUpScript();
    if (SUCCEEDED(hr))
        hr = m_pImageProcessor->StartProcessing();
    m_bRunning = hr >= 0;
    if (m_bRunning)
        m_bCancelled = m_bCompleted = false;
    return hr;
}

// One run waited for; what it queued is delivered before its result is read.
HRESULT CEngAbs::RunScript(BSTR& output, BSTR& error)
{
    m_dwLastProgress = 0;
    m_Script.SetString(L"${AppKey}", m_strAppKey);
    if (HRESULT hr = SetUpScript(); FAILED(hr))
        return hr;
    HRESULT status = m_pImageProcessor->PerformProcessing(kRunScriptMs);
    CEngineSink::DeliverQueued();
    if (status < 0)
        return status;
    CollectResult(status);
    output = m_bstrOutput;
    error = m_bstrError;
    return status;
}

void CEngAbs::TakeInputs()
{
    m_Script.SetValue(L"${SrcFiles}", MakeFileListTable(m_InputFiles));
    m_InputFiles.clear();
}

HRESULT CEngAbs::StartWithInputs()
{
    TakeInputs();
    return RunAsync();
}

HRESULT CEngAbs::RunWithInputs(BSTR& output, BSTR& error)
{
    TakeInputs();
    return RunScript(output, error);
}

void CEngAbs::Cancel()
{
    if (m_bRunning && !m_bCancelled && m_pImageProcessor)
        m_pImageProcessor->CancelProcessing();
    m_bCancelled = true;
}

// The four events by their DISPIDs; arguments of the wrong count or type are ignored.
void CEngAbs::HandleEvent(DISPID id, const std::vector<VARIANT>& args)
{
    auto is = [&](std::size_t i, VARTYPE vt) { return args.size() > i && args[i].vt == vt; };
    switch (id) {
    case DISPID_COMPLETED:
        if (args.size() == 1 && is(0, VT_I4))
            OnEvCompleted(args[0].lVal);
        break;
    case DISPID_PROGRESS:
        if (args.size() == 2 && is(1, VT_R8) && is(0, VT_BSTR))
            OnProgress(args[1].dblVal, args[0].bstrVal);
        break;
    case DISPID_MESSAGE:
        if (args.size() == 2 && is(1, VT_BSTR) && is(0, VT_BSTR))
            OnMessage(args[1].bstrVal, args[0].bstrVal);
        break;
    case DISPID_PREVIEW:
        if (args.size() == 2 && is(1, VT_I4) && is(0, VT_BSTR))
            OnPreview(args[1].lVal, args[0].bstrVal);
        break;
    default:
        break;
    }
}

// Collected once; the owner is told.
void CEngAbs::OnEvCompleted(LONG dwStatus)
{
    if (m_bCompleted)
        return;
    CollectResult(dwStatus);
    m_bCancelled = false;
    m_bRunning = false;
    m_bCompleted = true;
    OnCompleted(dwStatus);
}

void CEngAbs::OnCompleted(HRESULT hr)
{
    if (m_pOwner)
        m_pOwner->OnCompleted(m_nId, hr);
}

// Only rises of at least a tenth of a percent reach the owner.
void CEngAbs::OnProgress(double dPercents, const BSTR& bstrCommand)
{
    if (m_bTraceProgress) {
        TraceScope scope(nullptr, nullptr, true);
        scope.Print(L"Percents=%lf%%\tInstruction=%ls\n", dPercents, bstrCommand.c_str());
    }
    ULONG now = tenths(dPercents);
    ULONG previous = m_dwLastProgress;
    m_dwLastProgress = now;
    if (previous < now && m_pOwner)
        m_pOwner->OnProgress(m_nId, dPercents);
}

void CEngAbs::OnMessage(const BSTR&, const BSTR&) {}

void CEngAbs::OnPreview(LONG, const BSTR&) {}

// The texts of the run, the error lines and values, and the result they stand for.
void CEngAbs::CollectResult(HRESULT status)
{
    m_bstrOutput.reset();
    HRESULT hrOut = m_pImageProcessor->GetOutput(&m_bstrOutput);
    m_bstrOutput = orEmpty(m_bstrOutput);
    HRESULT hrErr = E_FAIL;
    if (SUCCEEDED(hrOut)) {
        m_bstrError.reset();
        hrErr = m_pImageProcessor->GetError(&m_bstrError);
        m_bstrError = orEmpty(m_bstrError);
    }
    // Error text without "Error:" in it is ignored.
    std::wstring work = m_bstrError.str();
    if (!work.empty() && work.find(L"Error:") == std::wstring::npos)
        work.clear();
    m_hrResult = S_OK;
    if (SUCCEEDED(hrOut) && SUCCEEDED(hrErr)) {
        ProcessOutput(m_bstrOutput.str(), work);
        HRESULT result = status;
        m_Output.MapScriptError(result, work);
        m_hrResult = result;
        m_bstrError = BSTR(work);
    }
    if (m_bCancelled) {
        m_hrResult = S_FALSE;
        m_bstrError = BSTR(L"");
    }
}

void CEngAbs::ProcessOutput(const std::wstring& output, const std::wstring& errorText)
{
    if (m_bTraceLua) {
        WriteDebugLines(L" szOut=\n");
        TraceListing(output, false);
        WriteDebugLines(L"\n\n szErr=\n");
        TraceListing(errorText, false);
    }
    m_Output.ProcessOutput(output, errorText);
}

void CEngAbs::SetOutput(const wchar_t* templateName, const BSTR& destFolder, const BSTR& fileName)
{
    m_InputFiles.clear();
    m_NewOutputFiles.clear();
    m_AllOutputFiles.clear();
    m_strFileName = fileName.str();
    LoadScript(templateName);
    m_strDestFolder = destFolder.str();
    std::wstring folder = m_strDestFolder;
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    m_Script.SetString(L"${DestFolder}", folder);
    m_Script.SetString(L"${FileName}", m_strFileName);
}

// The path without its first two double quotes and with slashes; dropped when no file is there.
std::wstring CEngAbs::PageFilePath(const std::wstring& message)
{
    std::wstring path = message;
    for (int i = 0; i < 2; ++i)
        if (std::size_t q = path.find(L'"'); q != std::wstring::npos)
            path.erase(q, 1);
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

// Kept and reported only when the file is there.
void CEngAbs::AddPageFile(const std::wstring& message)
{
    const std::wstring path = PageFilePath(message);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(FilePath(path), ec))
        return;
    m_NewOutputFiles.push_back(path);
    m_AllOutputFiles.push_back(path);
    if (m_pOwner)
        m_pOwner->OnPageCompleted(m_nId);
}

} // namespace imagemill
