// The entry points of FaxDialogs.so, each running one modal dialog on the calling thread with the
// call's own set-up: the parent (a visible widget, else none), COM, the library's language file.
#pragma once

#include <faxcommon/FaxDialogsExports.h>

#include <plat/types.h>

#include <string>

class QWidget;

namespace faxdlg {

void ShowDialog(QWidget* parent, const wchar_t* printer, DWORD faxId, unsigned char notify, const wchar_t* recipients);
void ShowDialogEx(QWidget* parent, const wchar_t* printer, DWORD jobId, DWORD faxId, unsigned char notify,
                  const wchar_t* recipients);
void ShowDialogJI2(QWidget* parent, const wchar_t* printer, const faxspool::JOB_INFO_2W* job, DWORD faxId,
                   unsigned char notify, const wchar_t* recipients);
// The fax journal of the printer; ShowLocalJournal: of this computer's first fax printer.
void ShowJournal(QWidget* parent, const wchar_t* printer);
void ShowLocalJournal(QWidget* parent);
// The cover-page style dialog with sample texts and the user's defaults; OK stores them.
void ShowCoverStyle(QWidget* parent, const wchar_t* printer);

// The device account of a device mode: its user text ("domain\name" when a domain is present), its
// password and group flag; E_INVALIDARG for none, E_FAIL without the fax printer's private part.
HRESULT CredentialsFromDevMode(const void* devMode, std::wstring& user, std::wstring& password, bool& group);

} // namespace faxdlg
