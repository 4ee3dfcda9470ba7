// The enumerations of the fax engine's type library and the engine's result codes (Errors_FaxCore,
// facility 0x40), which its clients decide by.
#pragma once

#include "plat/types.h"

#include <cstdint>

// Progress stages of _IFaxPackageEvents::OnProgress.
enum FaxProgressTypes : LONG {
    FN_DOCUMENT_PRINTED = 1,
    FN_PAGE_CONVERTED = 2,
    FN_PAGE_DOWNLOADED = 3,
    FN_DOCUMENT_FAILED = 0x101,
};

// Properties of a found network device (ITelvoManager::GetDeviceProperty).
enum NetDeviceProperties : ULONG {
    PROPID_FE_DEVICE_ID = 1,
    PROPID_FE_MODEL_NAME = 2,
    PROPID_FE_SERIAL_NUMBER = 3,
    PROPID_FE_LOCATION = 4,
    PROPID_FE_NETWORK_NAME = 5,
};

// The engine's own results (Errors_FaxCore), facility 0x40.
namespace faxcore_detail {
constexpr HRESULT code(std::uint32_t v)
{
    return static_cast<HRESULT>(v);
}
} // namespace faxcore_detail
inline constexpr HRESULT E_FE_DATA_DAMAGED = faxcore_detail::code(0x80405001u);
inline constexpr HRESULT E_FE_HEADER_LOCKED = faxcore_detail::code(0x80405002u);
inline constexpr HRESULT E_FE_INVALID_HEADER = faxcore_detail::code(0x80405003u);
inline constexpr HRESULT E_FE_RECORD_PROTECTED = faxcore_detail::code(0x8040500Au);
inline constexpr HRESULT E_FE_RECORD_LOCKED = faxcore_detail::code(0x8040500Bu);
inline constexpr HRESULT E_FE_RECORD_NOT_FOUND = faxcore_detail::code(0x8040500Cu);
inline constexpr HRESULT E_FE_RECORD_INCOMPATIBLE = faxcore_detail::code(0x8040500Du);
inline constexpr HRESULT E_FE_PRINTER_NOT_FOUND = faxcore_detail::code(0x8040500Eu);
inline constexpr HRESULT E_FE_PRINTER_CONFIG_ERR = faxcore_detail::code(0x8040500Fu);
inline constexpr HRESULT E_FE_INVALID_FAX_NUMBER = faxcore_detail::code(0x80405010u);
inline constexpr HRESULT E_FE_LOW_MEMORY = faxcore_detail::code(0x80405012u);
inline constexpr HRESULT E_FE_BUSY = faxcore_detail::code(0x80405013u);
inline constexpr HRESULT E_FE_DEVICE_IO_ERROR = faxcore_detail::code(0x80405014u);
inline constexpr HRESULT E_FE_ABORTED = faxcore_detail::code(0x80405015u);
inline constexpr HRESULT E_FE_EMPTYFAX = faxcore_detail::code(0x80405016u);
inline constexpr HRESULT E_FE_INCOMPLETEPRINTING = faxcore_detail::code(0x80405017u);
inline constexpr HRESULT E_FE_SHELLEEXCUTEFAILED = faxcore_detail::code(0x80405018u);
inline constexpr HRESULT E_FE_MFP_CONFIG_ERROR = faxcore_detail::code(0x80405019u);
inline constexpr HRESULT E_FE_NO_FAXNOTIFY = faxcore_detail::code(0x8040501Au);
inline constexpr HRESULT E_FE_INVALID_IMAGE_FORMAT = faxcore_detail::code(0x8040501Bu);
inline constexpr HRESULT E_FE_MFP_WRONG_ID_PASS = faxcore_detail::code(0x8040501Cu);
inline constexpr HRESULT E_FE_MFP_AUTH_FAILED = faxcore_detail::code(0x8040501Du);
inline constexpr HRESULT E_FE_MFP_NO_PERMISSION = faxcore_detail::code(0x8040501Eu);
inline constexpr HRESULT E_FE_MFP_EXCEEDED_QUOTA = faxcore_detail::code(0x8040501Fu);
inline constexpr HRESULT E_FE_JOB_ACCOUNT_DENIED = faxcore_detail::code(0x80405020u);
inline constexpr HRESULT E_FE_FAX_DEVICE_BLOCKED = faxcore_detail::code(0x80405021u);
inline constexpr HRESULT S_FE_EMPTY = faxcore_detail::code(0x00405001u);
inline constexpr HRESULT S_FE_OLD_HEADER = faxcore_detail::code(0x00405002u);
inline constexpr HRESULT S_FE_OLD_RECORD = faxcore_detail::code(0x00405003u);
inline constexpr HRESULT S_FE_CANCELED = faxcore_detail::code(0x00405081u);
inline constexpr HRESULT S_FE_FINISHED = faxcore_detail::code(0x00405082u);
// Carries the severity bit although its name says success.
inline constexpr HRESULT S_FE_MFP_AUTH_DISABLED = faxcore_detail::code(0x80405083u);

// Whether a result is the engine's own (facility 0x40).
constexpr bool IsFaxCoreResult(HRESULT hr)
{
    return ((static_cast<std::uint32_t>(hr) >> 16) & 0x7FF) == 0x40;
}
