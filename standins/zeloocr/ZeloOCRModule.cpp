// The Zelo OCR component's module object and its exports.
#include "CZeloOCR.h"

#include "frame/ModuleExports.h"

namespace {

class CZeloOCRModule : public scanframe::HelperModule {
public:
    CZeloOCRModule()
        : HelperModule(
              kZeloOCRLib,
              {{CLSID_ZeloOCR, &scanframe::Registrar::genericClassScript(),
                scanframe::Registrar::genericClassValues(CLSID_ZeloOCR, LIBID_ZeloOCRLib,
                                                         L"ZeloOCR.Recognizer", L"ZeloOCR Class", L"Both"),
                &plat::com::createObject<CZeloOCR>}})
    {
    }
};

CZeloOCRModule g_module;

} // namespace

scanframe::HelperModule& zeloOcrModule()
{
    return g_module;
}

QVR_SCAN_HELPER_EXPORTS(g_module)
