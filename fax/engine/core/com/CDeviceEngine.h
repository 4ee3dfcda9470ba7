// The device engine (class DeviceEngine): finds fax devices on the network by an SNMP search on a
// worker thread, each reported as OnDeviceFound, or by asking one address; lists and describes the
// fax devices attached by USB; and remembers every network device it found or asked for with six
// texts, so that later questions about it need no traffic.
#pragma once

#include "FaxComObject.h"

#include "common/WorkerTask.h"
#include "faxcore/TelvoLib.h"

#include "plat/com_connection.h"
#include "plat/com_dispatch.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VeltorFramework::Common::Net {
class SNetDeviceInfo;
}

// ILocFaxManager's and ITelvoManager's IDispatch, each from its own member table.
class LocFaxManagerDispatch : public plat::com::TypedDispatchImpl<ILocFaxManager> {
protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kILocFaxManagerInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override
    {
        return InvokeLocalMember(member, args, result);
    }
    virtual HRESULT InvokeLocalMember(const plat::com::MemberInfo& member,
                                      const plat::com::DispatchArgs& args, plat::com::Variant* result) = 0;
};

class TelvoManagerDispatch : public plat::com::TypedDispatchImpl<ITelvoManager> {
protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kITelvoManagerInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override
    {
        return InvokeNetworkMember(member, args, result);
    }
    virtual HRESULT InvokeNetworkMember(const plat::com::MemberInfo& member,
                                        const plat::com::DispatchArgs& args, plat::com::Variant* result) = 0;
};

template <> struct plat::com::InterfaceBase<LocFaxManagerDispatch> {
    using type = ILocFaxManager;
};
template <> struct plat::com::InterfaceBase<TelvoManagerDispatch> {
    using type = ITelvoManager;
};

// One found device: the address it is known by (the key) and the NetDeviceProperties texts.
struct DeviceSearchEntry {
    std::array<std::wstring, 6> texts;

    static DeviceSearchEntry From(const std::wstring& key,
                                  const VeltorFramework::Common::Net::SNetDeviceInfo& info);
    const std::wstring& Key() const { return texts[0]; }
};

class CDeviceEngine : public FaxComObject<LocFaxManagerDispatch, TelvoManagerDispatch, ICommunity,
                                          IConnectionPointContainer> {
public:
    CDeviceEngine();
    // Drops the sinks, cancels a running search and waits for it.
    ~CDeviceEngine() override;

    // ILocFaxManager
    HRESULT EnumLocalFaxes(IEnumString** pEnum) override;
    HRESULT GetLocalFaxInfo(const BSTR& bstrPortFileName, BSTR* pbstrManufacturer, BSTR* pbstrModelName,
                            BSTR* pbstrDeviceID, BSTR* pbstrPortName, unsigned short* pwVID,
                            unsigned short* pwPID) override;
    HRESULT GetLocalFaxProperty(const BSTR& bstrPortFileName, ULONG dwPropertyID, BSTR* pbstrValue) override;

    // ITelvoManager
    HRESULT QueryDeviceInfo(const BSTR& bstrAddress, BSTR* pbstrModel, BSTR* pbstrDeviceID) override;
    HRESULT StartSearch(ULONG dwFlags) override;
    HRESULT CancelSearch() override;
    HRESULT GetDeviceProperty(const BSTR& bstrAddress, ULONG dwPropertyID, BSTR* pbstrValue) override;

    // ICommunity
    HRESULT SetCommunityName(const BSTR& bstrCommunity) override;

    // IConnectionPointContainer: the one point of _ITelvoManagerEvents.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

private:
    class Functor_SupportCP;

    HRESULT InvokeLocalMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                              plat::com::Variant* result) override;
    HRESULT InvokeNetworkMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                plat::com::Variant* result) override;

    // The community toward devices: "public" when none or an empty one was set.
    std::wstring Community() const;
    // Appends an entry under the lock.
    void AddEntry(DeviceSearchEntry entry);
    // The worker's job: the network search.
    static HRESULT SearchTask(CWorkerTask& worker);
    // The worker's changes: the end of a run, searched or skipped, is OnSearchFinished(0).
    static void WorkerStateChanged(void* owner, int kind, DWORD code, HRESULT result);

    mutable std::mutex m_cs; // the found devices and the community
    std::vector<DeviceSearchEntry> m_devices;
    std::optional<std::wstring> m_community;
    plat::com::ConnectionPoint m_events;
    CWorkerTask m_worker;
};

// A new device engine asked for an interface (the library's own lookup uses it).
HRESULT CreateDeviceEngine(REFIID riid, void** object);
