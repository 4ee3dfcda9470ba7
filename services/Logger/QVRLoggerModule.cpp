// The library's entry points: class object, unload check and registration.
#include "QVRLogger.h"

#include "plat/com_module.h"
#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/guid.h"
#include "plat/path.h"

#include <string>

namespace {

const wchar_t* const kProgId = L"QVRLogger.QVRLogger_CALDER";
const wchar_t* const kVersion = L"1";
const wchar_t* const kDescription = L"QVRLogger_CALDER Class";
const wchar_t* const kThreading = L"Free";
const char* const kLibraryName = "QVR.Logger.so";

plat::com::ClassRegistrar<QVRLogger> g_registrar(CLSID_QVRLogger_CALDER);

// The logger class as the registration writes it.
plat::com::InprocClass loggerClass()
{
    std::filesystem::path library =
        plat::moduleDir(reinterpret_cast<const void*>(&loggerClass)) / kLibraryName;
    return {.clsid = plat::com::formatGuid(CLSID_QVRLogger_CALDER),
            .progId = kProgId,
            .version = kVersion,
            .description = kDescription,
            .module = plat::toWide(library),
            .threadingModel = kThreading,
            .typeLib = plat::com::formatGuid(LIBID_QVRLoggerLib_CALDER)};
}

// Writes the ProgIDs and the class key with the library path and its threading model.
HRESULT registerServer(bool perUser)
{
    return plat::com::registerInprocModule({loggerClass()}, nullptr, perUser);
}

// Removes the ProgIDs and the class key.
HRESULT unregisterServer(bool perUser)
{
    return plat::com::unregisterInprocModule({loggerClass()}, nullptr, perUser);
}

// No object alive.
bool canUnload()
{
    return QVRLogger::LiveObjects() == 0;
}

} // namespace

QVR_COM_MODULE_EXPORTS(canUnload, registerServer, unregisterServer)
