// wrapKeshenOCR's module object: its AppID, its two classes with the vendor's names, and the five exports.
#include "CKeshenOCRWrapper.h"
#include "CKeshenOCRWrapper2.h"

#include "frame/ModuleExports.h"
#include "plat/guid.h"

namespace {

const wchar_t* const kAppId = L"{D21374A1-B9B4-4D9F-87FC-8C33124D02F8}";

// The class script of one wrapper class; the second class writes no threading model.
plat::com::KeyTable classScript(const wchar_t* className, bool apartment)
{
    const std::wstring name = className;
    return plat::com::inprocClassKeys({.clsid = L"%CLSID_" + name + L"%",
                                       .progId = L"%VendorName%." + name,
                                       .version = L"1",
                                       .description = L"%ProductName% " + name + L" Class",
                                       .module = L"%MODULE%",
                                       .threadingModel = apartment ? L"Apartment" : L"",
                                       .typeLib = L"%TLBID_wrapKeshenOCRLib%"});
}

// The vendor's replacements of a class script.
scanframe::Replacements classValues(const wchar_t* className, REFCLSID clsid)
{
    return {{L"VendorName", L"CALDER"},
            {L"ProductName", L"CALDER OCR Software"},
            {std::wstring(L"CLSID_") + className, plat::com::formatGuid(clsid)},
            {L"TLBID_wrapKeshenOCRLib", plat::com::formatGuid(LIBID_wrapKeshenOCRLib)}};
}

// The AppID key with the product's name, and the library's file naming it.
plat::com::KeyTable appIdScript()
{
    using plat::com::KeyRemoval;
    return {{L"AppID",
             KeyRemoval::noRemove,
             std::nullopt,
             {},
             {{L"%APPID%", KeyRemoval::normal, L"CALDER OCR Software wrapKeshenOCR", {}, {}},
              {L"wrapKeshenOCR.so", KeyRemoval::normal, std::nullopt, {{L"AppID", L"%APPID%"}}, {}}}}};
}

const plat::com::KeyTable& firstScript()
{
    static const plat::com::KeyTable script = classScript(L"KeshenOCRWrapper", true);
    return script;
}

const plat::com::KeyTable& secondScript()
{
    static const plat::com::KeyTable script = classScript(L"KeshenOCRWrapper2", false);
    return script;
}

class CwrapKeshenOCRModule : public scanframe::HelperModule {
public:
    CwrapKeshenOCRModule()
        : HelperModule(kwrapKeshenOCRLib,
                       {{CLSID_KeshenOCRWrapper, &firstScript(),
                         classValues(L"KeshenOCRWrapper", CLSID_KeshenOCRWrapper),
                         &plat::com::createObject<CKeshenOCRWrapper>},
                        {CLSID_KeshenOCRWrapper2, &secondScript(),
                         classValues(L"KeshenOCRWrapper2", CLSID_KeshenOCRWrapper2),
                         &plat::com::createObject<CKeshenOCRWrapper2>}},
                       AppIdEntry{appIdScript(), kAppId})
    {
    }
};

CwrapKeshenOCRModule g_module;

} // namespace

// The library's module object.
scanframe::HelperModule& wrapKeshenOCRModule()
{
    return g_module;
}

QVR_SCAN_HELPER_EXPORTS(g_module)
