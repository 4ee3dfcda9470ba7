#include "PrinterPipes.h"

#include <faxcommon/PipeClient.h>
#include <faxcommon/PrinterInfo.h>

namespace faxagent {

namespace {

// The printer's server (empty for this computer's scheduler) and port.
HRESULT ReadPrinter(const std::wstring& printerName, std::wstring& server, std::wstring& port)
{
    faxutil::PRINTER_INFO_2W* info = nullptr;
    HRESULT hr = faxutil::QueryPrinterInfo2(&info, printerName, faxutil::PRINTER_ACCESS_USE);
    if (FAILED(hr))
        return hr;
    if (!info)
        return E_FAIL;
    server = info->pServerName ? info->pServerName : L"";
    port = info->pPortName ? info->pPortName : L"";
    faxutil::FreePrinterInfo(info);
    return S_OK;
}

} // namespace

HRESULT CallPrinterPortPipe(const std::wstring& printerName, const void* request, void* reply,
                            DWORD timeoutMs)
{
    std::wstring server, port;
    if (HRESULT hr = ReadPrinter(printerName, server, port); FAILED(hr))
        return hr;
    return faxpipe::SendPortPipeRequest(server.empty() ? nullptr : server.c_str(), port.c_str(), request,
                                        reply, timeoutMs);
}

HRESULT CallPrinterFaxRelay(const std::wstring& printerName, const void* request, void* reply,
                            DWORD timeoutMs)
{
    std::wstring server, port;
    if (HRESULT hr = ReadPrinter(printerName, server, port); FAILED(hr))
        return hr;
    return faxpipe::SendFaxRelayRequest(server.empty() ? nullptr : server.c_str(), request, reply, timeoutMs);
}

} // namespace faxagent
