// Stand-in for the fax user UI library: serves the fax user UI class, whose presence says the PC-fax
// components are installed; its ShowDialogEx shows nothing, writes what it was given, one line, to
// the file QVR_FAXUI_RECORD names (when set) and answers IDOK. When QVR_FAXUI_PRINT names a file, it
// prints that file as the dialog's Start does, through the fax user class on the caller's thread,
// and writes "print=" with the result in hex.
#include "faxagent/IFaxAgent.h"
#include "faxagentui/IFaxAgentUI.h"

#include <plat/com_dispatch.h>
#include <plat/text.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <plat/com.h>

namespace {

std::string describe(const BSTR& s)
{
    return s.isNull() ? "null" : "\"" + plat::toUtf8(s.str()) + "\"";
}

class RecordingFaxAgentUI : public plat::com::ComObject<plat::com::DispatchImpl<IFaxAgentUI>> {
public:
    HRESULT ShowDialog(OLE_HANDLE hwnd, ULONG* result) override { return ShowDialogEx(hwnd, 0, {}, nullptr, result); }
    HRESULT ShowDialogEx(OLE_HANDLE hwnd, ULONG flags, const BSTR& printer, const SAFEARRAY* files,
                         ULONG* result) override
    {
        std::string line = "hwnd=" + std::to_string(hwnd) + " flags=" + std::to_string(flags) +
                           " printer=" + describe(printer) + " files=";
        if (files != nullptr)
            for (const plat::com::Variant& v : files->items())
                line += describe(v.bstrVal) + ",";
        if (const char* file = std::getenv("QVR_FAXUI_PRINT"))
            line += " " + print(printer, file);
        if (const char* file = std::getenv("QVR_FAXUI_RECORD"))
            if (std::FILE* f = std::fopen(file, "a")) {
                std::fprintf(f, "%s\n", line.c_str());
                std::fclose(f);
            }
        if (result != nullptr)
            *result = 1;
        return S_OK;
    }

private:
    static std::string print(const BSTR& printer, const char* file)
    {
        plat::com::ComPtr<IFaxAgent> agent;
        HRESULT hr = CoCreateInstance(CLSID_FaxAgent, nullptr, CLSCTX_ALL, agent);
        if (SUCCEEDED(hr))
            hr = agent->SelectPrinter(printer);
        if (SUCCEEDED(hr))
            hr = agent->AddFile(BSTR(plat::fromUtf8(file)));
        if (SUCCEEDED(hr))
            hr = agent->Print();
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(hr));
        return std::string("print=") + hex;
    }

    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIFaxAgentUIInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs&, plat::com::Variant*) override
    {
        return E_NOTIMPL;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_FaxAgentUI)
        return CLASS_E_CLASSNOTAVAILABLE;
    return plat::com::makeObject<plat::com::ClassFactory>(&plat::com::createObject<RecordingFaxAgentUI>)
        ->QueryInterface(riid, object);
}
