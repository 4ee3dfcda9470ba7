// Creating the server and sending it commands.
#include "OcrServerConnection.h"

#include "plat/trace.h"
#include "plat/variant.h"

namespace ocrserver_proxy {

// ProgID to class id, then the class id's creation.
HRESULT OcrServerConnection::Create(const wchar_t* progId)
{
    CLSID clsid{};
    m_hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(m_hr)) {
        plat::tracefW(L"ocrserver_proxy:OcrServerConnection:Create: CLSIDFromProgID(wcsProgID=%ls) Failed!, "
                      L"hr=%ld[0x%x]",
                      progId ? progId : L"", static_cast<long>(m_hr), static_cast<unsigned>(m_hr));
        return m_hr;
    }
    return CreateEx(plat::com::formatGuid(clsid).c_str());
}

// In process (CLSCTX_SERVER) first, then once more as a local server.
HRESULT OcrServerConnection::CreateEx(const wchar_t* clsidText)
{
    m_pDispatch = nullptr;
    CLSID clsid{};
    m_hr = CLSIDFromString(clsidText, &clsid);
    if (FAILED(m_hr)) {
        plat::tracefW(
            L"ocrserver_proxy:OcrServerConnection:CreateEx: CLSIDFromString(clsid=%ls) Failed!, hr=%ld[0x%x]",
            clsidText ? clsidText : L"", static_cast<long>(m_hr), static_cast<unsigned>(m_hr));
        return m_hr;
    }
    m_hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, m_pDispatch);
    if (FAILED(m_hr)) {
        plat::tracefW(
            L"ocrserver_proxy:OcrServerConnection:CreateEx: CoCreateInstance(clsid=%ls) Failed with "
            L"CLSCTX_SERVER!, hr=%ld[0x%x]",
            clsidText, static_cast<long>(m_hr), static_cast<unsigned>(m_hr));
        m_hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, m_pDispatch);
        if (FAILED(m_hr))
            plat::tracefW(
                L"ocrserver_proxy:OcrServerConnection:CreateEx: CoCreateInstance(clsid=%ls) Failed with "
                L"CLSCTX_LOCAL_SERVER!, hr=%ld[0x%x]",
                clsidText, static_cast<long>(m_hr), static_cast<unsigned>(m_hr));
    }
    return m_hr;
}

// Looks the method up, invokes it with the text and reads its answer.
bool OcrServerConnection::Command(const std::wstring& command)
{
    plat::tracefW(L"\nSTART OcrServerConnection::Command('%ls')\n", command.c_str());
    bool done = false;
    if (!m_pDispatch) {
        // no server: nothing is sent
    } else if (command.size() > kMaxCommand) {
        m_hr = E_INVALIDARG;
        plat::trace("OcrServerConnection::Command: the command is too long to send");
    } else {
        const wchar_t* names[] = {L"string_command"};
        DISPID id = DISPID_UNKNOWN;
        m_hr = m_pDispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0800, &id);
        VARIANT result;
        if (SUCCEEDED(m_hr)) {
            VARIANT arg(command);
            DISPPARAMS params{&arg, nullptr, 1, 0};
            m_hr = m_pDispatch->Invoke(id, IID_NULL, 0x0800, DISPATCH_METHOD, &params, &result, nullptr,
                                       nullptr);
        }
        if (SUCCEEDED(m_hr)) {
            const LONG value = result.vt == VT_UI4 ? static_cast<LONG>(result.ulVal) : result.lVal;
            done = value == kDoneValue;
        } else {
            plat::tracef("OcrServerConnection::Command: IDispatch::Invoke() returned error hr=0x%08X\n",
                         static_cast<unsigned>(m_hr));
        }
    }
    plat::tracef("FINISH OcrServerConnection::Command. Result=%d\n", done ? 1 : 0);
    return done;
}

} // namespace ocrserver_proxy
