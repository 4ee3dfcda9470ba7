// The category of a lookup: how its key is taken.
#pragma once

#include <cstdint>

enum enAgentCategory : std::int32_t {
    // The key unchanged; a key without a known prefix is retried under "oem.manufacturers.".
    enAgentCategoryAny = 1,
    // The key unchanged (OEM values).
    enAgentCategoryOEM = 2,
    // The key is relative to "oem.manufacturers." (manufacturer values).
    enAgentCategoryManufacturer = 3,
};
