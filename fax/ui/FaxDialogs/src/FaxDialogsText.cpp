// FaxDialogs' string table.
#include "FaxDialogsText.h"

#include <faxcommon/Localizer.h>

#include <mutex>

namespace {

const faxloc::StringEntry kStrings[] = {
    {201, L"Fax has been successfully downloaded to MFP."},
    {202, L"Fax has been canceled."},
    {203, L"Close"},
    {204, L"Transferring fax to MFP ..."},
    {205, L"Canceling transfer ..."},
    {206, L"The fax is still being transferred to the MFP. Do you want to cancel the transfer?"},
    {216, L"Do you want to close the window without sending fax message?"},
    {221, L"Fax number"},
    {600, L"Unknown Fax error (%.8Xh)."},
    {601, L"Invalid Fax Number.\n\"%s\", %s"},
    {602, L"File I/O error. Please, reinstall %s software"},
    {603, L"File I/O error. Please, install the latest version %s software in both this and %s computers"},
    {604, L"File I/O error. Please, restart the computer and try again."},
    {605, L"File I/O error. Please, restart %s computer and try again."},
    {606, L"The fax server was restarted before the fax reached the MFP. Please send the fax again."},
    {607, L"The fax server does not answer. The fax journal shows the outcome of the fax once the server "
          L"runs again."},
    {608,
     L"A send of this fax is already under way: it is not sent again. The fax journal shows its outcome."},
    {609, L"The fax server could not tell whether this fax is already being sent: it is not sent again now. "
          L"Please try again later."},
    {610,
     L"The fax server did not tell the end of the cancelled transfer. The fax journal shows the outcome of "
     L"the fax."},
    {611, L"Fax device is busy.\nPlease try again later."},
    {612, L"Not enough device memory.\nPlease try again later."},
    {613, L"Fax device I/O error. Please, check that the device is connected properly and powered on."},
    {620, L"You are not allowed to send fax messages with this device. Please check your job accounting "
          L"permission, and then try again."},
    {621, L"You don't have enough remaining account for this device. Please check your job accounting "
          L"permission, and then try again."},
    {623, L"You are not authenticated. Please check your user ID and password, and then try again."},
    {624, L"You are not allowed to send fax messages with this device."},
    {625, L"Fax device is disabled. Please try again later."},
    {630, L"The fax could not be prepared for sending (%.8Xh). It is kept: try again, or close the window."},
    {631,
     L"The fax could not be prepared for sending: the fax server did not answer. It is kept: try again, or "
     L"close the window."},
    {632, L"Not known: the fax port could not be read."},
    {633, L"Not known: the fax printer could not be read."},
};

} // namespace

std::wstring DlgText(unsigned id)
{
    static std::once_flag registered;
    std::call_once(registered, [] { faxloc::RegisterStringTable(kStrings); });
    faxloc::CLocalizedString text;
    text.Load(static_cast<int>(id));
    return text.Text();
}
