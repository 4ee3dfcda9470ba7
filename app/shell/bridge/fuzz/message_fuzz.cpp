// Feeds arbitrary frames to the bridge's reader of page messages.
#include <cstddef>
#include <cstdint>

#include "bridge/BridgeMessage.h"

// One frame per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BridgeMessage m =
        BridgeMessage::Read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    (void)m;
    return 0;
}
