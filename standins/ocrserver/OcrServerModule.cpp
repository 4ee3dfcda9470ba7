// The OCR server's module object and its exports.
#include "COcrServer.h"

#include "frame/ModuleExports.h"

namespace {

class COcrServerModule : public scanframe::HelperModule {
public:
    COcrServerModule()
        : HelperModule(kQvrOcrServerLib, {{CLSID_QvrOcrServer, &scanframe::Registrar::genericClassScript(),
                                           scanframe::Registrar::genericClassValues(
                                               CLSID_QvrOcrServer, LIBID_QvrOcrServerLib,
                                               L"QvrOcrServer.Commands", L"QvrOcrServer Class", L"Apartment"),
                                           &plat::com::createObject<COcrServer>}})
    {
    }
};

COcrServerModule g_module;

} // namespace

scanframe::HelperModule& ocrServerModule()
{
    return g_module;
}

QVR_SCAN_HELPER_EXPORTS(g_module)
