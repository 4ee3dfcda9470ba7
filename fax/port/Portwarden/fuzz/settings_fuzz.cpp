// Fuzzes the port settings record of the administration channel: a record read is written back
// as one that reads the same.
#include "PortSettings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PortSettings s;
    if (FAILED(s.Deserialize(data, size)))
        return 0;
    if (s.portName.size() > 259 || s.deviceName.size() > 259 || s.community.size() > 259)
        __builtin_trap();
    const std::string again = s.Serialize();
    PortSettings back;
    if (FAILED(back.Deserialize(again.data(), again.size())) || !(back == s))
        __builtin_trap();
    return 0;
}
