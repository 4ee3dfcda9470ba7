// The stand-in engines and services as a library the wizard program loads by their registration.
#include "lumora/standins.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object)
{
    static const bool registered = lumora::standin::RegisterClasses();
    (void)registered;
    return plat::com::getClassObject(clsid, riid, object);
}
