// PictorBroker's module object, its AppID and class scripts with literal values, and the five exports.
#include "CCImageProcessor.h"

#include "frame/ModuleExports.h"

namespace {

const wchar_t* const kAppId = L"{0C0BD675-C467-4bf8-9211-7512DBB7CC2E}";

// The class script: every value spelled out, only the module path filled in.
const plat::com::KeyTable& classScript()
{
    static const plat::com::KeyTable script =
        plat::com::inprocClassKeys({.clsid = L"{C4597A2A-EA4A-4993-A546-5E86D5AF07E1}",
                                    .progId = L"PictorBroker.CImageProcessor",
                                    .version = L"1",
                                    .description = L"CImageProcessor Class",
                                    .module = L"%MODULE%",
                                    .threadingModel = L"Free",
                                    .typeLib = L"{AC11B0CA-E0E4-4d66-B311-1F191E13E0FC}"});
    return script;
}

class CPictorBrokerModule : public scanframe::HelperModule {
public:
    CPictorBrokerModule()
        : HelperModule(
              kPictorBrokerLib,
              {{CLSID_CImageProcessor, &classScript(), {}, &plat::com::createAggregatable<CCImageProcessor>}},
              AppIdEntry::usual(kAppId, L"PictorBroker", L"PictorBroker.so"))
    {
    }
};

CPictorBrokerModule g_module;

} // namespace

// The library's module object.
scanframe::HelperModule& pictorBrokerModule()
{
    return g_module;
}

QVR_SCAN_HELPER_EXPORTS(g_module)
