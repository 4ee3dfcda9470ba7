// Fuzzes the fax-to-PC settings document's loader and printer.
#include "XMLNSProtocolHelper.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Runs one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLNSProtocol::pcfaxconfig fax;
    if (fax.Load(std::string(reinterpret_cast<const char*>(data), size)) == 0)
        fax.ToString();
    return 0;
}
