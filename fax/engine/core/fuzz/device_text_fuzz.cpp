// Feeds outside text to the device lookup's readers: the device ID pairs (the whole input) and
// the IPv6 address test (its text). Names never reach a name server: a hook answers for them.
#include "DeviceIdPairs.h"
#include "FaxDeviceAddress.h"

#include "plat/resolve.h"

#include <netdb.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    plat::setResolveTestHook(
        [](const std::string&, std::vector<plat::ResolvedAddress>&) { return EAI_NONAME; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : ParseDeviceIdPairs(text)) {
        if (key.empty() || key.front() == ' ' || key.back() == ' ' || key.find(';') != std::string::npos)
            __builtin_trap();
        if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
            __builtin_trap();
    }
    IPv6AddressRecord record;
    if (IsValidIPv6Address(text) && FAILED(ParseIPv6Address(text, record)))
        __builtin_trap();
    return 0;
}
