// The OCR engine library Lunet_DLL: one engine context per handle, recognising a list of page images
// into one output document. The records are the library's data interface: little-endian, packed.
//
// Results are 0 for success; kLunetWordNotInstalled from the Word check; other values are failures.
#pragma once

#include <cstdint>

#pragma pack(push, 1)

// Image-processing options, read and written whole.
struct LunetImageOptions {
    std::uint8_t flags[7];  // 0: straighten, 1: unused, 2: clean, 3-6: unused
    std::uint8_t reserved;  // kept as read
    std::int32_t reserved2; // kept as read
};

// Processing options handed with every job.
struct LunetProcessOptions {
    std::int32_t mode;
    std::uint8_t reserved[52];
};

// The output document's kind; the engine reads 16 bytes.
struct LunetOutputFormat {
    std::int32_t format; // kLunetFormat...
    std::uint16_t reserved1;
    std::uint8_t reserved2;
    std::uint8_t pdf;         // 1 with kLunetFormatPdf
    std::int32_t jpegQuality; // of images written into the document
    std::uint8_t spare[4];
};

#pragma pack(pop)

static_assert(sizeof(LunetImageOptions) == 12);
static_assert(sizeof(LunetProcessOptions) == 56);
static_assert(sizeof(LunetOutputFormat) == 16);

// Output formats.
constexpr std::int32_t kLunetFormatNone = 0;
constexpr std::int32_t kLunetFormatRtf = 1;
constexpr std::int32_t kLunetFormatPdf = 2;
constexpr std::int32_t kLunetFormatCsv = 3;
constexpr std::int32_t kLunetFormatText = 4;
constexpr std::int32_t kLunetFormatText2 = 5;
constexpr std::int32_t kLunetFormatWord = 8;
constexpr std::int32_t kLunetFormatHtml = 9;

// Result codes.
constexpr std::int32_t kLunetOk = 0;
constexpr std::int32_t kLunetBadContext = 2;
constexpr std::int32_t kLunetBadArgument = 3;
constexpr std::int32_t kLunetNoLanguageData = 5;
constexpr std::int32_t kLunetUnknownLanguage = 6;
constexpr std::int32_t kLunetCheckFailed = 7;
constexpr std::int32_t kLunetBadImage = 10;
constexpr std::int32_t kLunetRecognitionFailed = 11;
constexpr std::int32_t kLunetCannotWrite = 12;
constexpr std::int32_t kLunetUnsupportedFormat = 13;
constexpr std::int32_t kLunetBusy = 14;
constexpr std::int32_t kLunetCancelled = 15;
constexpr std::int32_t kLunetJobFailed = 20;
constexpr std::int32_t kLunetWordNotInstalled = 40;

#define LUNET_API extern "C" __attribute__((visibility("default")))

// Creates a context reading its language data from the folder; writes its handle (0 on failure).
LUNET_API std::int32_t KeshenLunetEngine_InitializationW(std::int32_t* engine, const wchar_t* dataFolder);
// 0 when Word documents can be written, kLunetWordNotInstalled when not; other values: the check failed.
LUNET_API std::int32_t KeshenLunetEengine_CheckWordIsInstalled();
LUNET_API std::int32_t KeshenLunetEngine_SetEngineLanguageW(std::int32_t* engine, std::int32_t language);
LUNET_API std::int32_t KeshenLunetEngine_GetImageProcessOption(std::int32_t* engine,
                                                               LunetImageOptions* options);
LUNET_API std::int32_t KeshenLunetEngine_SetImageProcessOption(std::int32_t* engine,
                                                               LunetImageOptions options);
// Recognises the pages into the output document; returns when the job is over.
LUNET_API std::int32_t KeshenLunetEngine_ProcessFilesW(std::int32_t* engine, const wchar_t* const* files,
                                                       std::uint32_t count,
                                                       const LunetProcessOptions* options,
                                                       const wchar_t* output,
                                                       const LunetOutputFormat* format);
// The running job's progress in percent; callable from another thread during a job.
LUNET_API std::int32_t KeshenLunetEngine_GetProgressPercent(std::int32_t* engine, std::int16_t* percent);
// Asks the running job to stop; callable from another thread during a job.
LUNET_API std::int32_t KeshenLunetEngine_CancelProgress(std::int32_t* engine);
LUNET_API std::int32_t KeshenLunetEngine_Close(std::int32_t* engine);
