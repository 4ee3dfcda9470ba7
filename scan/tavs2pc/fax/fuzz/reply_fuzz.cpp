// Fuzzes the unwrapping of the fax server's reply message.
#include "FaxReport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    if (s2pcfax::UnwrapFaxPipeReply(message, 8204, reply) == S_OK && reply.size() > 8204)
        __builtin_trap();
    return 0;
}
