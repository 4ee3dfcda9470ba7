// Feeds arbitrary frames to the bridge's reader of page messages; its direct reading of plain calls
// must give what the JSON library's reading gives.
#include <cstddef>
#include <cstdint>

#include "bridge/BridgeMessage.h"

// One frame per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray frame(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!(BridgeMessage::Read(frame) == BridgeMessage::ReadJson(frame)))
        __builtin_trap();
    return 0;
}
