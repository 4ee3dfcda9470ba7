// ZeloPicEngine's module object, its one class and the five exports.
#include "CCZeloImageProcessor.h"

#include "frame/ModuleExports.h"

namespace {

// The class values of the generic class script.
scanframe::Replacements classValues()
{
    return {{L"VERSION", L"1"},
            {L"DESCRIPTION", L"CZeloImageProcessor_CALDER Class"},
            {L"CLSID", plat::com::formatGuid(CLSID_CZeloImageProcessor_CALDER)},
            {L"LIBID", plat::com::formatGuid(LIBID_ZeloPicEngineLib_CALDER)},
            {L"PROGID", L"ZeloPicEngine.CZeloImageProcessor_CALDER"},
            {L"THREADING_MODEL", L"Free"}};
}

class CZeloPicEngineModule : public scanframe::HelperModule {
public:
    CZeloPicEngineModule()
        : HelperModule(kZeloPicEngineLib_CALDER,
                       {{CLSID_CZeloImageProcessor_CALDER, &scanframe::Registrar::genericClassScript(),
                         classValues(), &plat::com::createAggregatable<CCZeloImageProcessor>}})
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
