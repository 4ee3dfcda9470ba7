// The received-fax report to the PC-fax server: one add-received-fax request over the server's
// pipe (the fax pipes' single exchange), so the stored fax shows in the fax journal.
#pragma once

#include <plat/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace s2pcfax {

// What the report takes from the fax job record (8-bit texts as the fax library wrote them).
struct FaxReportJob {
    std::string senderNumber; // the sender's number
    std::string dateText;     // year "Y-" month "M-" day "D"
    std::string timeText;     // hour "h_" minute "m_" second "s"
    std::uint32_t pageCount = 0;
};

// A platform time stamp: each field 16 bits, as the server reads it.
struct SystemTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
    bool operator==(const SystemTime&) const = default;
};

inline constexpr std::uint32_t kAddReceivedFaxCommand = 18;
inline constexpr std::size_t kReportSize = 1300;
inline constexpr std::size_t kRequestSize = 8204;
inline constexpr std::uint64_t kPipeTimeOutMs = 120000;

// The stamp of the job's date and time texts; an empty or unreadable text takes the current local
// time (the texts are the device's local time).
SystemTime ReportStamp(const std::string& dateText, const std::string& timeText);
// The 1300-byte report of the stored file.
std::string BuildReceivedFaxReport(const std::wstring& path, const FaxReportJob& job, const std::wstring& computer,
                                   const std::wstring& user);
// The 8204-byte request payload that carries the report.
std::string BuildAddReceivedFaxRequest(const std::string& report);
// The server's pipe name for the device's manufacturer text (the suite's own name when it is empty).
std::wstring FaxServerPipeName(std::string_view manufacturer);
// Reports the stored file to the fax server: the reply's result word, 1 when the exchange failed.
std::uint32_t SendFaxInfoToFaxRelay(const std::wstring& path, const FaxReportJob& job, std::string_view manufacturer);

} // namespace s2pcfax
