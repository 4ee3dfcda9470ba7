// The library's entry points: class object, unload check and registration of the class with its
// type library.
#include "CQVRLocalize.h"

#include "Localization/MUIHelper.h"
#include "plat/com_module.h"
#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/guid.h"
#include "plat/path.h"

namespace {

const wchar_t* const kProgId = L"QVRLocalization.QVRLocalize_CALDER";
const wchar_t* const kVersion = L"1";
const wchar_t* const kDescription = L"QVRLocalize_CALDER Class";
const wchar_t* const kThreading = L"Free";

// The only class of the library.
struct Registrar {
    Registrar()
    {
        plat::com::registerClass(CLSID_QVRLocalize_CALDER, &plat::com::createAggregatable<CQVRLocalize>);
    }
    ~Registrar() { plat::com::unregisterClass(CLSID_QVRLocalize_CALDER); }
} g_registrar;

// This library's own file.
std::filesystem::path libraryPath()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&libraryPath)) / MUIHelper::kLocalizationName;
}

// The class as the registration writes it.
plat::com::InprocClass localizeClass()
{
    return {.clsid = plat::com::formatGuid(CLSID_QVRLocalize_CALDER),
            .progId = kProgId,
            .version = kVersion,
            .description = kDescription,
            .module = plat::toWide(libraryPath()),
            .threadingModel = kThreading,
            .typeLib = plat::com::formatGuid(LIBID_QVRLocalizationLib_CALDER)};
}

// Writes the ProgIDs, the class key and the type library, all or nothing.
HRESULT registerServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kQVRLocalizationLib_CALDER.registration(libraryPath());
    return plat::com::registerInprocModule({localizeClass()}, &lib, perUser);
}

// Removes what registerServer wrote.
HRESULT unregisterServer(bool perUser)
{
    const plat::com::TypeLibrary lib = kQVRLocalizationLib_CALDER.registration(libraryPath());
    return plat::com::unregisterInprocModule({localizeClass()}, &lib, perUser);
}

// No object alive.
bool canUnload()
{
    return CQVRLocalize::LiveObjects() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(canUnload, registerServer, unregisterServer)
