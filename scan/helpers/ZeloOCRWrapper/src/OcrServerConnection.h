// One connection to one OCR server object: created by ProgID or class id text, then driven by text
// commands through the server's "string_command" automation method, which answers 0x8000 when the
// command was done.
#pragma once

#include "plat/com.h"

#include <string>

namespace ocrserver_proxy {

class OcrServerConnection {
public:
    // Longest command text a connection sends; a longer one is refused, never cut.
    static constexpr std::size_t kMaxCommand = 8191;
    // The server's answer to a command it did.
    static constexpr LONG kDoneValue = 0x8000;

    OcrServerConnection() = default;
    ~OcrServerConnection() { Release(); }
    OcrServerConnection(const OcrServerConnection&) = delete;
    OcrServerConnection& operator=(const OcrServerConnection&) = delete;

    // Resolves the ProgID and creates the server; the step's result.
    HRESULT Create(const wchar_t* progId);
    // Creates the server of the class id text, in process first, then as a local server.
    HRESULT CreateEx(const wchar_t* clsid);
    // Sends one command; true when the server answered 0x8000.
    bool Command(const std::wstring& command);
    HRESULT GetHRESULT() const { return m_hr; }
    // The result of a command that was not done: the call's failure, or E_FAIL when the call went
    // through but the server did not do the command.
    HRESULT failure() const { return FAILED(m_hr) ? m_hr : E_FAIL; }
    bool connected() const { return static_cast<bool>(m_pDispatch); }
    // Lets the server object go.
    void Release() { m_pDispatch = nullptr; }

private:
    ComPtr<IDispatch> m_pDispatch;
    HRESULT m_hr = S_OK;
};

} // namespace ocrserver_proxy
