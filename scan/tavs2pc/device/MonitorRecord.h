// The fields of a device-task monitor record the scan-to-PC program reads; every text ends at
// its zero, at the next field or at the end of the record.
#pragma once

#include <plat/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace s2pcdevice {

class MonitorRecord {
public:
    static constexpr std::uint32_t kUsbPrint = 0x20001;
    static constexpr std::uint32_t kSnmpAgent = 0x30000;
    static constexpr std::size_t kMinSize = 12;

    MonitorRecord(const BYTE* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

    // The monitor type at offset 4 (0 when the record is shorter).
    std::uint32_t Type() const;
    // Network record: the device address (offset 56) and the polled OID (offset 464).
    std::string Address() const;
    std::string Oid() const;
    // USB record: the vendor and product word (offset 32), the IEEE 1284 device id (offset 40) and
    // the port name (offset 552).
    std::uint32_t UsbId() const;
    std::wstring UsbDeviceId() const;
    std::wstring UsbPort() const;

private:
    // A narrow text at `offset` within `field` bytes.
    std::string Narrow(std::size_t offset, std::size_t field) const;
    // A UTF-16LE text at `offset` within `fieldChars` units.
    std::wstring Wide(std::size_t offset, std::size_t fieldChars) const;

    const BYTE* data_;
    std::size_t size_;
};

} // namespace s2pcdevice
