// Feeds outside bytes to the print-job scan as a print-job file: every page it keeps lies whole in
// the bytes, in file order, and no two overlap.
#include "PageImport.h"
#include "PrintJobScan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    std::vector<ULONG> pages;
    const HRESULT hr = ScanPrintJob(data, static_cast<std::uint32_t>(size), pages);
    if (FAILED(hr) != pages.empty())
        std::abort();
    std::uint64_t end = 0;
    for (ULONG page : pages) {
        PageBlockHeader header;
        if (page < end || std::uint64_t(page) + sizeof header > size)
            std::abort();
        std::memcpy(&header, data + page, sizeof header);
        end = std::uint64_t(page) + sizeof header + header.dataSize;
        if (header.magic != kPageBlockMagic || end > size)
            std::abort();
    }
    return 0;
}
