#include "SnaprelRegistration.h"

#include "plat/path.h"
#include "platbus/activation.h"

// The registrar script's keys with their replacements.
plat::com::KeyTable SnaprelKeys(const std::filesystem::path& program)
{
    return plat::com::localServerClassKeys({plat::com::formatGuid(CLSID_ScreenPrintNotify),
                                            L"Snaprel.TavTaskNotifyCallback_CALDER", L"1",
                                            L"TavTaskNotifyCallback_CALDER Class", plat::toWide(program)});
}

// The keys, then the file.
HRESULT RegisterSnaprel(bool perUser, const std::filesystem::path& program)
{
    return plat::bus::registerLocalServer(SnaprelKeys(program), CLSID_ScreenPrintNotify, {program.string()},
                                          perUser);
}

// The keys and the file.
HRESULT UnregisterSnaprel(bool perUser, const std::filesystem::path& program)
{
    return plat::bus::unregisterLocalServer(SnaprelKeys(program), CLSID_ScreenPrintNotify, perUser);
}
