// A library of one in-process class, loaded by CLSID in the tests.
#include "greeter.h"

namespace {

class Greeter : public plat::com::ComObject<IGreeter2> {
public:
    HRESULT Greet(const BSTR& name, BSTR* greeting) override
    {
        if (!greeting)
            return E_POINTER;
        *greeting = BSTR(L"Hello, " + name.str());
        ++count_;
        return S_OK;
    }
    HRESULT Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = count_;
        return S_OK;
    }

private:
    LONG count_ = 0;
};

const plat::com::ClassRegistrar<Greeter> registrar(CLSID_TestGreeter);

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object)
{
    return plat::com::getClassObject(clsid, riid, object);
}
