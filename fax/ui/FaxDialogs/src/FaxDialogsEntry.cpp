// The entry points' common frame and the send options' start.
#include "FaxDialogsEntry.h"

#include "CCoverPageStyleDlg.h"
#include "CFaxJournalDlg.h"
#include "CFaxParsDlg.h"
#include "CoverPageInfo.h"

#include <faxcommon/DevModeCredentials.h>
#include <faxcommon/FaxCredentials.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/PrinterInfo.h>

#include <plat/com.h>

#include <QWidget>

#include <cstring>

namespace faxdlg {
namespace {

// The call's set-up, undone in reverse order when it goes.
class EntryFrame {
public:
    explicit EntryFrame(QWidget* parent)
        : parent_(parent && parent->isVisible() ? parent : nullptr),
          com_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))),
          loaded_(faxloc::ModuleLocalizer().LoadForPreferredLanguages())
    {
    }
    ~EntryFrame()
    {
        if (loaded_)
            faxloc::ModuleLocalizer().Unload();
        if (com_)
            CoUninitialize();
    }
    EntryFrame(const EntryFrame&) = delete;
    EntryFrame& operator=(const EntryFrame&) = delete;
    QWidget* Parent() const { return parent_; }

private:
    QWidget* parent_;
    bool com_;
    bool loaded_;
};

// The account of the printer's device mode: the user's own, else the printer's; none when the
// user's cannot be asked.
HRESULT CredentialsFromPrinter(const std::wstring& printer, std::wstring& user, std::wstring& password, bool& group)
{
    faxutil::PRINTER_INFO_9W* own = nullptr;
    HRESULT hr = faxutil::QueryPrinterInfo9(&own, printer, faxutil::PRINTER_ACCESS_USE);
    if (SUCCEEDED(hr) && own && own->pDevMode) {
        hr = CredentialsFromDevMode(own->pDevMode, user, password, group);
    } else if (SUCCEEDED(hr)) {
        faxutil::PRINTER_INFO_2W* info = nullptr;
        hr = faxutil::QueryPrinterInfo2(&info, printer, faxutil::PRINTER_ACCESS_USE);
        if (SUCCEEDED(hr) && info)
            hr = CredentialsFromDevMode(info->pDevMode, user, password, group);
        faxutil::FreePrinterInfo(info);
    }
    faxutil::FreePrinterInfo(own);
    return hr;
}

} // namespace

HRESULT CredentialsFromDevMode(const void* devMode, std::wstring& user, std::wstring& password, bool& group)
{
    FaxCredentials record{};
    HRESULT hr = faxcred::GetCredentialsFromDevMode(devMode, &record);
    if (FAILED(hr))
        return hr;
    wchar_t account[260] = {};
    wchar_t secret[260] = {};
    hr = CFaxCredentials::GetAccountW(&record, account, 260, secret, sizeof secret);
    if (SUCCEEDED(hr)) {
        user = account;
        password = secret;
        group = (record.Flags & FAX_CREDENTIALS_GROUP) != 0;
    }
    std::memset(secret, 0, sizeof secret);
    std::memset(&record, 0, sizeof record);
    return hr;
}

void ShowDialog(QWidget* parent, const wchar_t* printer, DWORD faxId, unsigned char notify, const wchar_t* recipients)
{
    ShowDialogEx(parent, printer, kNoPrintJob, faxId, notify, recipients);
}

void ShowDialogEx(QWidget* parent, const wchar_t* printer, DWORD jobId, DWORD faxId, unsigned char notify,
                  const wchar_t* recipients)
{
    faxutil::JOB_INFO_2W* job = nullptr;
    if (jobId != kNoPrintJob && FAILED(faxutil::QueryJobInfo2(&job, printer ? printer : L"", jobId)))
        faxutil::FreePrinterInfo(job);
    ShowDialogJI2(parent, printer, job, faxId, notify, recipients);
    faxutil::FreePrinterInfo(job);
}

void ShowDialogJI2(QWidget* parent, const wchar_t* printer, const faxspool::JOB_INFO_2W* job, DWORD faxId,
                   unsigned char notify, const wchar_t* recipients)
{
    EntryFrame frame(parent);
    const std::wstring name = printer ? printer : L"";
    std::wstring user, password;
    bool group = false;
    if (!job || !job->pDevMode || FAILED(CredentialsFromDevMode(job->pDevMode, user, password, group))) {
        user.clear();
        password.clear();
        group = false;
        if (FAILED(CredentialsFromPrinter(name, user, password, group))) {
            user.clear();
            password.clear();
            group = false;
        }
    }
    {
        CFaxParsDlg dialog(name, faxId, notify != 0, recipients);
        dialog.SetCredentials(user.c_str(), password.c_str(), group);
        std::fill(password.begin(), password.end(), L'\0');
        dialog.DoModal(frame.Parent());
    }
}

void ShowJournal(QWidget* parent, const wchar_t* printer)
{
    EntryFrame frame(parent);
    CFaxJournalDlg dialog(printer ? printer : L"");
    dialog.DoModal(frame.Parent());
}

void ShowLocalJournal(QWidget* parent)
{
    ShowJournal(parent, L"");
}

void ShowCoverStyle(QWidget* parent, const wchar_t* printer)
{
    EntryFrame frame(parent);
    CoverPageInfo info;
    info.From = L"From value";
    info.To = L"To value";
    info.Subject = L"The subject of the fax message";
    info.Message = L"The text of the fax message.";
    info.Date = QDateTime::currentDateTime();
    CCoverPageStyleDlg dialog(printer ? printer : L"");
    dialog.SetCoverPageInfo(info);
    dialog.DoModal(frame.Parent());
}

} // namespace faxdlg
