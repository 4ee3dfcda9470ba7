// The device's connection record as the scan sessions read it: 816 bytes, the device's registry
// key path (8-bit, zero-terminated) in its last 260.
#pragma once

namespace s2pcseam {

struct tagS2PC_ConnectionInfo {
    unsigned char arcLeading[556] = {};
    char arcDeviceRegPath[260] = {};
};
static_assert(sizeof(tagS2PC_ConnectionInfo) == 816);

} // namespace s2pcseam
