// The monitor record reader and the model cut of its device text, on any bytes.
#include "UsbPrintRecord.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    snaprel::MonitorRecord record;
    if (snaprel::ReadMonitorRecord(data, size, record)) {
        if (record.deviceText.size() > 256 || record.portName.size() > 256)
            __builtin_trap();
        const std::wstring model = snaprel::ModelFromDeviceId(record.deviceText);
        if (model.size() > record.deviceText.size())
            __builtin_trap();
    }
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const std::wstring model = snaprel::ModelFromDeviceId(text);
    if (model.find(L';') != std::wstring::npos && text.find(L"MDL:") != std::wstring::npos)
        __builtin_trap();
    return 0;
}
