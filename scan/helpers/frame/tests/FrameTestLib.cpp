// The frame's test library: two classes in one object table, the first aggregatable.
#include "FrameTestLib.h"

#include "frame/ModuleExports.h"
#include "plat/com_aggregate.h"

namespace {

class CFrameTestModule : public scanframe::HelperModule {
public:
    CFrameTestModule();
};

CFrameTestModule g_module;
std::atomic<LONG> g_live{0};

// An object that counts itself and holds the module.
template <class Base> class Counted : public Base {
public:
    template <class... A> explicit Counted(A&&... args) : Base(std::forward<A>(args)...) { ++g_live; }
    ~Counted() override { --g_live; }
    LONG Live() override { return g_live.load(); }

private:
    scanframe::HelperModule::ObjectLock lock_{g_module};
};

using AggObject = Counted<plat::com::AggregatableObject<IFrameTest>>;
using PlainObject = Counted<plat::com::ComObject<IFrameTest>>;

// The plain class's creator: no outer object.
HRESULT createPlain(IUnknown* outer, REFIID riid, void** object)
{
    return plat::com::createObject<PlainObject>(outer, riid, object);
}

// The class values of the generic script.
scanframe::Replacements classValues(REFCLSID clsid, const wchar_t* progId, const wchar_t* threading)
{
    return scanframe::Registrar::genericClassValues(clsid, LIBID_FrameTestLib, progId,
                                                    std::wstring(progId) + L" Class", threading);
}

CFrameTestModule::CFrameTestModule()
    : HelperModule(kFrameTestLib,
                   {{CLSID_FrameTestAgg, &scanframe::Registrar::genericClassScript(),
                     classValues(CLSID_FrameTestAgg, L"FrameTest.Agg", L"Free"),
                     &plat::com::createAggregatable<AggObject>},
                    {CLSID_FrameTestPlain, &scanframe::Registrar::genericClassScript(),
                     classValues(CLSID_FrameTestPlain, L"FrameTest.Plain", L"Apartment"), &createPlain}})
{
}

} // namespace

QVR_SCAN_HELPER_EXPORTS(g_module)
