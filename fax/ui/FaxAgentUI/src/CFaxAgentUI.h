// The fax user UI class: shows the "Send by Fax" dialog for a caller's documents.
#pragma once

#include <faxagentui/IFaxAgentUI.h>

#include <plat/com_dispatch.h>

#include <atomic>

namespace faxagentui {

class CFaxAgentUI : public plat::com::ComObject<plat::com::DispatchImpl<IFaxAgentUI>> {
public:
    CFaxAgentUI() { ++live_; }
    ~CFaxAgentUI() { --live_; }

    HRESULT ShowDialog(OLE_HANDLE hwnd, ULONG* pulRes) override;
    HRESULT ShowDialogEx(OLE_HANDLE hwnd, ULONG dwFlags, const BSTR& strPrinter, const SAFEARRAY* psaFiles,
                         ULONG* pulRes) override;

    static int LiveObjects() { return live_.load(); }

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIFaxAgentUIInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override;

    static inline std::atomic<int> live_{0};
};

} // namespace faxagentui
