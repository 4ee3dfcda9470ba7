// The device account of a fax printer's device mode.
#include "faxcommon/DevModeCredentials.h"

#include <cstdint>
#include <cstring>

namespace faxcred {

HRESULT GetCredentialsFromDevMode(const void* devMode, FaxCredentials* record)
{
    if (!devMode || !record)
        return E_INVALIDARG;
    const auto* bytes = static_cast<const std::uint8_t*>(devMode);
    std::uint16_t driverExtra = 0;
    std::memcpy(&driverExtra, bytes + 70, sizeof driverExtra); // dmDriverExtra
    if (driverExtra < kDevModeMinDriverExtra)
        return E_FAIL;
    const std::uint8_t* faxPart = bytes + kDevModePublicSize;
    std::uint32_t flags = 0;
    std::memcpy(&flags, faxPart + kPrivateFlagsAt, sizeof flags);
    std::memset(record, 0, sizeof *record);
    if (!(flags & kFlagHasCredentials))
        return S_OK;
    std::memcpy(record, faxPart + kPrivateCredentialsAt, sizeof *record);
    if (!(flags & kFlagHasDomain)) {
        record->DomainLength = 0;
        std::memset(record->Domain, 0, sizeof record->Domain);
    }
    return S_OK;
}

} // namespace faxcred
