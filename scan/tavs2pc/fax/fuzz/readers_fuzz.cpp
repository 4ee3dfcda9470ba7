// Fuzzes the fax-to-PC settings readers over any document that loads.
#include "XMLNSProtocolHelper.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLNSProtocol::pcfaxconfig fax;
    if (fax.Load(std::string(reinterpret_cast<const char*>(data), size)) != 0)
        return 0;
    fax.getSaveTo();
    fax.getimageformat();
    fax.getprefix();
    fax.getprefixdeco();
    fax.getnotify();
    fax.getemailoption();
    fax.getlinkapp();
    fax.getAppName();
    std::string id = fax.getlinkappid();
    fax.getAppExePath(id);
    fax.getAppCmd(id);
    return 0;
}
