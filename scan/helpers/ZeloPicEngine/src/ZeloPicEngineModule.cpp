// ZeloPicEngine's module object, its one class and the five exports.
#include "CCZeloImageProcessor.h"

#include "frame/ModuleExports.h"

namespace {

class CZeloPicEngineModule : public scanframe::HelperModule {
public:
    CZeloPicEngineModule()
        : HelperModule(kZeloPicEngineLib_CALDER,
                       {{CLSID_CZeloImageProcessor_CALDER, &scanframe::Registrar::genericClassScript(),
                         scanframe::Registrar::genericClassValues(
                             CLSID_CZeloImageProcessor_CALDER, LIBID_ZeloPicEngineLib_CALDER,
                             L"ZeloPicEngine.CZeloImageProcessor_CALDER", L"CZeloImageProcessor_CALDER Class",
                             L"Free"),
                         &plat::com::createAggregatable<CCZeloImageProcessor>}})
    {
    }
};

CZeloPicEngineModule g_module;

} // namespace

// The library's module object.
scanframe::HelperModule& zeloPicEngineModule()
{
    return g_module;
}

QVR_SCAN_HELPER_EXPORTS(g_module)
