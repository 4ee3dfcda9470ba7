// The entry points of the send-dialog library FaxDialogs.so, as the fax programs look them up by
// name: each runs one modal dialog on the calling thread (a Qt GUI thread) and returns when it
// closes. The parent is a widget or null (none); texts are wide, the recipients a list of numbers
// each ended by a zero and the list by a second one.
#pragma once

#include <faxspool/SpoolerApi.h>

#include <plat/types.h>

class QWidget;

namespace faxdlg {

inline constexpr char kFaxDialogsFile[] = "FaxDialogs.so";
inline constexpr DWORD kNoPrintJob = 0xFFFFFFFF;

// ShowDialog: the send options of a stored fax, no print job.
using ShowDialogFn = void (*)(QWidget* parent, const wchar_t* printer, DWORD faxId,
                              unsigned char notifyOnDelivery, const wchar_t* recipients);
// ShowDialogEx: the same for a print job (kNoPrintJob: none), whose record it reads.
using ShowDialogExFn = void (*)(QWidget* parent, const wchar_t* printer, DWORD jobId, DWORD faxId,
                                unsigned char notifyOnDelivery, const wchar_t* recipients);
// ShowDialogJI2: the same with the print job's record (may be null).
using ShowDialogJI2Fn = void (*)(QWidget* parent, const wchar_t* printer, const faxspool::JOB_INFO_2W* job,
                                 DWORD faxId, unsigned char notifyOnDelivery, const wchar_t* recipients);
// ShowJournal: the fax journal of the printer; ShowLocalJournal: of the first fax printer.
using ShowJournalFn = void (*)(QWidget* parent, const wchar_t* printer);
using ShowLocalJournalFn = void (*)(QWidget* parent);
// ShowCoverStyle: the cover-page style dialog of the printer.
using ShowCoverStyleFn = void (*)(QWidget* parent, const wchar_t* printer);

} // namespace faxdlg
