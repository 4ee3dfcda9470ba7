// One row of a paper-tray table.
#pragma once

#include <cstdint>
#include <string>

struct PaperTrayInfo {
    static constexpr std::size_t kTextLength = 63; // characters a text field holds
    // A capacity or level the printer did not give for this tray (shown blank).
    static constexpr std::int32_t kNotRead = INT32_MIN;

    std::int32_t capacity = 0;
    std::int32_t level = 0;
    std::wstring paperSize;
    std::wstring trayName;
    std::wstring feedDimension;
    std::wstring crossFeedDimension;
};
