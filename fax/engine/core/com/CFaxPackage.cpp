// The fax package's life, its engine, the state word, the send, resend and journal calls, the
// engine's notifications as events, and the trace.
#include "CFaxPackage.h"

#include "CFaxCore.h"
#include "EngineGlobal.h"

#include "plat/process.h"
#include "plat/thread.h"
#include "plat/trace.h"

#include <cstdio>
#include <vector>

namespace {

constexpr DISPID kOnProgress = 1;
constexpr DISPID kOnSendingFinished = 3;
constexpr std::size_t kMaxRecipients = 15;

const char* const kBusyText = "The function cannot be called when printing/sending is on.";
const char* const kNotReadyText = "Fax pages are not ready. Has printing finished successfully?";
const char* const kNoDocumentsText = "No documents have been specified for fax message. Use AddFile(...)";
const char* const kNoRecipientsText =
    "No recipients have been specified for fax message. Use AddRecipients(...)";
const char* const kTooManyRecipientsText = "More than 15 recipients have been specified for fax message.";

// A string argument as the trace prints it.
std::wstring Shown(const BSTR& text)
{
    return text.isNull() ? std::wstring(L"NULL") : text.str();
}

// The low 32 bits of a pointer.
unsigned Low32(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

} // namespace

// The callback the engine holds without a reference: the package's own Callback.
class CFaxPackage::EngineCallback final : public IFaxPackageCallback {
public:
    explicit EngineCallback(CFaxPackage& package) : m_package(package) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = riid == IUnknown::iid || riid == IFaxPackageCallback::iid ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The package's life bounds this object's.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Callback(UINT uMsg, LONG wParam, ULONG dwParam) override
    {
        return m_package.Callback(uMsg, wParam, dwParam);
    }

private:
    CFaxPackage& m_package;
};

CFaxPackage::CFaxPackage()
    : m_callback(std::make_unique<EngineCallback>(*this)),
      m_events(static_cast<plat::com::TypedDispatchImpl<IFaxPackage4>*>(this), DIID__IFaxPackageEvents)
{
    ModuleAddRef();
}

// The engine hears no more of this package before it goes.
CFaxPackage::~CFaxPackage()
{
    if (m_core)
        m_core->SetCallback(nullptr);
    m_storage.reset();
    m_helper.reset();
    m_core.reset();
    m_events.clear();
    ModuleRelease();
}

// A FaxCore object of this library, with this package's callback.
HRESULT CFaxPackage::EnsureEngine()
{
    std::lock_guard l(m_lock);
    if (m_core && m_helper && m_storage)
        return S_OK;
    HRESULT hr = S_OK;
    ComPtr<CFaxCore> engine;
    try {
        engine = plat::com::makeObject<CFaxCore>();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    ComPtr<IFaxCore> core;
    ComPtr<IFaxHelper> helper;
    ComPtr<IFaxStorage> storage;
    if (SUCCEEDED(hr))
        hr = engine->QueryInterface(IFaxCore::iid, core.putVoid());
    if (SUCCEEDED(hr))
        hr = core->SetCallback(m_callback.get());
    if (SUCCEEDED(hr))
        hr = core->QueryInterface(IFaxHelper::iid, helper.putVoid());
    if (SUCCEEDED(hr))
        hr = core->QueryInterface(IFaxStorage::iid, storage.putVoid());
    if (FAILED(hr)) {
        if (core)
            core->SetCallback(nullptr);
        char line[64];
        std::snprintf(line, sizeof line, "Cannot create FaxCore. hr=%08Xh\n", static_cast<unsigned>(hr));
        plat::trace(line);
        return hr;
    }
    m_core = std::move(core);
    m_helper = std::move(helper);
    m_storage = std::move(storage);
    return S_OK;
}

// The engine refuses none and keeps its own.
void CFaxPackage::HandCommunity()
{
    ComPtr<ICommunity> community = EngineAs<ICommunity>();
    std::optional<std::wstring> mine;
    {
        std::lock_guard l(m_lock);
        mine = m_community;
    }
    if (community)
        community->SetCommunityName(mine ? BSTR(*mine) : BSTR());
}

// printf into 511 characters, to the debugger output.
void CFaxPackage::Trace(const char* format, ...) const
{
    if (m_trace.load() == 0)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    plat::trace(line);
}

void CFaxPackage::TraceProcess() const
{
    Trace("   ProcessID=%08Xh ThreadID=%08Xh\n", static_cast<unsigned>(plat::currentProcessId()),
          static_cast<unsigned>(plat::currentThreadId()));
}

void CFaxPackage::CallError(const char* text) const
{
    Trace("CFaxPackage call error: %s\n", text);
}

bool CFaxPackage::Busy() const
{
    if ((m_state.load() & kBusy) == 0)
        return false;
    CallError(kBusyText);
    return true;
}

// Nothing while busy; the engine answers E_NOTIMPL.
HRESULT CFaxPackage::ClearFileList()
{
    Trace("ENTER CFaxPackage::ClearFileList()\n");
    HRESULT hr = Busy() ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr))
        hr = m_core->ClearFileList();
    Trace("LEAVE CFaxPackage::ClearFileList hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// The engine answers E_NOTIMPL; the state word stays.
HRESULT CFaxPackage::AddFile(const BSTR& strFileName)
{
    Trace("ENTER CFaxPackage::AddFile(strFileName=%ls)\n", Shown(strFileName).c_str());
    HRESULT hr = Busy() ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr))
        hr = m_core->AddFile(strFileName);
    Trace("LEAVE CFaxPackage::AddFile hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// The checks that apply are traced; printing is not offered.
HRESULT CFaxPackage::StartPrinting()
{
    Trace("ENTER CFaxPackage::StartPrinting()\n");
    if ((m_state.load() & kFileAdded) == 0)
        CallError(kNoDocumentsText);
    Busy();
    Trace("LEAVE CFaxPackage::StartPrinting hr=%08Xh\n", static_cast<unsigned>(E_NOTIMPL));
    return E_NOTIMPL;
}

// The engine's cancel; a send that is cancelled no longer counts as busy, and its pages not as ready.
HRESULT CFaxPackage::Cancel()
{
    Trace("ENTER CFaxPackage::Cancel()\n");
    HRESULT hr = EnsureEngine();
    if (SUCCEEDED(hr))
        hr = m_core->Cancel();
    if (SUCCEEDED(hr))
        m_state.fetch_and(~(kBusy | kPagesReady));
    Trace("LEAVE CFaxPackage::Cancel hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// A cover page block whose size field is what was read; the engine answers E_NOTIMPL.
HRESULT CFaxPackage::SetCoverPage(IStream* pinfCover)
{
    HRESULT hr = Busy() ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr)) {
        CoverPage cover{};
        ULONG read = 0;
        hr = pinfCover ? pinfCover->Read(&cover, sizeof cover, &read) : E_INVALIDARG;
        if (SUCCEEDED(hr) && read >= sizeof(std::uint32_t) && read == cover.size)
            hr = m_core->SetCoverPage(reinterpret_cast<LONG_PTR>(&cover));
    }
    Trace("LEAVE CFaxPackage::SetCoverPage hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// The engine answers E_NOTIMPL.
HRESULT CFaxPackage::RemoveCoverPage()
{
    Trace("ENTER CFaxPackage::RemoveCoverPage()\n");
    HRESULT hr = Busy() ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr))
        hr = m_core->RemoveCoverPage();
    Trace("LEAVE CFaxPackage::RemoveCoverPage hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// Recipients given: bit 3.
HRESULT CFaxPackage::AddRecipient(const BSTR& strName, const BSTR& strNumber)
{
    Trace("ENTER CFaxPackage::AddRecipient(strName=%ls, strNumber=%ls)\n", Shown(strName).c_str(),
          Shown(strNumber).c_str());
    HRESULT hr = Busy() ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr))
        hr = m_core->AddRecipient(strName, strNumber);
    if (SUCCEEDED(hr)) {
        ++m_recipientCount;
        m_state.fetch_or(kRecipients);
    }
    Trace("LEAVE CFaxPackage::AddRecipient hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// No recipients: bit 3 clear.
HRESULT CFaxPackage::ClearRecipientList()
{
    Trace("ENTER CFaxPackage::ClearRecipientList()\n");
    HRESULT hr = Busy() ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr))
        hr = m_core->ClearRecipientList();
    if (SUCCEEDED(hr)) {
        m_recipientCount = 0;
        m_state.fetch_and(~kRecipients);
    }
    Trace("LEAVE CFaxPackage::ClearRecipientList hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// Every check made and traced: not busy, pages ready, 1 to 15 recipients; then the quality and the
// engine's send, busy from then on.
HRESULT CFaxPackage::StartSending(LONG bHighQuality)
{
    Trace("ENTER CFaxPackage::StartSending(Quality=%s)\n", bHighQuality ? "High" : "Normal");
    const std::uint32_t state = m_state.load();
    bool refused = Busy();
    if ((state & kPagesReady) == 0) {
        CallError(kNotReadyText);
        refused = true;
    }
    if ((state & kRecipients) == 0) {
        CallError(kNoRecipientsText);
        refused = true;
    } else if (static_cast<std::size_t>(m_recipientCount.load()) > kMaxRecipients) {
        CallError(kTooManyRecipientsText);
        refused = true;
    }
    HRESULT hr = refused ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr)) {
        HandCommunity();
        hr = m_core->SetQuality(static_cast<ULONG>(bHighQuality));
        if (SUCCEEDED(hr)) {
            // Busy before the thread can finish, so its "Sent" always finds it set.
            m_state.fetch_or(kBusy);
            hr = m_core->StartSending();
            if (FAILED(hr))
                m_state.fetch_and(~kBusy);
        }
    }
    Trace("LEAVE CFaxPackage::StartSending hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// The VT_UI4 elements of the array's first dimension, from a bound of 0 or more.
HRESULT CFaxPackage::StartResending(SAFEARRAY* saJobIDs)
{
    Trace("ENTER CFaxPackage::StartResending()\n");
    HRESULT hr = S_OK;
    if ((m_state.load() & kBusy) != 0) {
        CallError(kBusyText);
        hr = E_FAIL;
    }
    if (!saJobIDs)
        hr = E_INVALIDARG;
    if (SUCCEEDED(hr))
        hr = EnsureEngine();
    if (SUCCEEDED(hr)) {
        HandCommunity();
        std::vector<ULONG> ids;
        const LONG lower = saJobIDs->lowerBound(), upper = saJobIDs->upperBound();
        if (lower >= 0 && upper >= 0 && saJobIDs->vartype() == VT_UI4)
            for (LONG i = lower; i <= upper; ++i) {
                plat::com::Variant v;
                if (SUCCEEDED(saJobIDs->getElement(i, v)))
                    ids.push_back(v.ulVal);
            }
        if (ids.empty()) {
            hr = E_INVALIDARG;
        } else {
            m_state.fetch_or(kBusy);
            hr = m_core->StartResending(reinterpret_cast<LONG_PTR>(ids.data()),
                                        static_cast<ULONG>(ids.size()));
            if (FAILED(hr))
                m_state.fetch_and(~kBusy);
        }
    }
    Trace("LEAVE CFaxPackage::StartResending hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// Pages ready and recipients given, whatever the engine answered; while busy nothing changes.
HRESULT CFaxPackage::SelectFax(ULONG FaxID)
{
    Trace("ENTER CFaxPackage::SelectFax(FaxID=%i)", static_cast<int>(FaxID));
    HRESULT hr = E_FAIL;
    if (!Busy()) {
        hr = EnsureEngine();
        if (SUCCEEDED(hr))
            hr = m_core->SelectFax(FaxID);
        m_recipientCount = 0;
        m_state = kPagesReady | kRecipients;
    }
    Trace("LEAVE CFaxPackage::SelectFax hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// A clear state word, whatever the engine answered; while busy nothing changes.
HRESULT CFaxPackage::DestroySelectedFax()
{
    Trace("ENTER CFaxPackage::DestroySelectedFax()\n");
    HRESULT hr = E_FAIL;
    if (!Busy()) {
        hr = EnsureEngine();
        if (SUCCEEDED(hr))
            hr = m_core->DestroySelectedFax();
        m_recipientCount = 0;
        m_state = 0;
    }
    Trace("LEAVE CFaxPackage::DestroySelectedFax hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// The engine's device.
HRESULT CFaxPackage::SelectDevice(const BSTR& bstrDeviceName)
{
    Trace("ENTER CFaxPackage::SelectDevice(strDeviceName=%ls)\n", Shown(bstrDeviceName).c_str());
    HRESULT hr = Busy() ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr))
        hr = m_core->SelectDevice(bstrDeviceName);
    Trace("LEAVE CFaxPackage::SelectDevice hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// The engine's slow query for its records.
HRESULT CFaxPackage::QueryJournal()
{
    Trace("ENTER CFaxPackage::QueryJournal()\n");
    HRESULT hr = Busy() ? E_FAIL : EnsureEngine();
    if (SUCCEEDED(hr)) {
        HandCommunity();
        hr = m_helper->QueryJournal();
    }
    Trace("LEAVE CFaxPackage::QueryJournal hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// The line before and after the change.
HRESULT CFaxPackage::EnableDebugTrace(LONG bEnabled)
{
    Trace("CFaxPackage::EnableDebugTrace(): DebugTrace has been %s\n", bEnabled ? "ENABLED" : "DISABLED");
    m_trace = bEnabled;
    Trace("CFaxPackage::EnableDebugTrace(): DebugTrace has been %s\n", bEnabled ? "ENABLED" : "DISABLED");
    return S_OK;
}

// Not offered.
HRESULT CFaxPackage::EnableInternalPrinting(LONG bEnabled)
{
    Trace("ENTER CFaxPackage::EnableInternalPrinting(bEnabled=%i)\n", static_cast<int>(bEnabled));
    TraceProcess();
    Trace("LEAVE CFaxPackage::EnableInternalPrinting(bEnabled=%i) hr=%08Xh\n", static_cast<int>(bEnabled),
          static_cast<unsigned>(E_NOTIMPL));
    return E_NOTIMPL;
}

// Not offered; nothing is written to the out parameters.
HRESULT CFaxPackage::GetNetworkFaxLocationDescription(const BSTR& bstrDeviceName, BSTR* pbstrLocation,
                                                      BSTR* pbstrDescription)
{
    Trace("ENTER CFaxPackage::GetNetworkFaxLocationDescription(bstrDeviceName=%ls, pbstrLocation=%08Xh, "
          "pbstrDescription=%08Xh)\n",
          Shown(bstrDeviceName).c_str(), Low32(pbstrLocation), Low32(pbstrDescription));
    if (!pbstrLocation)
        plat::trace("CFaxPackage::GetNetworkFaxLocationDescription(): Wrong pbstrLocation parameter.\n");
    if (!pbstrDescription)
        plat::trace("CFaxPackage::GetNetworkFaxLocationDescription(): Wrong pbstrDescription parameter.\n");
    Trace("LEAVE CFaxPackage::GetNetworkFaxLocationDescription hr=%08Xh\n",
          static_cast<unsigned>(E_NOTIMPL));
    return E_NOTIMPL;
}

// The engine's query into arrays of 100, then the pairs as a VT_UI4 safe array.
HRESULT CFaxPackage::QueryJournalPairs(bool fast, const BSTR& bstrDeviceName, SAFEARRAY** ppsaIDsAndStates)
{
    if (!ppsaIDsAndStates)
        return E_INVALIDARG;
    HRESULT hr = EnsureEngine();
    if (FAILED(hr))
        return hr;
    HandCommunity();
    ComPtr<IFaxJournal> journal = EngineAs<IFaxJournal>();
    if (!journal)
        return E_NOINTERFACE;
    std::vector<ULONG> ids(100, 0), states(100, 0);
    ULONG count = 100;
    hr = fast ? journal->QueryJournalFast(bstrDeviceName, ids.data(), states.data(), &count)
              : journal->QueryJournalSlow(bstrDeviceName, ids.data(), states.data(), &count);
    if (FAILED(hr))
        return hr;
    count = std::min<ULONG>(count, 100);
    std::unique_ptr<SAFEARRAY> pairs;
    try {
        pairs = std::make_unique<SAFEARRAY>(VT_UI4, 2 * count);
        for (ULONG i = 0; i < count; ++i) {
            pairs->putElement(static_cast<LONG>(2 * i), plat::com::Variant::fromUI4(ids[i]));
            pairs->putElement(static_cast<LONG>(2 * i + 1), plat::com::Variant::fromUI4(states[i]));
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *ppsaIDsAndStates = pairs.release();
    return S_OK;
}

HRESULT CFaxPackage::QueryJournalFast(const BSTR& bstrDeviceName, SAFEARRAY** ppsaIDsAndStates)
{
    Trace("ENTER CFaxPackage::QueryJournalFast(bstrDeviceName=%ls)\n", Shown(bstrDeviceName).c_str());
    TraceProcess();
    const HRESULT hr = QueryJournalPairs(true, bstrDeviceName, ppsaIDsAndStates);
    Trace("LEAVE CFaxPackage::QueryJournalFast() hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

HRESULT CFaxPackage::QueryJournalSlow(const BSTR& bstrDeviceName, SAFEARRAY** ppsaIDsAndStates)
{
    Trace("ENTER CFaxPackage::QueryJournalSlow(bstrDeviceName=%ls)\n", Shown(bstrDeviceName).c_str());
    TraceProcess();
    const HRESULT hr = QueryJournalPairs(false, bstrDeviceName, ppsaIDsAndStates);
    Trace("LEAVE CFaxPackage::QueryJournalSlow() hr=%08Xh\n", static_cast<unsigned>(hr));
    return hr;
}

// A copy replaces the package's community.
HRESULT CFaxPackage::SetCommunityName(const BSTR& bstrCommunity)
{
    if (bstrCommunity.isNull())
        return E_INVALIDARG;
    std::lock_guard l(m_lock);
    m_community = bstrCommunity.str();
    return S_OK;
}

HRESULT CFaxPackage::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&m_events}, points);
}

// The point of _IFaxPackageEvents; CONNECT_E_NOCONNECTION for any other.
HRESULT CFaxPackage::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&m_events}, riid, point);
}

// "Sent" ends busy and raises OnSendingFinished; "Progress" raises OnProgress (stage, pages done,
// pages in all); any other message nothing.
HRESULT CFaxPackage::Callback(UINT uMsg, LONG wParam, ULONG dwParam)
{
    Trace("CFaxPackage::MainWndProc(msg=%i, wParam=%08Xh, lParam=%08Xh)\n", static_cast<int>(uMsg),
          static_cast<unsigned>(wParam), static_cast<unsigned>(dwParam));
    try {
        if (uMsg == FAXCORE_CALLBACK_SENT) {
            Trace("MIBO4_SEND_FAX_NOTIFICATION_MSG\n");
            m_state.fetch_and(~kBusy);
            m_events.fire(kOnSendingFinished, {plat::com::Variant(wParam)});
        } else if (uMsg == FAXCORE_CALLBACK_PROGRESS) {
            Trace("MIBO4_PROGRESS_NOTIFICATION_MSG\n");
            m_events.fire(kOnProgress,
                          {plat::com::Variant(wParam), plat::com::Variant(LONG(dwParam & 0xFFFF)),
                           plat::com::Variant(LONG(dwParam >> 16))});
        }
    } catch (...) {
        plat::trace("CFaxPackage::MainWndProc:\nInternal failtue.\n");
    }
    return S_OK;
}

// A new package; no aggregation is offered by the factory.
HRESULT CreateFaxPackage(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    try {
        return plat::com::makeObject<CFaxPackage>()->QueryInterface(riid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
