// The device's reports of the faxes it sent: the TX report read through a fax session, and the
// notify table read without one, over USB vendor requests or one SNMP request.
#pragma once

#include "device/SNetDeviceInfo.h"
#include "device/SUSBDeviceInfo.h"
#include "discovery/SSNMP.h"
#include "fax/FaxSdkStatus.h"
#include "fax/SFaxSession.h"

#include <cstdint>
#include <vector>

namespace VeltorFramework::FaxSDK {

struct SFaxTxReportEntry {
    std::uint16_t jobId = 0;
    std::uint8_t startMonth = 0, startDay = 0, startHour = 0, startMinute = 0;
    std::uint8_t durationMinutes = 0, durationSeconds = 0;
    std::uint32_t kind = 0; // 1 to 3, else 0
    std::uint16_t pagesSent = 0;
    std::uint16_t totalPages = 0;
    FaxReportResult result = NORMAL;
    std::uint8_t code = 0; // the device's own result code
    SWString number;
};

struct SFaxNotifyEntry {
    std::uint8_t origin[6] = {}; // IPv4: the address and the two bytes after it; zero over USB
    std::uint16_t jobId = 0;
    bool completed = false;
    FaxReportResult result = NORMAL;
    std::uint8_t code = 0; // the device's own result code (its low seven bits)
    SWString address; // empty over USB
};

// The notify table of a USB device, read by vendor requests on its own device object.
FaxSdkStatus getUsbNotifyReport(const Common::USB::SUSBDeviceInfo& device, std::vector<SFaxNotifyEntry>& entries);

// Walks a report's item data into items (each checked before it is copied), calling the callback
// after each; the items read stay the caller's when a later one fails.
FaxSdkStatus walkReportItems(const std::uint8_t* data, std::uint32_t size, std::vector<SFaxReportItem>& items,
                             Common::ISCallback* callback);
// Decodes the network notify table's records (9-byte units, an IPv6 record three of them).
void decodeNetNotifyTable(const std::uint8_t* data, std::size_t size, std::vector<SFaxNotifyEntry>& entries);
// Decodes one notify block of 3-byte entries from USB, empty entries skipped.
void decodeUsbNotifyBlock(const std::uint8_t* data, std::size_t size, std::vector<SFaxNotifyEntry>& entries);
// Decodes a report item (at most 39 bytes, the size in its first byte); false when its size is wrong.
bool decodeTxReportItem(const SFaxReportItem& item, SFaxTxReportEntry& entry);

// The object of the network notify table.
inline constexpr const wchar_t* kNotifyTableOid = L"1.3.6.1.4.1.236.11.5.11.53.91.6.1.0";

// Takes the notify table from the first answering host and stops the request.
class GetReportFunctor : public SNMPSDK::ISSNMPFunctor {
public:
    bool operator()(SNMPSDK::SSNMPHost& host) override;
    const SDynamicBuffer<unsigned char>& buffer() const { return buffer_; }

private:
    SDynamicBuffer<unsigned char> buffer_;
};

class SFaxNetReportSource {
public:
    explicit SFaxNetReportSource(const Common::Net::SNetDeviceInfo& device) : device_(device) {}
    void setCommunity(const SWString& community) { community_ = community; }
    const SWString& community() const { return community_; }
    // The notify table over SNMP from the description's address.
    FaxSdkStatus getNotifyReport(std::vector<SFaxNotifyEntry>& entries);

private:
    Common::Net::SNetDeviceInfo device_;
    SWString community_{L"public"};
};

// "%u.%u.%u.%u".
SWString formatIPv4(const std::uint8_t bytes[4]);
// The standard IPv6 text (the longest zero run as "::", a dotted tail for compatible and mapped).
SWString formatIPv6(const std::uint8_t bytes[16]);

} // namespace VeltorFramework::FaxSDK
