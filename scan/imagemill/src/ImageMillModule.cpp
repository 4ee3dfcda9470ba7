// ImageMill's module object with its AppID and class scripts.
#include "ImageMillModule.h"

#include "Kiln.h"
#include "imagemill/ImageMillLib.h"

namespace imagemill {
namespace {

const wchar_t* const kAppId = L"{672C9759-A57C-4212-B8F3-CD0EC69E8324}";

// The class script: both ProgIDs with CurVer and the class key, apartment threaded.
const plat::com::KeyTable& classScript()
{
    static const plat::com::KeyTable script =
        plat::com::inprocClassKeys({.clsid = L"%CLSID_Kiln%",
                                    .progId = L"%ProdAbb%",
                                    .version = L"1",
                                    .description = L"%ProductName% Quorpie Class",
                                    .module = L"%MODULE%",
                                    .threadingModel = L"Apartment",
                                    .typeLib = L"%TLBID_KilnLib%"});
    return script;
}

class CKilnModule : public scanframe::HelperModule {
public:
    CKilnModule()
        : HelperModule(kImageMillLib,
                       {{CLSID_Kiln,
                         &classScript(),
                         {{L"ProductName", L"Calder ImageMill"},
                          {L"ProdAbb", L"Calder.Quorpie"},
                          {L"TLBID_KilnLib", plat::com::formatGuid(TLBID_KilnLib)},
                          {L"CLSID_Kiln", plat::com::formatGuid(CLSID_Kiln)}},
                         &CreateKiln}},
                       AppIdEntry::usual(kAppId, L"ImageMill", L"ImageMill.so"))
    {
    }
};

} // namespace

// Made on first use, kept for the life of the library.
scanframe::HelperModule& ImageMillModule()
{
    static CKilnModule module;
    return module;
}

} // namespace imagemill
