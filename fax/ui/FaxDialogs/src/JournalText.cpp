// The journal's string table beside the dialogs' own.
#include "JournalText.h"

#include "FaxDialogsText.h"

#include <faxcommon/Localizer.h>

#include <mutex>

namespace {

const faxloc::StringEntry kJournalStrings[] = {
    {217, L"Fax Journal"},
    {218, L"Fax Journal (%s)"},
    {225, L"%s fax-USB"},
    {226, L"%s"},
    {500, L"Unknown"},
    {505, L"Ready"},
    {520, L"Received"},
    {523, L"Sending"},
    {524, L"Sent"},
    {525, L"Error"},
    {526, L"Cancelled"},
    {527, L"Stop pressed"},
    {528, L"No answer"},
    {529, L"Line error"},
    {530, L"No memory"},
    {531, L"Line busy"},
    {532, L"Logon failed"},
    {533, L"No permission"},
    {534, L"Exceeded quota"},
    {535, L"PERMISSION FAIL"},
    {539, L"Permission fail"},
    {552, L"Date"},
    {554, L"Number"},
    {555, L"User"},
    {556, L"Computer"},
    {557, L"Pages"},
    {558, L"Status"},
    {559, L"Fax"},
    {560, L"Document Name"},
    {711, L"Refresh"},
    {712, L"Preview"},
    {713, L"Resend"},
    {714, L"Delete"},
    {715, L"Print List"},
    {716, L"Filter"},
    {731, L"Refresh the list of your journal"},
    {732, L"Preview the selected item"},
    {733, L"Resend the selected item"},
    {734, L"Delete the selected item"},
    {735, L"Print the list of journal"},
    {736, L"Filtering function"},
    {740, L"The journal could not be read: the fax server did not answer."},
    {741, L"The journal could not be read: the fax server's answer is not a journal."},
    {742, L" The entries shown are from an earlier reading and may not be current."},
    {743, L"The journal could not be read: the fax server could not read its records (error %08Xh)."},
    {744, L"Reading the journal ..."},
    {745, L"The journal's list could not be opened for printing."},
    {746, L"The received fax could not be opened."},
};

} // namespace

std::wstring JournalText(unsigned id)
{
    static std::once_flag registered;
    std::call_once(registered, [] { faxloc::RegisterStringTable(kJournalStrings); });
    return DlgText(id);
}
