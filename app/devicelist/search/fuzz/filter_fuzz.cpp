// Fuzzes the device filter of the search dialog handler: the input is the discovered device's
// document (UTF-8). Host names resolve to nothing, so a run looks nothing up.
#include "devicelist/CDiscoverySearchResult.h"
#include "devicelist/MyAppHandler.h"
#include "devicelist/NetworkAddress.h"

#include "plat/resolve.h"
#include "plat/text.h"

#include <cstdint>
#include <netdb.h>
#include <string>
#include <vector>

// Host names stay unresolved; one older model is listed.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    plat::setResolveTestHook(
        [](const std::string&, std::vector<plat::ResolvedAddress>&) { return EAI_NONAME; });
    CDiscoverySearchResult::LegacyModels() = {L"QX 10"};
    return 0;
}

// Asks the filter about the document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MyAppHandler handler(2);
    handler.DeviceFilter(plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size)).c_str(),
                         nullptr);
    return 0;
}
