// What the example program shows of one network device, read through the suite's own classes.
#pragma once

#include <ostream>
#include <string>

namespace QVR::Example {

// Exit codes of PrintDeviceReport.
constexpr int kReportOk = 0;
constexpr int kReportFailed = 1;

// Selects the device at `address`, then prints its configuration values (HTTP), its decoded
// status (SNMP and the status-monitor document), its trays and toner identifiers to `out`.
// Faults go to `err`; kReportFailed when the configuration document or the status cannot be read.
int PrintDeviceReport(const std::string& address, std::ostream& out, std::ostream& err);

} // namespace QVR::Example
