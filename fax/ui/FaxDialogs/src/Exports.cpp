// FaxDialogs.so's exported entry points.
#include "FaxDialogsEntry.h"

#define FAXDIALOGS_EXPORT extern "C" __attribute__((visibility("default")))

FAXDIALOGS_EXPORT void ShowDialog(QWidget* parent, const wchar_t* printer, DWORD faxId, unsigned char notify,
                                  const wchar_t* recipients)
{
    faxdlg::ShowDialog(parent, printer, faxId, notify, recipients);
}

FAXDIALOGS_EXPORT void ShowDialogEx(QWidget* parent, const wchar_t* printer, DWORD jobId, DWORD faxId,
                                    unsigned char notify, const wchar_t* recipients)
{
    faxdlg::ShowDialogEx(parent, printer, jobId, faxId, notify, recipients);
}

FAXDIALOGS_EXPORT void ShowDialogJI2(QWidget* parent, const wchar_t* printer, const faxspool::JOB_INFO_2W* job,
                                     DWORD faxId, unsigned char notify, const wchar_t* recipients)
{
    faxdlg::ShowDialogJI2(parent, printer, job, faxId, notify, recipients);
}

FAXDIALOGS_EXPORT void ShowJournal(QWidget* parent, const wchar_t* printer)
{
    faxdlg::ShowJournal(parent, printer);
}

FAXDIALOGS_EXPORT void ShowLocalJournal(QWidget* parent)
{
    faxdlg::ShowLocalJournal(parent);
}

FAXDIALOGS_EXPORT void ShowCoverStyle(QWidget* parent, const wchar_t* printer)
{
    faxdlg::ShowCoverStyle(parent, printer);
}
