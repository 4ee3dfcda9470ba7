// The browser's string table.
#include "DevFinderText.h"

#include <faxcommon/Localizer.h>

#include <mutex>

namespace {

const faxloc::StringEntry kStrings[] = {
    {kIdsSettingsNote,
     L"Note: If the community name is entered incorrectly, bi-directional communication may be impossible.\n"
     L"Contact your administrator for the correct Read community name to enter this dialog box. SNMP community "
     L"name is case-sensitive.\nDefault name is \"public\". Empty text field indicates that default name will be "
     L"appied."},
    {kIdsIPAddress, L"IP Address"},
    {kIdsLocation, L"Location"},
    {kIdsDescription, L"Description"},
    {kIdsNameNotFound, L"The name \"%s\" was not found."},
    {kIdsLookingUp, L"Looking up the name \"%s\" ..."},
    {kIdsNoDeviceAnswered, L"No fax device answered the search."},
    {kIdsNoDeviceAt, L"No fax device answered at \"%s\"."},
};

} // namespace

void RegisterDevFinderTexts()
{
    static std::once_flag once;
    std::call_once(once, [] { faxloc::RegisterStringTable(kStrings); });
}
