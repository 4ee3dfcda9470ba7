// Requests to a printer's fax port and to the fax server of its host: the printer's scheduler record
// gives its port and server ("\\host" for a queue of a print server, whose pipes are not reached).
#pragma once

#include <plat/types.h>

#include <string>

namespace faxagent {

// One 8204-byte request to the pipe of the printer's port; the reply (8204 bytes) into reply.
HRESULT CallPrinterPortPipe(const std::wstring& printerName, const void* request, void* reply,
                            DWORD timeoutMs);
// The same to the fax server of the printer's host.
HRESULT CallPrinterFaxRelay(const std::wstring& printerName, const void* request, void* reply,
                            DWORD timeoutMs);

} // namespace faxagent
