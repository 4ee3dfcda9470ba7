// A send-dialog library for the fax monitor's tests: each export it has (FAKE_EXPORTS: 1 ShowDialog,
// 2 ShowDialogEx, 4 ShowDialogJI2, 8 ShowLocalJournal) writes a line of what it was given to the file
// QVR_FAKE_DIALOGS_RECORD, and throws when QVR_FAKE_DIALOGS_THROW is set.
#include <faxcommon/FaxDialogsExports.h>

#include <plat/text.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

std::string list(const wchar_t* recipients)
{
    std::string out;
    for (const wchar_t* p = recipients; p && *p; p += std::wcslen(p) + 1)
        out += (out.empty() ? "" : "|") + plat::toUtf8(p);
    return out;
}

void record(const std::string& line)
{
    if (const char* file = std::getenv("QVR_FAKE_DIALOGS_RECORD"))
        std::ofstream(file, std::ios::app) << line << "\n";
    if (std::getenv("QVR_FAKE_DIALOGS_THROW"))
        throw std::runtime_error("dialog");
}

std::string common(QWidget* parent, const wchar_t* printer, DWORD faxId, unsigned char notify,
                   const wchar_t* recipients)
{
    return " parent=" + std::string(parent ? "set" : "none") +
           " printer=" + plat::toUtf8(printer ? printer : L"") + " fax=" + std::to_string(faxId) +
           " notify=" + std::to_string(notify) + " recipients=" + list(recipients);
}

} // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#if FAKE_EXPORTS & 1
FAKE_EXPORT void ShowDialog(QWidget* parent, const wchar_t* printer, DWORD faxId, unsigned char notify,
                            const wchar_t* recipients)
{
    record("ShowDialog" + common(parent, printer, faxId, notify, recipients));
}
#endif

#if FAKE_EXPORTS & 2
FAKE_EXPORT void ShowDialogEx(QWidget* parent, const wchar_t* printer, DWORD jobId, DWORD faxId,
                              unsigned char notify, const wchar_t* recipients)
{
    record("ShowDialogEx job=" + std::to_string(jobId) + common(parent, printer, faxId, notify, recipients));
}
#endif

#if FAKE_EXPORTS & 4
FAKE_EXPORT void ShowDialogJI2(QWidget* parent, const wchar_t* printer, const faxspool::JOB_INFO_2W* job,
                               DWORD faxId, unsigned char notify, const wchar_t* recipients)
{
    record("ShowDialogJI2 job=" + std::to_string(job ? job->JobId : 0) +
           " document=" + plat::toUtf8(job && job->pDocument ? job->pDocument : L"") +
           common(parent, printer, faxId, notify, recipients));
}
#endif

#if FAKE_EXPORTS & 8
FAKE_EXPORT void ShowLocalJournal(QWidget* parent)
{
    record(std::string("ShowLocalJournal parent=") + (parent ? "set" : "none"));
}
#endif
