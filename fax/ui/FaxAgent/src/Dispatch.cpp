// The dual interfaces' members called by DISPID; an out parameter's value is the call's result (the
// last one where a member has two).
#include "CFaxAgent.h"

namespace faxagent {

namespace {

// The HRESULT of a member that answers nothing else.
HRESULT Answer(HRESULT hr, plat::com::Variant* result)
{
    if (result)
        *result = plat::com::Variant();
    return hr;
}

} // namespace

HRESULT CFaxAgent::InvokeAgentMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                     plat::com::Variant* result)
{
    switch (member.id) {
    case 0x60020000: {
        plat::com::ComPtr<IEnumString> names;
        HRESULT hr = EnumFaxPrinterDrivers(names.put());
        if (SUCCEEDED(hr) && result)
            *result = plat::com::Variant(plat::com::ComPtr<IUnknown>(names.get()));
        return hr;
    }
    case 0x60020001:
        return Answer(SelectPrinter(args.text(0)), result);
    case 0x60020002:
        return Answer(ClearFileList(), result);
    case 0x60020003:
        return Answer(AddFile(args.text(0)), result);
    case 0x60020004:
        return Answer(Print(), result);
    case 0x60020005:
        return Answer(StartPrinting(), result);
    case 0x60020006:
        return Answer(CancelPrinting(), result);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CFaxAgent::InvokeAgent2Member(const plat::com::MemberInfo& member,
                                      const plat::com::DispatchArgs& args, plat::com::Variant* result)
{
    switch (member.id) {
    case 0x60020000:
    case 0x60020001:
    case 0x60020002:
    case 0x60020003:
        return InvokeAgentMember(member, args, result);
    case 0x60020004:
        return Answer(StartPrinting(), result);
    case 0x60020005:
        return Answer(CancelPrinting(), result);
    case 0x60020006: {
        SAFEARRAY* printers = nullptr;
        HRESULT hr = GetFaxPrinterDrivers(&printers);
        if (result)
            *result = printers ? plat::com::Variant(std::move(*printers)) : plat::com::Variant();
        delete printers;
        return hr;
    }
    case 0x60020007:
        return Answer(ClearRecipientList(), result);
    case 0x60020008:
        return Answer(AddRecipient(args.text(0)), result);
    case 0x60020009:
        return Answer(SetCredentials(args.text(0), args.text(1), args.number(2)), result);
    case 0x6002000A:
        return Answer(StartSending(args.number(0)), result);
    case 0x6002000B:
        return Answer(CancelSending(), result);
    case 0x6002000C:
        return Answer(DestroySelectedFax(), result);
    case 0x6002000D:
        return Answer(HideUI(args.number(0)), result);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CFaxAgent::InvokePortMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                    plat::com::Variant* result)
{
    switch (member.id) {
    case 0x60020000: {
        LONG network = 0;
        BSTR address;
        HRESULT hr = GetConnection(args.text(0), &network, &address);
        if (result)
            *result = plat::com::Variant(std::move(address));
        return hr;
    }
    case 0x60020001:
        return Answer(SetConnection(args.text(0), args.number(1), args.text(2)), result);
    case 0x60020002:
        return Answer(CheckConnection(args.text(0), args.number(1), args.text(2)), result);
    case 0x60020003: {
        BSTR driver, port;
        HRESULT hr = GetDriverDefaults(&driver, &port);
        if (result)
            *result = plat::com::Variant(std::move(port));
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace faxagent
