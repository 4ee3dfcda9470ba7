// Feeds arbitrary device ids and vendor and product texts to the task record writers: the
// "STATUS:" removal only ever shortens the id, and the records stay within their sizes.
#include "pcscan/ScanActivationRecord.h"
#include "pcscan/ScanToPcTaskRecords.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const std::wstring cut = ScanToPcTaskRecords::RemoveStatusEntry(text);
    if (cut.size() > text.size())
        std::abort();
    const std::size_t newline = text.find(L'\n');
    const std::wstring vid = text.substr(0, newline);
    const std::wstring pid = newline == std::wstring::npos ? L"" : text.substr(newline + 1);
    ScanActivationRecord record;
    record.deviceid = text;
    record.portorip = vid;
    std::vector<BYTE> buffer(ScanToPcTaskRecords::kUsbMonitorSize + 16, 0xAB);
    ULONG bufferSize = ScanToPcTaskRecords::kUsbMonitorSize;
    if (!ScanToPcTaskRecords::FillUsbMonitor(bufferSize, record, ScanToPcTaskRecords::UsbIdentity(vid, pid),
                                             buffer.data()))
        std::abort();
    for (std::size_t i = ScanToPcTaskRecords::kUsbMonitorSize; i < buffer.size(); ++i)
        if (buffer[i] != 0xAB)
            std::abort();
    bufferSize = ScanToPcTaskRecords::kSnmpMonitorSize;
    if (!ScanToPcTaskRecords::FillSnmpScanMonitor(record, pid, vid, bufferSize, buffer.data()))
        std::abort();
    return 0;
}
