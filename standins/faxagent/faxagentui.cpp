// Stand-in for the fax user UI library: serves the fax user UI class through DllGetClassObject.
#include "faxagent/IFaxAgent.h"

namespace {

// The fax user UI: only its presence matters.
class FaxAgentUI : public plat::com::ComObject<IFaxAgentUI> {};

} // namespace

// The class factory of the fax user UI class.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_FaxAgentUI)
        return CLASS_E_CLASSNOTAVAILABLE;
    return plat::com::makeObject<plat::com::ClassFactory>(&plat::com::createObject<FaxAgentUI>)
        ->QueryInterface(riid, object);
}
