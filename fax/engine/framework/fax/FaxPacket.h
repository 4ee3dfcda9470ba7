// Big-endian fields and the 8-byte frame of the fax protocol.
#pragma once

#include <cstdint>
#include <cstring>

namespace VeltorFramework::FaxSDK::Packet {

inline void putU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void putU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
inline std::uint16_t getU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t getU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
// The frame: 1B FA, class, sub-command, the length of what follows.
inline void header(std::uint8_t* p, std::uint8_t cls, std::uint8_t sub, std::uint32_t length)
{
    p[0] = 0x1B;
    p[1] = 0xFA;
    p[2] = cls;
    p[3] = sub;
    putU32(p + 4, length);
}
// Whether a reply starts with 1B FA, the class and the sub-command.
inline bool startsWith(const std::uint8_t* p, std::uint8_t cls, std::uint8_t sub)
{
    return p[0] == 0x1B && p[1] == 0xFA && p[2] == cls && p[3] == sub;
}

} // namespace VeltorFramework::FaxSDK::Packet
