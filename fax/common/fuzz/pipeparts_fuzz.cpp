// Fuzzes the part reader: the input is cut into pipe messages by a length byte before each.
#include "faxcommon/FaxPipeMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    faxpipe::PipePartReader reader(1u << 20);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(data[at]) * 80, size - at - 1);
        const std::string_view part(reinterpret_cast<const char*>(data) + at + 1, length);
        at += 1 + length;
        const auto step = reader.add(part);
        if (step == faxpipe::PipePartReader::Step::Failed)
            break;
        if (reader.message().size() > (1u << 20))
            __builtin_trap();
        if (step == faxpipe::PipePartReader::Step::Done) {
            if (reader.message().size() > std::size_t{reader.first().payloadLength} * reader.first().partCount)
                __builtin_trap();
            break;
        }
    }
    return 0;
}
