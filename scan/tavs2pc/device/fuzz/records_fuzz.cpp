// Fuzzes the intake of a device-task monitor record and its device records.
#include "DeviceRecords.h"
#include "MonitorRecord.h"

#include <cstddef>
#include <cstdint>

// Runs one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    s2pcdevice::MonitorRecord r(data, size);
    r.Type();
    r.Address();
    r.Oid();
    r.UsbId();
    const std::wstring id = r.UsbDeviceId();
    r.UsbPort();
    s2pcdevice::DeviceIdField(id, L"MFG:", L"Veltor");
    s2pcdevice::DeviceIdField(id, L"MDL:", id);
    return 0;
}
