// The fax printer's device mode: the 220-byte public part and, behind it, the private part
// RORADOVURU with the recipients' numbers, the job's credentials record and the fax flags; 3776
// bytes in all, read across processes by the port monitor, the fax monitor and the send dialogs.
// Integers are little-endian, texts UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace faxdrv {

inline constexpr std::uint16_t kDevModeSpecVersion = 0x0401;
inline constexpr std::uint16_t kDevModeDriverVersion = 0x2503;
inline constexpr std::size_t kDevModePublicSize = 220;
inline constexpr std::size_t kFaxParamSize = 3556;
inline constexpr std::size_t kDevModeSize = kDevModePublicSize + kFaxParamSize; // 3776
inline constexpr std::size_t kPhonesUnits = 750;
inline constexpr std::size_t kCredentialsSize = 384;

// dwFlags bits.
inline constexpr std::uint32_t FAXPARAM_NO_DELIVERY_NOTIFY = 0x1;
inline constexpr std::uint32_t FAXPARAM_ASK_BEFORE_SEND = 0x2;
inline constexpr std::uint32_t FAXPARAM_HAS_CREDENTIALS = 0x4;
inline constexpr std::uint32_t FAXPARAM_CREDENTIALS_V2 = 0x8;

#pragma pack(push, 1)
// The public part as the spooler and applications know it.
struct DEVMODEW {
    char16_t dmDeviceName[32];
    std::uint16_t dmSpecVersion;
    std::uint16_t dmDriverVersion;
    std::uint16_t dmSize;
    std::uint16_t dmDriverExtra;
    std::uint32_t dmFields;
    std::int16_t dmOrientation;
    std::int16_t dmPaperSize;
    std::int16_t dmPaperLength;
    std::int16_t dmPaperWidth;
    std::int16_t dmScale;
    std::int16_t dmCopies;
    std::int16_t dmDefaultSource;
    std::int16_t dmPrintQuality;
    std::int16_t dmColor;
    std::int16_t dmDuplex;
    std::int16_t dmYResolution;
    std::int16_t dmTTOption;
    std::int16_t dmCollate;
    char16_t dmFormName[32];
    std::uint16_t dmLogPixels;
    std::uint32_t dmBitsPerPel;
    std::uint32_t dmPelsWidth;
    std::uint32_t dmPelsHeight;
    std::uint32_t dmNup;
    std::uint32_t dmDisplayFrequency;
    std::uint32_t dmICMMethod;
    std::uint32_t dmICMIntent;
    std::uint32_t dmMediaType;
    std::uint32_t dmDitherType;
    std::uint32_t dmReserved1;
    std::uint32_t dmReserved2;
    std::uint32_t dmPanningWidth;
    std::uint32_t dmPanningHeight;
};

// The private part.
struct RORADOVURU {
    std::uint32_t dwSizeOf;
    char16_t szzPhones[kPhonesUnits]; // each number ended by a zero, the list by a second one
    std::uint8_t credentials[kCredentialsSize];
    std::uint8_t reserved[1664];
    std::uint32_t dwFlags;
};

struct FaxDevMode {
    DEVMODEW dm;
    RORADOVURU fax;
};
#pragma pack(pop)

static_assert(sizeof(DEVMODEW) == kDevModePublicSize);
static_assert(offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(sizeof(RORADOVURU) == kFaxParamSize);
static_assert(offsetof(RORADOVURU, szzPhones) == 4 && offsetof(RORADOVURU, credentials) == 1504 &&
              offsetof(RORADOVURU, dwFlags) == 3552);
static_assert(sizeof(FaxDevMode) == kDevModeSize && offsetof(FaxDevMode, fax) == kDevModePublicSize);

// The default private part: dwSizeOf 3556, the dialog sends, notification on, no numbers, no
// credentials.
void InitFaxParam(RORADOVURU& faxParam);
// A device mode with its header words and sizes; the private part is faxParam when given, else the
// default one; the device name is the printer's (at most 31 characters) when given.
void InitDevMode(FaxDevMode& devMode, const std::wstring* printerName = nullptr,
                 const RORADOVURU* faxParam = nullptr);

// The numbers of a double-null list, at most 750 units read.
std::vector<std::wstring> PhoneList(const char16_t* szzPhones);
// Writes numbers as a double-null list; numbers that no longer fit whole (with the list's end)
// are left out. The number of numbers written.
std::size_t SetPhoneList(RORADOVURU& faxParam, const std::vector<std::wstring>& numbers);

} // namespace faxdrv
