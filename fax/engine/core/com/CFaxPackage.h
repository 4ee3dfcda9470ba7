// The fax package (class FaxPackage): the fax server's way into the engine. It owns one private
// engine object (FaxCore), made at the first call that needs it, and forwards nearly every call to
// it; of its own it keeps a state word that refuses calls out of order, copies records between the
// engine and streams, scans print-job files for their pages, turns the engine's notifications into
// the events of _IFaxPackageEvents and traces every call when asked. Sibling sources:
// CFaxPackage.cpp (life, engine, state, send and journal calls, events, trace),
// CFaxPackageRecords.cpp (records, streams, reservations, print jobs, credentials, dispatch).
#pragma once

#include "FaxComObject.h"

#include "faxcore/TelvoLib.h"

#include "plat/com_connection.h"
#include "plat/com_dispatch.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CFaxPackage
    : public FaxComObject<plat::com::TypedDispatchImpl<IFaxPackage4>, ICommunity, IConnectionPointContainer> {
public:
    // State word bits.
    static constexpr std::uint32_t kBusy = 1, kFileAdded = 2, kPagesReady = 4, kRecipients = 8;

    CFaxPackage();
    // Clears the engine's callback, releases the engine, then the sinks go.
    ~CFaxPackage() override;

    // IFaxPackage
    HRESULT CreateEmptyFaxRecord(ULONG* pID) override;
    HRESULT DeleteFaxRecord(ULONG ID) override;
    HRESULT GetFirstFaxID(ULONG* pID) override;
    HRESULT GetNextFaxID(ULONG ID, ULONG* pID) override;
    HRESULT GetFaxRecord(ULONG ID, IStream** ppinf, ULONG size) override;
    HRESULT SetFaxRecord(ULONG ID, IStream* pinfRecord, ULONG size) override;
    HRESULT LockFaxStorage(ULONG ID, ULONG dwTimeoutMS) override;
    HRESULT UnlockFaxStorage(ULONG ID) override;
    HRESULT CreateEmptyJobRecord(ULONG* pID) override;
    HRESULT DeleteJobRecord(ULONG ID) override;
    HRESULT GetFirstJobID(ULONG* pID) override;
    HRESULT GetNextJobID(ULONG ID, ULONG* pID) override;
    HRESULT GetJobRecord(ULONG ID, IStream** ppinf, ULONG size) override;
    HRESULT SetJobRecord(ULONG ID, IStream* pinfRecord, ULONG size) override;
    HRESULT LockJobStorage(ULONG ID, ULONG dwTimeoutMS) override;
    HRESULT UnlockJobStorage(ULONG ID) override;
    HRESULT LockStorage(ULONG ID, ULONG dwTimeoutMS) override;
    HRESULT UnlockStorage(ULONG ID) override;
    HRESULT ClearFileList() override;
    HRESULT AddFile(const BSTR& strFileName) override;
    HRESULT StartPrinting() override;
    HRESULT Cancel() override;
    HRESULT SetCoverPage(IStream* pinfCover) override;
    HRESULT RemoveCoverPage() override;
    HRESULT AddRecipient(const BSTR& strName, const BSTR& strNumber) override;
    HRESULT ClearRecipientList() override;
    HRESULT StartSending(LONG bHighQuality) override;
    HRESULT StartResending(SAFEARRAY* saJobIDs) override;
    HRESULT SelectFax(ULONG FaxID) override;
    HRESULT DestroySelectedFax() override;
    HRESULT SelectDevice(const BSTR& bstrDeviceName) override;
    HRESULT QueryJournal() override;
    HRESULT EnableDebugTrace(LONG bEnabled) override;
    HRESULT EnableInternalPrinting(LONG bEnabled) override;
    HRESULT GetNetworkFaxLocationDescription(const BSTR& bstrDeviceName, BSTR* pbstrLocation,
                                             BSTR* pbstrDescription) override;
    HRESULT ProcessPrintJobFile(const BSTR& strFileName, ULONG* pID) override;

    // IFaxPackage2
    HRESULT QueryJournalFast(const BSTR& bstrDeviceName, SAFEARRAY** ppsaIDsAndStates) override;
    HRESULT QueryJournalSlow(const BSTR& bstrDeviceName, SAFEARRAY** ppsaIDsAndStates) override;
    HRESULT AddReceivedFax(const BSTR& bstrImageFile, ULONG* pdwFaxID, ULONG* pdwJobID) override;

    // IFaxPackage3
    HRESULT CheckCredentials(const BSTR& bstrDeviceName, const BSTR& bstrName, const BSTR& bstrPass) override;
    HRESULT SetCredentials(const BSTR& bstrName, const BSTR& bstrPass) override;

    // IFaxPackage4
    HRESULT CheckCredentials2(const BSTR& bstrDeviceName, const BSTR& bstrName, const BSTR& bstrPass,
                              LONG bGroup) override;
    HRESULT SetCredentials2(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup) override;

    // ICommunity
    HRESULT SetCommunityName(const BSTR& bstrCommunity) override;

    // IConnectionPointContainer: the one point of _IFaxPackageEvents.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // IFaxPackageCallback's one method, which the engine calls (the package gives the engine that
    // interface, but QueryInterface does not answer it).
    HRESULT Callback(UINT uMsg, LONG wParam, ULONG dwParam);

    // The state word as it stands.
    std::uint32_t StateWord() const { return m_state.load(); }

protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIFaxPackage4Info; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override;

private:
    class EngineCallback;

    // The engine, made when there is none; the failure is the answer (and the next call tries again).
    HRESULT EnsureEngine();
    // The package's community to the engine (the engine keeps its own for none).
    void HandCommunity();
    // A trace line (printf rules, at most 511 characters) when the trace is on.
    void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // "   ProcessID=... ThreadID=..." when the trace is on.
    void TraceProcess() const;
    // The call-error trace of a refused call.
    void CallError(const char* text) const;
    // True, with its call-error trace, while a send or resend runs.
    bool Busy() const;
    // GetFaxRecord and GetJobRecord, SetFaxRecord and SetJobRecord over their record size.
    HRESULT GetRecord(bool fax, ULONG ID, IStream** ppinf, ULONG size);
    HRESULT SetRecord(bool fax, ULONG ID, IStream* pinfRecord);
    // The two journal queries into a safe array of pairs.
    HRESULT QueryJournalPairs(bool fast, const BSTR& bstrDeviceName, SAFEARRAY** ppsaIDsAndStates);
    // The engine's interface, or null.
    template <class I> ComPtr<I> EngineAs()
    {
        ComPtr<I> out;
        if (m_core)
            m_core->QueryInterface(I::iid, out.putVoid());
        return out;
    }

    std::atomic<std::uint32_t> m_state{0};
    std::atomic<LONG> m_trace{0};
    std::atomic<int> m_recipientCount{0};
    mutable std::mutex m_lock; // the engine's creation and the community
    std::optional<std::wstring> m_community;
    ComPtr<IFaxCore> m_core;
    ComPtr<IFaxHelper> m_helper;
    ComPtr<IFaxStorage> m_storage;
    std::unique_ptr<EngineCallback> m_callback;
    plat::com::ConnectionPoint m_events;
};

// A new fax package asked for an interface (the library's class factory).
HRESULT CreateFaxPackage(REFIID riid, void** object);
