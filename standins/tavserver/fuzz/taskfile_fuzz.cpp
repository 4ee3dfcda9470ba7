// The daemon's reader of its task file: any bytes parse or are refused, and what parses is written
// back to the very same bytes.
#include "tavserver/TavTaskStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (std::optional<TavTaskStore::Contents> contents = TavTaskStore::Parse(bytes))
        if (TavTaskStore::Serialize(*contents) != bytes)
            std::abort();
    return 0;
}
