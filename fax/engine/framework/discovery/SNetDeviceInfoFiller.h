// Reads one network device's identity by SNMP into a device description: device ID with model and
// vendor, serial number, description, name, location, interface count and hardware address, all
// in as few GET-NEXT exchanges as the multiplexor can pack; then filters the device by kind.
// It sends nothing itself: its owner sends the PDUs it builds and hands back every answer.
#pragma once

#include "device/SNetDeviceInfo.h"
#include "snmp/SSNMPResultHandlers.h"

#include <vector>

namespace VeltorFramework::DiscoverySDK {

// Which devices are accepted.
enum DeviceFilter : unsigned {
    FilterAnyDevice = 0x01,
    FilterScanner = 0x02,
    FilterFax = 0x04,
    FilterFax2 = 0x08,
    FilterFax3 = 0x10,
};
// Which fields are read.
enum InfoFlags : unsigned {
    InfoDeviceId = 0x01,
    InfoDescription = 0x02,
    InfoSerialNumber = 0x08,
    InfoHostName = 0x10,
    InfoLocation = 0x20,
    InfoInterfaceCount = 0x40,
    InfoMacAddress = 0x80,
};

class SNetDeviceInfoFiller : private SNoncopyable {
public:
    SNetDeviceInfoFiller(unsigned deviceFilter, unsigned infoFlags, const Common::Net::SNetDeviceInfo& base,
                         bool printerCheck);

    // The first PDUs to send.
    void buildRequests(std::vector<SNMPSDK2::SSNMPPDU>& pdus);
    // One answer; `followUps` gets what to send next.
    void processResponse(const SNMPSDK2::SSNMPPDU& response, std::vector<SNMPSDK2::SSNMPPDU>& followUps);
    // A PDU of the query failed (its send, its time-out or an error result).
    void fail(int requestId);
    bool isIdle() const { return multiplexor_.isIdle(); }
    bool failed() const { return failed_; }
    // Fills `info`; true when the device is to be reported.
    bool getDeviceInfo(Common::Net::SNetDeviceInfo& info);

    // The text of a string value as the query reads it: UTF-8, a two-byte length before it skipped,
    // trimmed of blanks, tabs and quotes; empty for other values, no bytes, all 0xFF or bad UTF-8.
    static SWString valueText(const SNMPSDK2::SSNMPValue& value);
    // Model and vendor of a device ID text; false when it names neither.
    static bool parseDeviceId(const SWString& text, SWString& model, SWString& vendor);
    // Whether a system description names a printer.
    static bool describesPrinter(const SWString& description);

private:
    unsigned deviceFilter_;
    unsigned infoFlags_;
    Common::Net::SNetDeviceInfo base_;
    bool printerCheck_;
    bool failed_ = false;
    SNMPSDK2::SSNMPRequestMultiplexor multiplexor_;
    SNMPSDK2::SSNMPPrinterCheckHandler printer_;
    SNMPSDK2::SSNMPSimpleGetNextHandler deviceId_;
    SNMPSDK2::SSNMPSimpleGetNextHandler serial_;
    SNMPSDK2::SSNMPSimpleGetNextHandler description_;
    SNMPSDK2::SSNMPSimpleGetNextHandler hostName_;
    SNMPSDK2::SSNMPSimpleGetNextHandler location_;
    SNMPSDK2::SSNMPSimpleGetNextHandler interfaceCount_;
    SNMPSDK2::SSNMPMACAddressHandler mac_;
};

} // namespace VeltorFramework::DiscoverySDK
