// Fuzzes the reply of the device search dialog: the input is the reply document (UTF-8). Host
// names resolve to nothing, so a run looks nothing up.
#include "devicelist/CDiscoverySearchResult.h"
#include "devicelist/NetworkAddress.h"

#include "plat/resolve.h"
#include "plat/text.h"

#include <cstdint>
#include <netdb.h>
#include <string>
#include <vector>

// Host names stay unresolved.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    plat::setResolveTestHook(
        [](const std::string&, std::vector<plat::ResolvedAddress>&) { return EAI_NONAME; });
    return 0;
}

// Parses the reply with room for three devices.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CDiscoverySearchResult search;
    search.ParseSearchResult(plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size)), 3);
    return 0;
}
