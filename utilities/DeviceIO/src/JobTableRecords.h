// A network device's job table as its SNMP object holds it: 29-byte records with no header or
// separator (the sending host's address, 15 bytes of text ended early by a zero byte; the job id,
// 10 decimal digits; the job state, 4 decimal digits), a shorter remainder ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DeviceIO/DeviceIORecords.h"

namespace qvrdevio {

inline constexpr std::size_t kJobRecordBytes = 29;

// Appends the jobs of the records whose host text is exactly `host` (an empty host matches none).
void ReadJobTable(std::string_view bytes, std::string_view host, std::vector<Alert::DevIO::_tabJOB>& jobs);

} // namespace qvrdevio
