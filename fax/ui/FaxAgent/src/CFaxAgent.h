// The fax user object: the selected fax printer, the document and recipient lists, the credentials
// and the two event interfaces; the port configuration of any printer through its port's pipe.
#pragma once

#include "faxagent/IFaxAgent.h"

#include <common/WorkerTask.h>

#include <plat/com_aggregate.h>
#include <plat/com_connection.h>
#include <plat/com_dispatch.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// Each dual interface's IDispatch from its own member table.
class FaxAgentDispatch : public plat::com::TypedDispatchImpl<IFaxAgent> {
protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIFaxAgentInfo; }
    LCID DispatchLocale() const override { return 1033; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override
    {
        return InvokeAgentMember(member, args, result);
    }
    virtual HRESULT InvokeAgentMember(const plat::com::MemberInfo& member,
                                      const plat::com::DispatchArgs& args, plat::com::Variant* result) = 0;
};
class FaxAgent2Dispatch : public plat::com::TypedDispatchImpl<IFaxAgent2> {
protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIFaxAgent2Info; }
    LCID DispatchLocale() const override { return 1033; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override
    {
        return InvokeAgent2Member(member, args, result);
    }
    virtual HRESULT InvokeAgent2Member(const plat::com::MemberInfo& member,
                                       const plat::com::DispatchArgs& args, plat::com::Variant* result) = 0;
};
class PortConfigDispatch : public plat::com::TypedDispatchImpl<IPortConfig> {
protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIPortConfigInfo; }
    LCID DispatchLocale() const override { return 1033; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override
    {
        return InvokePortMember(member, args, result);
    }
    virtual HRESULT InvokePortMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                     plat::com::Variant* result) = 0;
};
template <> struct plat::com::InterfaceBase<FaxAgentDispatch> {
    using type = IFaxAgent;
};
template <> struct plat::com::InterfaceBase<FaxAgent2Dispatch> {
    using type = IFaxAgent2;
};
template <> struct plat::com::InterfaceBase<PortConfigDispatch> {
    using type = IPortConfig;
};

namespace faxagent {

// The names of the fax printers (driver "CALDER PC Fax" in any letter case) in the scheduler's order;
// empty when the scheduler cannot be asked.
std::vector<std::wstring> FaxPrinterNames();
// Whether the text is a fax number a recipient may have: 3 to 45 of "0123456789*#+-", with spaces
// and brackets beside them, within its first 49 characters (what is kept).
bool CheckRecipientNumber(const std::wstring& number, std::wstring* kept);

// What a START_SEND request carries.
struct StartSendFields {
    ULONG faxId = 0;
    bool highQuality = true;
    std::wstring portName;
    std::vector<std::wstring> recipients;
    std::wstring userName, password;
    bool group = false;
};
// The 8204-byte START_SEND request: the fax, its quality and the send block (port, the numbers that
// fit in 750 characters with a double terminator, the scrambled credentials and the group byte).
std::string BuildStartSendRequest(const StartSendFields& fields);

// The flag bits of the object's state.
enum AgentFlags : unsigned {
    kBusy = 1u << 0,
    kFilesAdded = 1u << 1,
    kFaxHeld = 1u << 2,
    kRecipientsAdded = 1u << 3,
};

class CFaxAgent : public plat::com::AggregatableObject<FaxAgent2Dispatch, FaxAgentDispatch, PortConfigDispatch,
                                                       IConnectionPointContainer> {
public:
    // Part of `outer` when it is given.
    explicit CFaxAgent(IUnknown* outer = nullptr);
    ~CFaxAgent() override;
    // Chooses the default printer: "CALDER PC Fax", else the first fax printer.
    HRESULT FinalConstruct() override;
    static std::atomic<long>& LiveObjects();

    // IFaxAgent and IFaxAgent2
    HRESULT EnumFaxPrinterDrivers(IEnumString** ppUnknown) override;
    HRESULT SelectPrinter(const BSTR& strPrinterName) override;
    HRESULT ClearFileList() override;
    HRESULT AddFile(const BSTR& strFileName) override;
    HRESULT Print() override;
    HRESULT StartPrinting() override;
    HRESULT CancelPrinting() override;
    HRESULT GetFaxPrinterDrivers(SAFEARRAY** ppsaPrinters) override;
    HRESULT ClearRecipientList() override;
    HRESULT AddRecipient(const BSTR& strNumber) override;
    HRESULT SetCredentials(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup) override;
    HRESULT StartSending(LONG bHighQuality) override;
    HRESULT CancelSending() override;
    HRESULT DestroySelectedFax() override;
    HRESULT HideUI(LONG bHide) override;

    // IPortConfig
    HRESULT GetConnection(const BSTR& strPrinterName, LONG* pbNetwork, BSTR* pbstrAddressOrName) override;
    HRESULT SetConnection(const BSTR& strPrinterName, LONG bNetwork, const BSTR& strAddressOrName) override;
    HRESULT CheckConnection(const BSTR& strPrinterName, LONG bNetwork, const BSTR& strAddressOrName) override;
    HRESULT GetDriverDefaults(BSTR* pbstrDriverName, BSTR* pbstrPortName) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // What a test reads of the state.
    unsigned Flags() const;
    std::wstring PrinterName() const;
    std::wstring PortName() const;
    std::wstring ServerName() const;
    std::vector<std::wstring> Recipients() const;
    ULONG FaxId() const;
    void SetHeldFax(ULONG faxId);
    ULONG EndMarkerJob() const;
    void SetEndMarkerJob(ULONG job);

    // The documents between two marker jobs on the selected printer, then PostCompound unless the
    // send dialog is hidden.
    HRESULT PrintDocuments();
    // Asks the port monitor for the fax the end marker's job became.
    HRESULT WaitForFaxId();

protected:
    HRESULT InvokeAgentMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                              plat::com::Variant* result) override;
    HRESULT InvokeAgent2Member(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                               plat::com::Variant* result) override;
    HRESULT InvokePortMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                             plat::com::Variant* result) override;

private:
    // The object's identity: its outer object's when it is part of one.
    IUnknown* Self() { return controllingUnknown(); }
    // Stores the name and reads its port, server and share names; the name stays when that fails.
    HRESULT SelectByName(const std::wstring& name);
    void ClearSelection();
    // The event to every sink of _IFaxAgentEvents, then of _IFaxAgent2Events.
    void Fire(DISPID id, std::initializer_list<plat::com::Variant> args) const;
    bool Busy() const { return (flags_ & kBusy) != 0; }
    // The printing thread's run: print, wait for the fax id, OnFaxPrinted.
    HRESULT PrintAndWaitForFax();
    HRESULT SendFaxWorker(CWorkerTask& worker);
    // The workers' ends: each run holds a reference to the object, let go here.
    static void PrintWorkerState(void* owner, int kind, DWORD code, HRESULT result);
    static void SendWorkerState(void* owner, int kind, DWORD code, HRESULT result);

    mutable std::recursive_mutex lock_;
    unsigned flags_ = 0;
    std::wstring printerName_, portName_, serverName_, shareName_;
    std::vector<std::wstring> documents_;
    std::vector<std::wstring> recipients_;
    bool hideUi_ = false;
    ULONG faxId_ = 0;
    std::wstring userName_, password_;
    bool group_ = false;
    bool highQuality_ = true;
    ULONG endMarkerJob_ = 0;
    std::atomic<bool> printCancel_{false};
    plat::com::ConnectionPoint agent2Events_;
    plat::com::ConnectionPoint agentEvents_;
    CWorkerTask printWorker_;
    CWorkerTask sendWorker_;
};

} // namespace faxagent
