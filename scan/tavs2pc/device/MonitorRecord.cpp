// Fields of a device-task monitor record.
#include "MonitorRecord.h"

#include <common/TavRecordReader.h>

#include <algorithm>

namespace s2pcdevice {

// A narrow text at `offset` within `field` bytes.
std::string MonitorRecord::Narrow(std::size_t offset, std::size_t field) const
{
    if (offset >= size_)
        return {};
    return TavRecordReader(data_, size_).Narrow(offset, std::min(field, size_ - offset)).value_or("");
}

// A UTF-16LE text at `offset` within `fieldChars` units.
std::wstring MonitorRecord::Wide(std::size_t offset, std::size_t fieldChars) const
{
    if (offset >= size_)
        return {};
    return TavRecordReader(data_, size_)
        .Wide(offset, std::min(fieldChars, (size_ - offset) / 2))
        .value_or(L"");
}

// The monitor type at offset 4 (0 when the record is shorter).
std::uint32_t MonitorRecord::Type() const
{
    return TavRecordReader(data_, size_).U32(4).value_or(0);
}

// The device address of a network record.
std::string MonitorRecord::Address() const
{
    return Narrow(56, 464 - 56);
}

// The OID the task polls.
std::string MonitorRecord::Oid() const
{
    return Narrow(464, size_);
}

// The USB record's vendor and product word.
std::uint32_t MonitorRecord::UsbId() const
{
    return TavRecordReader(data_, size_).U32(32).value_or(0);
}

// The IEEE 1284 device id.
std::wstring MonitorRecord::UsbDeviceId() const
{
    return Wide(40, (552 - 40) / 2);
}

// The port name.
std::wstring MonitorRecord::UsbPort() const
{
    return Wide(552, size_ / 2);
}

} // namespace s2pcdevice
