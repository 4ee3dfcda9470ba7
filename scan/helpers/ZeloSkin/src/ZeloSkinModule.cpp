// ZeloSkin's module object, its one class and the five exports.
#include "CZeloSkinApp.h"
#include "CZeloSkinManager.h"

#include "frame/ModuleExports.h"

namespace {

class CZeloSkinModule : public scanframe::HelperModule {
public:
    CZeloSkinModule()
        : HelperModule(
              kZeloSkinLib_CALDER,
              {{CLSID_ZeloSkinManager, &scanframe::Registrar::genericClassScript(),
                scanframe::Registrar::genericClassValues(CLSID_ZeloSkinManager, LIBID_ZeloSkinLib_CALDER,
                                                         L"ZeloSkin.ZeloSkinManager_CALDER",
                                                         L"ZeloSkinManager_CALDER Class", L"Apartment"),
                &plat::com::createAggregatable<CZeloSkinManager>}})
    {
        CZeloSkinApp::instance();
    }
};

CZeloSkinModule g_module;

} // namespace

// The library's module object.
scanframe::HelperModule& zeloSkinModule()
{
    return g_module;
}

QVR_SCAN_HELPER_EXPORTS(g_module)
