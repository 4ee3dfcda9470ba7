// A device's job table. A network device's, as its SNMP object holds it: 29-byte records with no header or
// separator (the sending host's address, 15 bytes of text ended early by a zero byte; the job id,
// 10 decimal digits; the job state, 4 decimal digits), a shorter remainder ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DeviceIO/DeviceIORecords.h"

namespace qvrdevio {

inline constexpr std::size_t kJobRecordBytes = 29;

// Appends the jobs of the records whose host text is exactly one of `hosts` (an empty host
// matches none).
void ReadJobTable(std::string_view bytes, const std::vector<std::string>& hosts,
                  std::vector<Alert::DevIO::_tabJOB>& jobs);

// A USB device's job table: up to 15 entries of 5 bytes (a job number, least significant byte
// first, and a state byte); the entries with state 0 are empty. Appends the others; their count.
inline constexpr std::size_t kUsbJobEntries = 15;
inline constexpr std::size_t kUsbJobEntryBytes = 5;
std::size_t ReadUsbJobTable(std::string_view bytes, std::vector<Alert::DevIO::_tabJOB>& jobs);

// Whether no job is printing, waiting or held (states 1, 5 and 8).
bool NoPendingJob(const std::vector<Alert::DevIO::_tabJOB>& jobs);

} // namespace qvrdevio
