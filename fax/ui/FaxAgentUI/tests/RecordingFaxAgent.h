// A fax user object for the tests of its callers: it names the script's fax printers, records
// every call and refuses the script's files and print.
#pragma once

#include <faxagent/IFaxAgent.h>

#include <plat/com_dispatch.h>
#include <plat/com_enum.h>

#include <string>
#include <vector>

namespace faxtest {

// What the recording fax user object was asked, and how it answers.
struct AgentScript {
    std::vector<std::wstring> printers = {L"Fax One", L"Fax Two"};
    std::vector<std::wstring> calls;
    std::vector<std::wstring> refused; // files AddFile refuses
    bool failEnum = false;
    HRESULT printResult = S_OK;
};
inline AgentScript g_script;

class RecordingFaxAgent : public plat::com::ComObject<plat::com::DispatchImpl<IFaxAgent>> {
public:
    HRESULT EnumFaxPrinterDrivers(IEnumString** out) override
    {
        if (g_script.failEnum)
            return E_FAIL;
        return plat::com::createStringEnumerator(g_script.printers, out);
    }
    HRESULT SelectPrinter(const BSTR& name) override
    {
        g_script.calls.push_back(L"SelectPrinter " + name.str());
        return S_OK;
    }
    HRESULT ClearFileList() override
    {
        g_script.calls.push_back(L"ClearFileList");
        return S_OK;
    }
    HRESULT AddFile(const BSTR& name) override
    {
        g_script.calls.push_back(L"AddFile " + name.str());
        for (const std::wstring& r : g_script.refused)
            if (r == name.str())
                return E_ACCESSDENIED;
        return S_OK;
    }
    HRESULT Print() override
    {
        g_script.calls.push_back(L"Print");
        return g_script.printResult;
    }
    HRESULT StartPrinting() override { return E_NOTIMPL; }
    HRESULT CancelPrinting() override { return E_NOTIMPL; }

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIFaxAgentInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs&, plat::com::Variant*) override
    {
        return E_NOTIMPL;
    }
};

} // namespace faxtest
