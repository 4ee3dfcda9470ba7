// A USB device's job table as the alert program reads it, and the active-job test of every job
// table; a network device's table is the device I/O library's (NWAlDeviceIO2::GetJobTable).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "DeviceIO/DeviceIORecords.h"

namespace Alert {

using _tabJOB = DevIO::_tabJOB;

class JobTable {
public:
    // USB table entries: a 32-bit job number (least significant byte first) and a state byte; at most
    // 15, entries of state 0 skipped.
    static std::vector<_tabJOB> ReadUsb(std::string_view bytes);
    // Whether no job is in state 5, 1 or 8.
    static bool NoActiveJob(const std::vector<_tabJOB>& jobs);

    static constexpr std::size_t kUsbEntry = 5;
    static constexpr std::size_t kUsbEntries = 15;
};

} // namespace Alert
