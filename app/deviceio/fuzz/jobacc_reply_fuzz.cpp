// Fuzzes the reader of the network job-accounting login reply body.
#include "deviceio/NWJobAccComm.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NWJobAccComm comm;
    int refusal = -1;
    const int result = comm.ReadReplyBody(data, size, &refusal);
    // Only an accepted login of a whole table reads it; only a refusal writes the code.
    if (result == 1 && (size < 80 || refusal != -1 || comm.quotaEntries().size() != 8))
        __builtin_trap();
    if (refusal != -1 && (result != 0 || size < 2 || data[0] != 0xFF || refusal != data[1]))
        __builtin_trap();
    for (std::uint32_t v : comm.secondGroup())
        if (v > 255)
            __builtin_trap();
    return 0;
}
