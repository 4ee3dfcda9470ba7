// Page blocks found byte by byte; the data of a block is skipped whole.
#include "PrintJobScan.h"

#include "PageImport.h"

#include "faxcore/TelvoTypes.h"

namespace {

// A little-endian u32.
std::uint32_t GetU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

// The blocks in file order; then each checked against the end of the file.
HRESULT ScanPrintJob(const std::uint8_t* data, std::uint32_t size, std::vector<ULONG>& offsets)
{
    offsets.clear();
    std::vector<ULONG> found;
    bool failed = false;
    std::uint64_t at = 0;
    while (at < size) {
        if (size - at >= 4) {
            const std::uint32_t word = GetU32(data + at);
            if (word == kPageBlockMagic) {
                found.push_back(static_cast<ULONG>(at));
                if (size - at < sizeof(PageBlockHeader))
                    break;
                at += sizeof(PageBlockHeader) + std::uint64_t(GetU32(data + at + 8));
                continue;
            }
            if (word == kPrintJobFailureMarker) {
                failed = true;
                break;
            }
        }
        ++at;
    }
    if (found.empty())
        return E_FE_EMPTYFAX;
    if (failed)
        return E_FAIL;
    for (ULONG page : found) {
        if (std::uint64_t(page) + sizeof(PageBlockHeader) >= size)
            continue; // its header reaches the end: no page
        if (std::uint64_t(page) + sizeof(PageBlockHeader) + GetU32(data + page + 8) > size) {
            offsets.clear();
            return E_FE_DATA_DAMAGED;
        }
        offsets.push_back(page);
    }
    return offsets.empty() ? E_FE_EMPTYFAX : S_OK;
}
