// Fields of a device-task monitor record.
#include "MonitorRecord.h"

#include <common/TavRecordReader.h>

#include <algorithm>

namespace s2pcdevice {

std::string MonitorRecord::Narrow(std::size_t offset, std::size_t field) const
{
    if (offset >= size_)
        return {};
    return TavRecordReader(data_, size_).Narrow(offset, std::min(field, size_ - offset)).value_or("");
}

std::wstring MonitorRecord::Wide(std::size_t offset, std::size_t fieldChars) const
{
    if (offset >= size_)
        return {};
    return TavRecordReader(data_, size_)
        .Wide(offset, std::min(fieldChars, (size_ - offset) / 2))
        .value_or(L"");
}

std::uint32_t MonitorRecord::Type() const
{
    return TavRecordReader(data_, size_).U32(4).value_or(0);
}

std::string MonitorRecord::Address() const
{
    return Narrow(56, 464 - 56);
}

std::string MonitorRecord::Oid() const
{
    return Narrow(464, size_);
}

std::uint32_t MonitorRecord::UsbId() const
{
    return TavRecordReader(data_, size_).U32(32).value_or(0);
}

std::wstring MonitorRecord::UsbDeviceId() const
{
    return Wide(40, (552 - 40) / 2);
}

std::wstring MonitorRecord::UsbPort() const
{
    return Wide(552, size_ / 2);
}

} // namespace s2pcdevice
