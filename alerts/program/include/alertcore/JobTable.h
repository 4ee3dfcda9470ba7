// A device's job table as the alert program reads it: the jobs of this computer and their states.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Alert {

struct _tabJOB {
    std::uint32_t jobNumber = 0;
    std::uint32_t state = 0;
};

class JobTable {
public:
    // Network table records: host text (15 bytes), job number (10 decimal digits), state (4 decimal
    // digits). Keeps the records whose host text, blanks and zeros trimmed, is one of the addresses.
    static std::vector<_tabJOB> ReadNetwork(std::string_view bytes,
                                            const std::vector<std::string>& addresses);
    // USB table entries: a 32-bit job number (least significant byte first) and a state byte; at most
    // 15, entries of state 0 skipped.
    static std::vector<_tabJOB> ReadUsb(std::string_view bytes);
    // Whether no job is in state 5, 1 or 8.
    static bool NoActiveJob(const std::vector<_tabJOB>& jobs);

    static constexpr std::size_t kNetworkRecord = 29;
    static constexpr std::size_t kUsbEntry = 5;
    static constexpr std::size_t kUsbEntries = 15;
};

} // namespace Alert
