// The library's entry points: class object, unload check and registration of the class with its
// type library.
#include "CGuidepost2.h"

#include "plat/com_module.h"
#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/guid.h"
#include "plat/path.h"

namespace {

const wchar_t* const kProgId = L"Guidepost.Guidepost2_CALDER";
const wchar_t* const kVersion = L"1";
const wchar_t* const kDescription = L"Guidepost2_CALDER Class";
const wchar_t* const kThreading = L"Apartment";

// The only class of the library.
struct Registrar {
    Registrar()
    {
        plat::com::registerClass(CLSID_Guidepost2_CALDER, &plat::com::createAggregatable<CGuidepost2>);
    }
    ~Registrar() { plat::com::unregisterClass(CLSID_Guidepost2_CALDER); }
} g_registrar;

// This library's own file.
std::filesystem::path libraryPath()
{
    return plat::modulePath(reinterpret_cast<const void*>(&libraryPath));
}

// The class as the registration writes it.
plat::com::InprocClass guideClass()
{
    return {.clsid = plat::com::formatGuid(CLSID_Guidepost2_CALDER),
            .progId = kProgId,
            .version = kVersion,
            .description = kDescription,
            .module = plat::toWide(libraryPath()),
            .threadingModel = kThreading,
            .typeLib = plat::com::formatGuid(LIBID_GuidepostLib_CALDER)};
}

// Writes the ProgIDs, the class key and the type library, all or nothing.
HRESULT registerServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kGuidepostLib_CALDER.registration(libraryPath());
    return plat::com::registerInprocModule({guideClass()}, &lib, perUser);
}

// Removes what registerServer wrote.
HRESULT unregisterServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kGuidepostLib_CALDER.registration(libraryPath());
    return plat::com::unregisterInprocModule({guideClass()}, &lib, perUser);
}

// No object alive.
bool canUnload()
{
    return CGuidepost2::LiveObjects() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(canUnload, registerServer, unregisterServer)
