// The checks before a download to a network device, and its PCL adds.
#include "deviceio/NetworkEmulation.h"

#include "common/DeviceData.h"

// Refuses a download the device cannot take now; kAddSent when it may go ahead.
int NetworkEmulation::checkBeforeDownload(const DeviceData& device, std::uint64_t bytes, DownloadKind)
{
    int status = GetPJLStatus(device);
    if (status == 0) {
        ShowPjlMessage(kNotResponding);
        return kAddRefused;
    }
    if (status == 2) {
        ShowPjlMessage(L"Printer is busy");
        return kAddRefused;
    }
    int code = InquirePSFileSys(device);
    std::uint64_t free = 0;
    if (code != 0) {
        free = GetAvailableSize(code, device);
        if (free == kAllBits) {
            ShowPjlMessage(L"Unable to write to device");
            return kAddRefused;
        }
    }
    return roomFor(bytes, free);
}

// 1 when the chosen macros went out, 0 when cancelled, refused or stopped.
int NetworkEmulation::DownloadPCLMacroToDevice(const DeviceData& device)
{
    return DownloadPcl(device, true) == kAddSent ? 1 : 0;
}

// 1 when the chosen fonts went out, 0 when cancelled, refused or stopped.
int NetworkEmulation::DownloadPCLFontToDevice(const DeviceData& device)
{
    return DownloadPcl(device, false) == kAddSent ? 1 : 0;
}
