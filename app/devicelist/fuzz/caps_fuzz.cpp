// Fuzzes the capability document reader and the IEEE 1284 identifier routines: the input is the
// document, and, after its first line, the identifier and extended identifier the entry carries.
#include "devicelist/DeviceCapacity.h"

#include "plat/text.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t line = input.find('\n');
    const std::string identifier = line == std::string::npos ? input : input.substr(0, line);
    const std::string document = line == std::string::npos ? input : input.substr(line + 1);

    for (std::uint32_t usb : {0u, 1u}) {
        PrinterInfo p;
        p.isusb = usb;
        p.deviceid = plat::fromUtf8(identifier);
        p.extdevid = p.deviceid;
        DeviceCapacity reader(p);
        reader.ParseDeviceCaps(plat::fromUtf8(document));
        reader.isFax();
        reader.isScanner();
        reader.isPDFPrint();
    }

    std::string value;
    for (const char* key : {"MODE:", "CMD:", ";"}) {
        if (GetIdField(identifier, key, value)) {
            TrimAndUnquote(value);
            ListContainsNoCase(plat::fromCodePage(value), L"PDF");
        }
        IdFieldContains(identifier, key, "SCN");
    }
    std::string trimmed = identifier;
    TrimAndUnquote(trimmed);
    FindNoCase(document, identifier);
    std::uint32_t timeout = 1000;
    ApplyTimeoutTokens(plat::fromUtf8(identifier), timeout);
    if (timeout == 0 || timeout > 3600u * 1000u)
        __builtin_trap(); // a token never gives no time-out or one beyond an hour
    return 0;
}
