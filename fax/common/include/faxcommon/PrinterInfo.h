// The fax dialogs' printer and job data from the print scheduler, in the spooler's record shapes:
// one zero-filled block (calloc) holding the record with every text and the device mode it points
// to, owned by the caller and freed with FreeHeapBuffer (or FreePrinterInfo).
//
// Level 2 of a queue: no server name on the local scheduler ("\\<host>" on another one, whose
// queues are NETWORK, the local one's LOCAL), the fax port of its "cdrfax:/<port>" URI (any other
// URI's port as the spooler reader names it), its make and model (the PPD's NickName) as driver and
// the printer's default device mode. Level 9 is the user's own device mode of the queue, none when
// the user keeps none. A job's level 2 comes from Get-Job-Attributes; its device mode is the user's
// current one with the job's fax options over it.
#pragma once

#include "faxcommon/RegistryUtil.h"

#include <faxspool/SpoolerApi.h>

#include <plat/types.h>

#include <string>
#include <vector>

namespace faxutil {

using faxspool::JOB_INFO_2W;
using faxspool::PRINTER_ACCESS_USE;
using faxspool::PRINTER_INFO_2W;

struct PRINTER_INFO_9W {
    void* pDevMode;
};

inline constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x10;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x40;
inline constexpr DWORD PRINTER_STATUS_PAUSED = 0x1;

// An open queue of the scheduler.
struct FaxPrinterHandle;
using HPRINTER = FaxPrinterHandle*;

// Opens the named queue: HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME) when the scheduler has none
// of that name, or cannot be asked. The handle only reads, whatever the access asked.
HRESULT OpenPrinterHandle(const std::wstring& printerName, DWORD desiredAccess, HPRINTER* printer);
void ClosePrinterHandle(HPRINTER printer);

HRESULT GetPrinterInfoLevel2(PRINTER_INFO_2W** info, HPRINTER printer);
HRESULT GetPrinterInfoLevel9(PRINTER_INFO_9W** info, HPRINTER printer);
// Opens the queue, reads the level, closes it.
HRESULT QueryPrinterInfo2(PRINTER_INFO_2W** info, const std::wstring& printerName, DWORD desiredAccess);
HRESULT QueryPrinterInfo9(PRINTER_INFO_9W** info, const std::wstring& printerName, DWORD desiredAccess);
// Every queue of the scheduler in its order, each with its level 2 (null where it cannot be read).
// Flags and name (the spooler's enumeration scope) are taken as given: the local scheduler's queues
// are both its own and its connections. The caller frees each with FreePrinterInfo.
std::vector<PRINTER_INFO_2W*> EnumPrintersInfo2(DWORD flags = 0, const std::wstring& name = {});
// A job of the queue: HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER) when the queue has no such job.
HRESULT GetJobInfoLevel2(JOB_INFO_2W** info, HPRINTER printer, DWORD jobId);
HRESULT QueryJobInfo2(JOB_INFO_2W** info, const std::wstring& printerName, DWORD jobId);

template <class T> void FreePrinterInfo(T*& info)
{
    FreeHeapBuffer(info);
}

// The fax port a device URI names ("cdrfax:/<port>", decoded); empty for another scheme.
std::wstring FaxPortOfDeviceUri(const std::wstring& deviceUri);

} // namespace faxutil
