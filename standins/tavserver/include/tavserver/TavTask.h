// One task of the device-task server as it is kept: its number, the user who created it, its
// records and whether it runs.
#pragma once

#include <cstdint>
#include <vector>

#include "plat/types.h"

struct TavTask {
    ULONG id = 0;
    std::uint32_t owner = 0; // the creator's uid
    ULONG flags = 0;
    std::vector<BYTE> monitor;
    std::vector<BYTE> action;
    bool running = true;
};
