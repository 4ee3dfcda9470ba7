// The library's application object.
#include "CZeloSkinApp.h"

#include "frame/HelperModule.h"
#include "plat/path.h"

// The one application object of the library.
CZeloSkinApp& CZeloSkinApp::instance()
{
    static CZeloSkinApp app;
    return app;
}

// The library's own file.
std::wstring CZeloSkinApp::modulePath() const
{
    return plat::toWide(scanframe::HelperModule::libraryPath());
}
