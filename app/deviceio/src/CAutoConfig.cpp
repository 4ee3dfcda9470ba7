// The built-in paper-size and media-type names of USB tray codes.
#include "deviceio/CAutoConfig.h"

#include "common/CriticalSectionLock.h"
#include "common/ILogger.h"

#include <atomic>

namespace QVR::DeviceIO {
namespace {

// The lock around the first creation, made at program start.
CriticalSection g_autoConfigLock;
std::atomic<CAutoConfig*> g_autoConfig{nullptr};

const wchar_t kNotAvailable[] = L"Not Available";

} // namespace

// Returns the process-wide object, creating it once under the lock.
CAutoConfig& CAutoConfig::CreateInstance()
{
    if (LoggerUse use; ILogger* logger = use.get())
        logger->Log(&g_logCompDevIo, 4, L"CAutoConfig::CreateInstance()");
    CAutoConfig* p = g_autoConfig.load(std::memory_order_acquire);
    if (!p) {
        CriticalSectionLock lock(g_autoConfigLock);
        p = g_autoConfig.load(std::memory_order_relaxed);
        if (!p) {
            p = new CAutoConfig(); // lives until the process ends
            g_autoConfig.store(p, std::memory_order_release);
        }
    }
    return *p;
}

// Fills both tables.
CAutoConfig::CAutoConfig()
{
    InitPaperSizes();
    InitMediaTypes();
}

// The paper-size names by code.
void CAutoConfig::InitPaperSizes()
{
    static const wchar_t* const names[] = {L"Letter",
                                           L"Legal",
                                           L"Executive",
                                           L"Statement",
                                           L"Folio",
                                           L"US post",
                                           L"Index Card",
                                           L"No 10 Envelope",
                                           L"Monarch Envelope",
                                           L"Custom",
                                           L"A4",
                                           L"A5",
                                           L"A6",
                                           L"ISO B5",
                                           L"JIS B5",
                                           L"DL Envelope",
                                           L"C5 Envelope",
                                           L"C6 Envelope",
                                           L"Postcard 100x148",
                                           L"Ledger",
                                           L"A3",
                                           L"JIS B4",
                                           L"Jpost",
                                           L"Jpostd",
                                           L"Letter R",
                                           L"A4 R",
                                           L"JIS B5 R",
                                           L"A5 R",
                                           L"Executive R",
                                           L"State R",
                                           L"SRA3",
                                           L"B5 Env.",
                                           L"Oficio",
                                           L"Odd",
                                           L"6 3/4 Envelope",
                                           L"No 9",
                                           L"B6",
                                           L"HAGAKI",
                                           L"A6 R",
                                           L"POST 4x6",
                                           L"JPOST R",
                                           L"Postcard 4x6"};
    std::uint16_t code = 0;
    for (const wchar_t* n : names)
        paperSizes_[code++] = n;
    paperSizes_[128] = kNotAvailable;
    paperSizes_[255] = L"Not Installed";
}

// The media-type names by code.
void CAutoConfig::InitMediaTypes()
{
    static const wchar_t* const names[] = {L"Plain",
                                           L"LetterHead",
                                           L"Transparency",
                                           L"Labels",
                                           L"Color",
                                           L"Cardstock",
                                           L"Envelope",
                                           L"Special",
                                           L"Thick",
                                           L"Thin",
                                           L"Bond",
                                           L"Recycled",
                                           L"Preprinted",
                                           L"Cotton",
                                           L"Heavy Weight",
                                           L"Hole Punched",
                                           L"Archive",
                                           L"Unspecified",
                                           L"Personal Check",
                                           L"3Mdecal",
                                           L"Custom",
                                           L"Custom 2",
                                           L"Custom 3",
                                           L"Custom 4",
                                           L"Custom 5",
                                           L"Custom 6",
                                           L"Custom 7",
                                           L"Photo",
                                           L"Other",
                                           L"Punched",
                                           L"Postcard",
                                           L"Thicker",
                                           L"Thicker",
                                           L"Extra Thick",
                                           L"High Coverage",
                                           L"Glossy Photo 111-130g/m2",
                                           L"Glossy Photo 131-175g/m2",
                                           L"Glossy Photo 176-220g/m2",
                                           L"Matte Photo 111-130 g/m2",
                                           L"Matte Photo 131-175 g/m2",
                                           L"Matte Photo 176-220 g/m2",
                                           L"Thick Envelope",
                                           L"Extra Heavy weight 1",
                                           L"Thin Cardstock",
                                           L"Thick Cardstock",
                                           L"Thin Glossy",
                                           L"Thick Glossy",
                                           L"Thicker",
                                           L"Extra Thick",
                                           L"Extra Heavy weight 2"};
    std::uint16_t code = 0;
    for (const wchar_t* n : names)
        mediaTypes_[code++] = n;
}

// The paper-size name of a code.
std::wstring CAutoConfig::GetPaperSizeName(std::uint16_t code) const
{
    auto it = paperSizes_.find(code);
    return it == paperSizes_.end() ? kNotAvailable : it->second;
}

// The media-type name of a code.
std::wstring CAutoConfig::GetMediaTypeName(std::uint16_t code) const
{
    auto it = mediaTypes_.find(code);
    return it == mediaTypes_.end() ? kNotAvailable : it->second;
}

} // namespace QVR::DeviceIO
