// The device account a fax printer's device mode carries for a job: the credentials record in its
// private part (220 bytes after its start, used only when dmDriverExtra is at least 3556), present
// when the flags word says so, its domain part only when that is flagged too. The fax monitor and
// the send dialogs read it alike.
#pragma once

#include "faxcommon/FaxCredentials.h"

#include <plat/types.h>

namespace faxcred {

inline constexpr DWORD kDevModePublicSize = 220;
inline constexpr DWORD kDevModeMinDriverExtra = 3556;
inline constexpr DWORD kPrivateCredentialsAt = 1504;
inline constexpr DWORD kPrivateFlagsAt = 3552;
inline constexpr DWORD kFlagHasCredentials = 0x4;
inline constexpr DWORD kFlagHasDomain = 0x8;

// E_INVALIDARG for no device mode or no record, E_FAIL for a device mode without the whole private
// part; else S_OK with the record (all zero when the device mode carries none, the domain part
// blanked unless flagged).
HRESULT GetCredentialsFromDevMode(const void* devMode, FaxCredentials* record);

} // namespace faxcred
