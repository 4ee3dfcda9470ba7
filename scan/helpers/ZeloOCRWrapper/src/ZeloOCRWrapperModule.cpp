// ZeloOCRWrapper's module object, its one class and the five exports.
#include "CZeloOCRWrapper.h"

#include "frame/ModuleExports.h"

namespace {

class CZeloOCRWrapperModule : public scanframe::HelperModule {
public:
    CZeloOCRWrapperModule()
        : HelperModule(kZeloOCRWrapperLib_CALDER,
                       {{CLSID_ZeloOCRWrapper_CALDER, &scanframe::Registrar::genericClassScript(),
                         scanframe::Registrar::genericClassValues(
                             CLSID_ZeloOCRWrapper_CALDER, LIBID_ZeloOCRWrapperLib_CALDER,
                             L"Halvory.ZeloOCRWrapper_CALDER", L"ZeloOCRWrapper_CALDER Class", L"Apartment"),
                         &plat::com::createObject<CZeloOCRWrapper>}})
    {
    }
};

CZeloOCRWrapperModule g_module;

} // namespace

// The library's module object.
scanframe::HelperModule& zeloOCRWrapperModule()
{
    return g_module;
}

QVR_SCAN_HELPER_EXPORTS(g_module)
