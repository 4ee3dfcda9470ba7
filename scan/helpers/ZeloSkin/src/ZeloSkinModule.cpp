// ZeloSkin's module object, its one class and the five exports.
#include "CZeloSkinApp.h"
#include "CZeloSkinManager.h"

#include "frame/ModuleExports.h"

namespace {

// The class values of the generic class script.
scanframe::Replacements classValues()
{
    return {{L"VERSION", L"1"},
            {L"DESCRIPTION", L"ZeloSkinManager_CALDER Class"},
            {L"CLSID", plat::com::formatGuid(CLSID_ZeloSkinManager)},
            {L"LIBID", plat::com::formatGuid(LIBID_ZeloSkinLib_CALDER)},
            {L"PROGID", L"ZeloSkin.ZeloSkinManager_CALDER"},
            {L"THREADING_MODEL", L"Apartment"}};
}

class CZeloSkinModule : public scanframe::HelperModule {
public:
    CZeloSkinModule()
        : HelperModule(kZeloSkinLib_CALDER,
                       {{CLSID_ZeloSkinManager, &scanframe::Registrar::genericClassScript(), classValues(),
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
