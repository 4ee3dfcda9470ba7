// The record exchanged with the trap server through its shared block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snmp {

enum TrapMessageType : std::int32_t {
    TRAP_MSG_REGISTER = 0,
    TRAP_MSG_UNREGISTER = 1,
    TRAP_MSG_TRAP = 2,
    TRAP_MSG_REPLY = 3,
};

// Source address types of a trap's sender.
enum TrapSourceType : std::uint8_t {
    TRAP_SOURCE_PHYSICAL = 1,
    TRAP_SOURCE_IPV4 = 2,
    TRAP_SOURCE_IPX = 4,
};

struct _MESSAGE {
    std::int32_t type;
    std::int32_t status;
    char appName[504];
    unsigned char packet[1024];
    std::int32_t packetLength;
    std::uint8_t sourceType;
    char sourceText[27];
};

static_assert(sizeof(_MESSAGE) == 1568);
static_assert(offsetof(_MESSAGE, packet) == 512);
static_assert(offsetof(_MESSAGE, packetLength) == 1536);
static_assert(offsetof(_MESSAGE, sourceType) == 1540);
static_assert(offsetof(_MESSAGE, sourceText) == 1541);

} // namespace snmp
