// The engine scan session: creation, set-up, the engine's lifetime, the job's start, the wait and
// the hand-over to the owner.
#include "Pixop_I.h"

#include "PixopMessages.h"

#include "plat/com_connection.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <QCoreApplication>

#include <cstring>
#include <new>

namespace {

constexpr DWORD kWaitSliceMs = 50;
constexpr long kWaitSignaled = 0;
constexpr long kWaitTimeout = 258;
constexpr long kWaitFailed = -1;

void Log(const std::wstring& line)
{
    plat::trace(L"[Pixop_I] " + line);
}

} // namespace

// What the engine connects: the session's handlers without a reference on the session.
class CPixop_I::Sink final : public plat::com::ComObject<IDispatch> {
public:
    explicit Sink(CPixop_I* owner) : m_owner(owner) {}
    void Detach() { m_owner = nullptr; }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return ComObject::QueryInterface(riid == DIID__IKilnEvents ? IDispatch::iid : riid, object);
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* e, UINT* argError) override
    {
        return m_owner ? m_owner->Invoke(id, riid, lcid, flags, params, result, e, argError) : E_UNEXPECTED;
    }

private:
    CPixop_I* m_owner;
};

CPixop_I::CPixop_I()
{
    m_hKilnEvent.create(L"", true, false);
}

CPixop_I::~CPixop_I()
{
    ReleaseEngine();
}

CPixop_I* CPixop_I::Creator(bool bAdvise, long* phr)
{
    if (phr)
        *phr = 0;
    CPixop_I* session = nullptr;
    try {
        session = plat::com::makeObject<CPixop_I>().detach();
    } catch (const std::bad_alloc&) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    long hr = session->Init(bAdvise);
    if (FAILED(hr)) {
        Log(L"Creator: Init failed " + std::to_wstring(hr));
        session->ReleaseEngine();
        session->Release();
        if (phr)
            *phr = hr;
        return nullptr;
    }
    return session;
}

// The engine object, initialized; the sink connected when asked for.
long CPixop_I::Init(bool bAdvise)
{
    Log(L"Init: bAdvise " + std::to_wstring(bAdvise));
    HRESULT hr = CoCreateInstance(CLSID_Kiln, nullptr, CLSCTX_ALL, m_infKiln);
    if (SUCCEEDED(hr)) {
        hr = m_infKiln->Initialize();
        if (FAILED(hr))
            m_infKiln.reset();
    }
    m_lActionFlags = 0;
    if (SUCCEEDED(hr) && bAdvise) {
        m_nAdviseState = 0;
        ComPtr<IConnectionPoint> point;
        auto container = m_infKiln.as<IConnectionPointContainer>();
        hr = container ? container->FindConnectionPoint(DIID__IKilnEvents, point.put()) : E_NOINTERFACE;
        if (SUCCEEDED(hr)) {
            m_sink = plat::com::makeObject<Sink>(this);
            hr = point->Advise(m_sink.get(), &m_dwCookie);
        }
        if (FAILED(hr))
            m_nAdviseState = -1;
    }
    return hr;
}

// Disconnects, then terminates and releases the engine.
long CPixop_I::ReleaseEngine()
{
    HRESULT result = E_FAIL;
    if (m_nAdviseState != -1 && m_infKiln) {
        ComPtr<IConnectionPoint> point;
        auto container = m_infKiln.as<IConnectionPointContainer>();
        result = container ? container->FindConnectionPoint(DIID__IKilnEvents, point.put()) : E_NOINTERFACE;
        if (SUCCEEDED(result))
            result = point->Unadvise(m_dwCookie);
    }
    m_nAdviseState = -1;
    if (m_sink) {
        m_sink->Detach();
        m_sink.reset();
    }
    if (m_infKiln) {
        result = m_infKiln->Terminate();
        m_infKiln.reset();
    }
    return result;
}

void CPixop_I::SetWorkingPath(std::wstring szRawPath, std::wstring szProcPath, std::wstring szDestinationPath)
{
    m_szRawFilePath = szRawPath.substr(0, 261);
    m_szProcPath = szProcPath.substr(0, 261);
    m_szDestinationPath = szDestinationPath.substr(0, 261);
    Log(L"SetWorkingPath: " + m_szRawFilePath + L", " + m_szProcPath + L", " + m_szDestinationPath);
}

bool CPixop_I::SetScanProfile(std::string& strWexxml, int nSeletedIndex,
                              s2pcseam::tagS2PC_ConnectionInfo* pConnInfo)
{
    Log(L"SetScanProfile: index " + std::to_wstring(nSeletedIndex));
    if (strWexxml.empty() || !pConnInfo || nSeletedIndex < 0 || !m_Profile.SetSource(strWexxml))
        return false;
    m_nSelectedIndex = nSeletedIndex;
    std::memcpy(&m_ConnInfo, pConnInfo, sizeof m_ConnInfo);
    return true;
}

// The event is reset once the engine took the job: its events come only while the thread runs
// its queued calls, so the job's end cannot be missed.
long CPixop_I::StartScan(long lFlags)
{
    Log(L"StartScan: flags " + std::to_wstring(lFlags));
    HRESULT hr = m_infKiln ? m_infKiln->Start(lFlags) : E_POINTER;
    if (SUCCEEDED(hr))
        m_hKilnEvent.reset();
    return hr;
}

long CPixop_I::WaitEvent(DWORD dwMS)
{
    switch (m_hKilnEvent.wait(dwMS)) {
    case plat::SignalWait::signaled:
        return kWaitSignaled;
    case plat::SignalWait::timedOut:
        return kWaitTimeout;
    case plat::SignalWait::failed:
        break;
    }
    return kWaitFailed;
}

// One round of the thread's queued calls per slice; the engine's events are among them.
void CPixop_I::WaitForEngine()
{
    Log(L"WaitForEngine");
    while (WaitEvent(kWaitSliceMs) == kWaitTimeout)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The bare names of the saved files, in the order they were reported.
int CPixop_I::FinishScanJob()
{
    for (const std::wstring& path : m_lstFiles) {
        const std::size_t slash = path.find_last_of(L"/\\");
        if (m_pSavedfiles)
            m_pSavedfiles->push_back(slash == std::wstring::npos ? path : path.substr(slash + 1));
    }
    Log(L"FinishScanJob: " + std::to_wstring(m_lstFiles.size()) + L" files");
    DoClose(1);
    return 1;
}

void CPixop_I::DoClose(unsigned nVal)
{
    Log(L"DoClose: " + std::to_wstring(nVal));
    plat::postMessage(m_hCaller, PixopMessages::get().scanningFinished, 0, 0);
}
