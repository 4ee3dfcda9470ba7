// The driver library's texts.
#include "DriverInternal.h"

#include <faxcommon/Localizer.h>

#include <plat/folders.h>

#include <mutex>

namespace faxdrv {
namespace {

const faxloc::StringEntry kStrings[] = {
    {IDS_INVALID_DEVMODE, L"Invalid DEVMODE structure."},
    {IDS_AUTO_SELECT, L"Automatically Select"},
    {2003, L"A3"},
    {2004, L"A4"},
    {2010, L"B4"},
    {2011, L"Letter"},
    {2012, L"Legal"},
    {24602, L"Advanced"},
    {24605, L"4-32 alphanumeric"},
    {24606, L"4-32 alphanumeric"},
    {24608, L"You must enter a 4-32 alphanumeric password and re-enter it for confirmation in order to use "
            L"Accounting feature."},
    {24610, L"Accounting"},
    {24611, L"ID Only"},
    {24612,
     L"You must enter a 1-64 alphanumeric domain name and user id, 4-32 alphanumeric password and re-enter "
     L"it for confirmation in order to use Accounting feature"},
    {24624, L"Fax recipients"},
    {24625, L"Error"},
    {24641, L"Version %i.%.2i.%.2i"},
    {24642, L""},
    {24650, L"Layout"},
};

} // namespace

std::wstring DriverText(int id)
{
    static std::once_flag once;
    std::call_once(once, [] {
        faxloc::RegisterStringTable(kStrings);
        faxloc::ModuleLocalizer().LoadForPreferredLanguages();
    });
    std::wstring builtIn, text;
    faxloc::LoadResourceString(id, builtIn);
    if (!faxloc::ModuleLocalizer().GetString(id, text, builtIn))
        text = builtIn;
    return text;
}

std::filesystem::path DriverDir()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&DriverDir));
}

} // namespace faxdrv
