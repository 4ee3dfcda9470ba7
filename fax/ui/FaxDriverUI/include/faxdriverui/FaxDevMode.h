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

static_assert(offsetof(DEVMODEW, dmFields) == 72 && offsetof(DEVMODEW, dmOrientation) == 76 &&
              offsetof(DEVMODEW, dmPaperSize) == 78 && offsetof(DEVMODEW, dmPaperLength) == 80 &&
              offsetof(DEVMODEW, dmPaperWidth) == 82 && offsetof(DEVMODEW, dmScale) == 84 &&
              offsetof(DEVMODEW, dmCopies) == 86 && offsetof(DEVMODEW, dmDefaultSource) == 88 &&
              offsetof(DEVMODEW, dmPrintQuality) == 90 && offsetof(DEVMODEW, dmColor) == 92 &&
              offsetof(DEVMODEW, dmDuplex) == 94 && offsetof(DEVMODEW, dmYResolution) == 96 &&
              offsetof(DEVMODEW, dmTTOption) == 98 && offsetof(DEVMODEW, dmCollate) == 100 &&
              offsetof(DEVMODEW, dmFormName) == 102 && offsetof(DEVMODEW, dmLogPixels) == 166 &&
              offsetof(DEVMODEW, dmBitsPerPel) == 168 && offsetof(DEVMODEW, dmPelsWidth) == 172 &&
              offsetof(DEVMODEW, dmPelsHeight) == 176 && offsetof(DEVMODEW, dmNup) == 180 &&
              offsetof(DEVMODEW, dmDisplayFrequency) == 184 && offsetof(DEVMODEW, dmICMMethod) == 188 &&
              offsetof(DEVMODEW, dmPanningWidth) == 212 && offsetof(DEVMODEW, dmPanningHeight) == 216);
static_assert(offsetof(RORADOVURU, reserved) == 1888);

// dmFields bits.
inline constexpr std::uint32_t DM_ORIENTATION = 0x00000001;
inline constexpr std::uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr std::uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr std::uint32_t DM_PAPERWIDTH = 0x00000008;
inline constexpr std::uint32_t DM_SCALE = 0x00000010;
inline constexpr std::uint32_t DM_COPIES = 0x00000100;
inline constexpr std::uint32_t DM_DEFAULTSOURCE = 0x00000200;
inline constexpr std::uint32_t DM_PRINTQUALITY = 0x00000400;
inline constexpr std::uint32_t DM_COLOR = 0x00000800;
inline constexpr std::uint32_t DM_DUPLEX = 0x00001000;
inline constexpr std::uint32_t DM_YRESOLUTION = 0x00002000;
inline constexpr std::uint32_t DM_TTOPTION = 0x00004000;
inline constexpr std::uint32_t DM_COLLATE = 0x00008000;
inline constexpr std::uint32_t DM_FORMNAME = 0x00010000;
inline constexpr std::uint32_t DM_PELSWIDTH = 0x00080000;
inline constexpr std::uint32_t DM_PELSHEIGHT = 0x00100000;
// The fields the fax printer keeps.
inline constexpr std::uint32_t kFaxDevModeFields = 0x0019671F;

inline constexpr std::int16_t DMORIENT_PORTRAIT = 1;
inline constexpr std::int16_t DMORIENT_LANDSCAPE = 2;
inline constexpr std::int16_t DMBIN_AUTO = 7;
inline constexpr std::int16_t DMTT_BITMAP = 1;

// One paper of the fax printer.
struct PaperSize {
    const char16_t* formName;
    std::int16_t code; // DMPAPER
    int widthMm, lengthMm;
    int widthPx, lengthPx;
    int dpiX() const { return widthPx * 254 / widthMm / 10; }
    int dpiY() const { return lengthPx * 254 / lengthMm / 10; }
};
inline constexpr std::size_t kPaperCount = 5;
// The papers in the order the driver lists them.
extern const PaperSize PaperSizeTable[kPaperCount];
inline constexpr std::size_t kPaperA4 = 0;
inline constexpr std::size_t kPaperLetter = 3;

// The user's locale paper size as a DMPAPER number from LC_PAPER: 1 for 216 x 279 mm, 5 for
// 216 x 356, 8 for 297 x 420, else 9.
std::uint32_t GetLocalePaperSize();
// Tests fix the answer; 0 gives the locale's again.
void SetLocalePaperSizeForTest(std::uint32_t paperSize);
// The default paper's row: Letter when the locale's paper is 1, else A4.
std::size_t DefaultPaperIndex();

// Copies at most count - 1 characters of source and zero-fills the rest of the count characters.
void CopyFixedName(char16_t* destination, const char16_t* source, std::size_t count);

// The default private part: dwSizeOf 3556, the dialog sends, notification on, no numbers, no
// credentials.
void InitFaxParam(RORADOVURU& faxParam);
// A device mode with its header words and sizes. Without both a printer name and a private part it
// holds the default private part and no public fields; with both, the private part given and the
// public defaults of the locale's paper, portrait, named after the printer (at most 31 characters).
void InitDevMode(FaxDevMode& devMode, const std::wstring* printerName = nullptr,
                 const RORADOVURU* faxParam = nullptr);

// The operations below take a device mode as its header followed by its private part:
// dmSize + dmDriverExtra bytes that the caller owns.

// 0 for none; 0x0401 when dmSize is 220; else its dmSpecVersion.
std::uint16_t GetDevModeSpecVersion(const DEVMODEW* devMode);
// Checks that the device mode is the fax printer's and repairs its fields in place; false leaves it
// untouched.
bool ValidateDevMode(DEVMODEW* devMode);
// Takes source's settings into destination, which keeps its own version words and sizes: the bytes
// taken over, or -1 when either is missing or unusable. Nothing is written past the destination's
// dmSize + dmDriverExtra.
int MergeDevMode(const DEVMODEW* source, DEVMODEW* destination);
// Writes the working device mode into output in the format of the caller's input (when given).
bool CopyDevModeToOutput(const DEVMODEW* working, const DEVMODEW* input, DEVMODEW* output);

// One-line descriptions for the trace.
std::string ShowDevModeTrace(const DEVMODEW* devMode);
std::string ShowFaxParamTrace(const RORADOVURU* faxParam);
// The numbers as one line, a comma between two, at most 750 units read.
std::wstring PhonesToText(const char16_t* szzPhones);

// The numbers of a double-null list, at most 750 units read.
std::vector<std::wstring> PhoneList(const char16_t* szzPhones);
// Writes numbers as a double-null list; numbers that no longer fit whole (with the list's end)
// are left out. The number of numbers written.
std::size_t SetPhoneList(RORADOVURU& faxParam, const std::vector<std::wstring>& numbers);

} // namespace faxdrv
