// The received-fax report to the PC-fax server.
#include "FaxReport.h"

#include "TavS2PCLog.h"

#include <plat/clock.h>
#include <faxcommon/PipeClient.h>
#include <plat/system.h>
#include <plat/text.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace s2pcfax {
namespace {

// Report fields: offset and size in bytes.
constexpr std::size_t kPathAt = 4, kPathBytes = 520;
constexpr std::size_t kSenderAt = 524, kSenderBytes = 200;
constexpr std::size_t kStampAt = 724;
constexpr std::size_t kComputerAt = 740, kComputerBytes = 34;
constexpr std::size_t kUserAt = 774, kUserBytes = 522;
constexpr std::size_t kPagesAt = 1296;
constexpr std::size_t kReportAt = 12; // in the request

using faxpipe::GetU32;
using faxpipe::PutU16;
using faxpipe::PutU32;

// Copies the text as UTF-16 into the field, cut to leave its terminator (never inside a pair).
void putText(std::string& out, std::size_t at, std::size_t bytes, const std::wstring& text)
{
    std::string utf16 = plat::toUtf16LeBytes(text);
    std::size_t keep = std::min(utf16.size(), bytes - 2);
    keep -= keep % 2;
    if (keep >= 2 && keep < utf16.size()) {
        const unsigned hi = static_cast<unsigned char>(utf16[keep - 1]);
        if (hi >= 0xD8 && hi <= 0xDB)
            keep -= 2; // a lead surrogate without its trail
    }
    out.replace(at, keep, utf16, 0, keep);
}

// The current local time.
SystemTime now()
{
    const std::int64_t wall = plat::currentClock()->wallMs();
    const std::time_t secs = static_cast<std::time_t>(wall / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    SystemTime t;
    t.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    t.day = static_cast<std::uint16_t>(tm.tm_mday);
    t.hour = static_cast<std::uint16_t>(tm.tm_hour);
    t.minute = static_cast<std::uint16_t>(tm.tm_min);
    t.second = static_cast<std::uint16_t>(tm.tm_sec);
    t.milliseconds = static_cast<std::uint16_t>(wall % 1000);
    return t;
}

// The three numbers of a text "a<s1>b<s2>c<s3>", each read from the start of its piece; false when a
// separator is missing.
bool readPieces(const std::string& text, const char* s1, const char* s2, const char* s3, std::string piece[3])
{
    const std::size_t a = text.find(s1);
    if (a == std::string::npos)
        return false;
    const std::size_t bStart = a + std::strlen(s1);
    const std::size_t b = text.find(s2, bStart);
    if (b == std::string::npos)
        return false;
    const std::size_t cStart = b + std::strlen(s2);
    const std::size_t c = text.find(s3, cStart);
    if (c == std::string::npos)
        return false;
    piece[0] = text.substr(0, a);
    piece[1] = text.substr(bStart, b - bStart);
    piece[2] = text.substr(cStart, c - cStart);
    return true;
}

std::uint16_t number(const std::string& piece)
{
    return static_cast<std::uint16_t>(std::strtoul(piece.c_str(), nullptr, 10));
}

} // namespace

SystemTime ReportStamp(const std::string& dateText, const std::string& timeText)
{
    std::string date[3], time[3];
    const bool haveDate = !dateText.empty() && readPieces(dateText, "Y-", "M-", "D", date);
    const bool haveTime = !timeText.empty() && readPieces(timeText, "h_", "m_", "s", time);
    S2PC_TRACE("[FaxToPC] : %s SendFaxInfoToFaxRelay\n", dateText.c_str());
    S2PC_TRACE("[FaxToPC] : %s SendFaxInfoToFaxRelay\n", timeText.c_str());
    if (!haveTime)
        return now();
    SystemTime t;
    if (haveDate) {
        S2PC_TRACE("[FaxToPC] : Year : %s SendFaxInfoToFaxRelay\n", date[0].c_str());
        S2PC_TRACE("[FaxToPC] : Month : %s SendFaxInfoToFaxRelay\n", date[1].c_str());
        S2PC_TRACE("[FaxToPC] : Day : %s SendFaxInfoToFaxRelay\n", date[2].c_str());
        t.year = number(date[0]);
        t.month = number(date[1]);
        t.day = number(date[2]);
    } else {
        t = now();
    }
    S2PC_TRACE("[FaxToPC] : Hour : %s SendFaxInfoToFaxRelay\n", time[0].c_str());
    S2PC_TRACE("[FaxToPC] : Minute : %s SendFaxInfoToFaxRelay\n", time[1].c_str());
    S2PC_TRACE("[FaxToPC] : Second : %s SendFaxInfoToFaxRelay\n", time[2].c_str());
    t.hour = number(time[0]);
    t.minute = number(time[1]);
    t.second = number(time[2]);
    return t;
}

std::string BuildReceivedFaxReport(const std::wstring& path, const FaxReportJob& job, const std::wstring& computer,
                                   const std::wstring& user)
{
    std::string report(kReportSize, '\0');
    PutU32(report, 0, kReportSize);
    putText(report, kPathAt, kPathBytes, path);
    putText(report, kSenderAt, kSenderBytes, plat::fromCodePage(job.senderNumber));
    const SystemTime t = ReportStamp(job.dateText, job.timeText);
    const std::uint16_t fields[] = {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
    for (std::size_t i = 0; i < 8; ++i)
        PutU16(report, kStampAt + 2 * i, fields[i]);
    putText(report, kComputerAt, kComputerBytes, computer);
    putText(report, kUserAt, kUserBytes, user);
    PutU32(report, kPagesAt, job.pageCount);
    S2PC_TRACE("[FaxToPC] : Page Count : %d SendFaxInfoToFaxRelay\n", static_cast<int>(job.pageCount));
    return report;
}

std::string BuildAddReceivedFaxRequest(const std::string& report)
{
    std::string request(kRequestSize, '\0');
    PutU32(request, 0, kAddReceivedFaxCommand);
    request.replace(kReportAt, std::min(report.size(), kRequestSize - kReportAt), report, 0,
                    std::min(report.size(), kRequestSize - kReportAt));
    return request;
}

std::wstring FaxServerPipeName(std::string_view manufacturer)
{
    const std::wstring maker = manufacturer.empty() ? L"CALDER" : plat::fromCodePage(manufacturer);
    return L"\\\\.\\pipe\\" + maker + L" Fax Server";
}

std::uint32_t SendFaxInfoToFaxRelay(const std::wstring& path, const FaxReportJob& job, std::string_view manufacturer)
{
    S2PC_TRACE("[FaxToPC] : Start SendFaxInfoToFaxRelay");
    S2PC_TRACE("[FaxToPC] : 1 SendFaxInfoToFaxRelay\n");
    const std::string report = BuildReceivedFaxReport(path, job, plat::fromUtf8(plat::computerName()),
                                                      plat::fromUtf8(plat::userName()));
    S2PC_TRACE("[FaxToPC] : 2 SendFaxInfoToFaxRelay\n");
    const std::string request = BuildAddReceivedFaxRequest(report);
    S2PC_TRACE("[FaxToPC] : 3 SendFaxInfoToFaxRelay\n");
    const std::wstring pipe = FaxServerPipeName(manufacturer);
    S2PC_TRACE("[FaxToPC] : PipeName = %s", plat::toUtf8(pipe).c_str());
    S2PC_TRACE("[FaxToPC] : 4 SendFaxInfoToFaxRelay\n");
    std::string reply(kRequestSize, '\0');
    DWORD replyLength = 0;
    const HRESULT hr = faxpipe::SendMessageReceiveReply(pipe, request.data(), static_cast<DWORD>(request.size()),
                                                        reply.data(), kRequestSize, &replyLength, kPipeTimeOutMs);
    S2PC_TRACE("[FaxToPC] CallNamedPipe() hr = %x", static_cast<unsigned>(hr));
    S2PC_TRACE("[FaxToPC] : 5 SendFaxInfoToFaxRelay");
    S2PC_TRACE("[FaxToPC] : End SendFaxInfoToFaxRelay");
    if (FAILED(hr) || replyLength < 12)
        return 1;
    return GetU32(reply, 8);
}

} // namespace s2pcfax
