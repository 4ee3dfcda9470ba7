// The user's own device mode of a fax queue, kept in the user hive under
// "SOFTWARE\CALDER\PC Fax\DevModePerUser": the device mode's bytes (its credentials slot empty) as
// the value named after the queue, and the credentials record sealed for this user and queue as
// "<queue>:Credentials".
#pragma once

#include "faxdriverui/FaxDevMode.h"

#include <plat/types.h>

#include <string>

namespace faxdrv {

inline constexpr wchar_t kDevModePerUserKey[] = L"SOFTWARE\\CALDER\\PC Fax\\DevModePerUser";

// Stores the device mode of the queue for this user.
HRESULT SaveUserDevMode(const std::wstring& printer, const FaxDevMode& devMode);
// The stored device mode: S_OK; S_FALSE (devMode the defaults) when none is stored; a stored one
// that is no device mode of the fax printer counts as none. Credentials that do not open are left
// out (flags bits 2 and 3 cleared).
HRESULT LoadUserDevMode(const std::wstring& printer, FaxDevMode& devMode);
// Removes the stored device mode.
HRESULT DeleteUserDevMode(const std::wstring& printer);
// The queue's current device mode: the user's own, else the defaults.
FaxDevMode CurrentDevMode(const std::wstring& printer);

} // namespace faxdrv
