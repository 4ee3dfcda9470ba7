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
