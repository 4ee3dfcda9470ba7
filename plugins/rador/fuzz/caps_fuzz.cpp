// Feeds arbitrary capability documents to the fax capability reader.
#include "Fax2PCCapability.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fax2PCCapability caps;
    caps.document = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    caps.ParseCapability();
    if (caps.VidPid != caps.Vid + caps.Pid)
        std::abort();
    return 0;
}
