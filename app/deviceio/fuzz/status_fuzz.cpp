// Fuzzes the status-monitor document reader and the "[hex]" byte-list reader.
#include "deviceio/StatusMonitorDocument.h"
#include "deviceio/StatusMonitorInfoReader.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace QVR::DeviceIO;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::uint8_t out[9] = {};
    std::int32_t n = StatusMonitorInfoReader::ParseByteList(plat::fromUtf8(bytes), 8, out);
    if (n < 0 || n > 8 || out[8] != 0)
        __builtin_trap();

    std::uint8_t status[8] = {};
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        status[i] = data[size - 1 - i];
    if (auto doc = StatusMonitorDocument::Parse(bytes)) {
        const StatusEntry* e = doc->FindMatch(status);
        if (e &&
            !StatusMonitorInfoReader::MatchStatusBytes(8, status, e->pattern, e->hasMask ? e->mask : nullptr))
            __builtin_trap();
    }
    return 0;
}
