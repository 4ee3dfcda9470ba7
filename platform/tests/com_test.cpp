#include "plat/com.h"
#include "plat/registry.h"
#include "plat/variant.h"

#include "greeter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unordered_set>

namespace {

constexpr CLSID kLoggerClsid = plat::com::guid("{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}");

struct ICounter : IUnknown {
    static constexpr IID iid = plat::com::guid("{73C44446-40D7-4A0F-9E49-261211C4B4F2}");
    virtual LONG Next() = 0;

protected:
    ~ICounter() = default;
};

struct INamed : IDispatch {
    static constexpr IID iid = plat::com::guid("{0E3C5CDA-9DC9-4A8D-8933-622C59E6B848}");
    virtual HRESULT Name(BSTR* out) = 0;

protected:
    ~INamed() = default;
};

std::atomic<int> g_alive{0};

class Counter : public plat::com::ComObject<ICounter, INamed> {
public:
    Counter() { ++g_alive; }
    ~Counter() override { --g_alive; }
    LONG Next() override { return ++n_; }
    HRESULT Name(BSTR* out) override
    {
        *out = SysAllocString(L"counter");
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override
    {
        if (id != 1)
            return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        if (params->rgvarg[0].vt != VT_I4)
            return DISP_E_TYPEMISMATCH;
        if (result)
            *result = VARIANT(params->rgvarg[0].lVal + n_);
        return S_OK;
    }

private:
    LONG n_ = 0;
};

} // namespace

TEST(Guid, TextForms)
{
    auto g = plat::com::parseGuid(L"{93ff4ebe-57c2-4d64-bb32-683bd249fea3}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data1, 0x93FF4EBEu);
    EXPECT_EQ(g->Data2, 0x57C2u);
    EXPECT_EQ(g->Data3, 0x4D64u);
    const std::uint8_t d4[8] = {0xBB, 0x32, 0x68, 0x3B, 0xD2, 0x49, 0xFE, 0xA3};
    EXPECT_TRUE(std::equal(d4, d4 + 8, g->Data4));
    EXPECT_EQ(*g, kLoggerClsid);
    EXPECT_EQ(plat::com::formatGuid(*g), L"{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}");
    EXPECT_EQ(plat::com::formatGuid(*g, false), L"93FF4EBE-57C2-4D64-BB32-683BD249FEA3");
    EXPECT_EQ(plat::com::parseGuid("93FF4EBE-57C2-4D64-BB32-683BD249FEA3"), g);

    for (const char* bad :
         {"", "{93FF4EBE-57C2-4D64-BB32-683BD249FEA3", "93FF4EBE-57C2-4D64-BB32-683BD249FEA3}",
          "{93FF4EBE-57C2-4D64-BB32-683BD249FEAG}", "{93FF4EBE+57C2-4D64-BB32-683BD249FEA3}",
          "{93FF4EBE-57C24-D64-BB32-683BD249FEA3}", "{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}x",
          "(93FF4EBE-57C2-4D64-BB32-683BD249FEA3)"})
        EXPECT_FALSE(plat::com::parseGuid(bad)) << bad;
    EXPECT_THROW(plat::com::guid("nope"), std::invalid_argument);

    wchar_t buf[39];
    EXPECT_EQ(StringFromGUID2(kLoggerClsid, buf, 38), 0);
    EXPECT_EQ(StringFromGUID2(kLoggerClsid, buf, 39), 39);
    CLSID back;
    EXPECT_EQ(CLSIDFromString(buf, &back), S_OK);
    EXPECT_EQ(back, kLoggerClsid);
    EXPECT_EQ(CLSIDFromString(buf + 1, &back), CO_E_CLASSSTRING);

    GUID a = plat::com::newGuid(), b = plat::com::newGuid();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Data3 >> 12, 4);
    std::unordered_set<GUID> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(a < b || b < a);
}

TEST(Com, InProcessClassIsCreatedByClsid)
{
    plat::com::ClassRegistrar<Counter> registrar(kLoggerClsid);
    {
        ComPtr<ICounter> counter;
        ASSERT_EQ(CoCreateInstance(kLoggerClsid, nullptr, CLSCTX_INPROC_SERVER, counter), S_OK);
        ASSERT_TRUE(counter);
        EXPECT_EQ(counter->Next(), 1);
        EXPECT_EQ(g_alive, 1);

        // One identity, every listed interface and the bases of each.
        auto unk1 = counter.as<IUnknown>();
        auto named = counter.as<INamed>();
        ASSERT_TRUE(named);
        EXPECT_EQ(named.as<IUnknown>(), unk1);
        EXPECT_TRUE(named.as<IDispatch>());
        BSTR name;
        EXPECT_EQ(named->Name(&name), S_OK);
        EXPECT_EQ(name, L"counter");

        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(counter->QueryInterface(IClassFactory::iid, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        ComPtr<IClassFactory> wrong;
        EXPECT_EQ(CoCreateInstance(kLoggerClsid, nullptr, CLSCTX_ALL, wrong), E_NOINTERFACE);
        EXPECT_EQ(CoCreateInstance(kLoggerClsid, unk1.get(), CLSCTX_ALL, counter), CLASS_E_NOAGGREGATION);
        EXPECT_FALSE(counter);
    }
    EXPECT_EQ(g_alive, 0);

    ComPtr<ICounter> counter;
    EXPECT_EQ(CoCreateInstance(kLoggerClsid, nullptr, CLSCTX_LOCAL_SERVER, counter), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(plat::com::registerClass(kLoggerClsid, &plat::com::createObject<Counter>));
}

TEST(Com, UnknownClassIsNotRegistered)
{
    ComPtr<IUnknown> p;
    EXPECT_EQ(CoCreateInstance(plat::com::newGuid(), nullptr, CLSCTX_ALL, p), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(p);
    void* raw = nullptr;
    EXPECT_EQ(CoCreateInstance(kLoggerClsid, nullptr, CLSCTX_ALL, IUnknown::iid, nullptr), E_POINTER);
    EXPECT_EQ(CoCreateInstance(kLoggerClsid, nullptr, CLSCTX_ALL, IUnknown::iid, &raw), REGDB_E_CLASSNOTREG);
}

TEST(Com, ProgIdNamesItsClassTheUsersRegistrationWinning)
{
    auto write = [](HKEY root, const std::wstring& path, const std::wstring& text) {
        plat::RegKey key;
        ASSERT_EQ(key.create(root, path), ERROR_SUCCESS);
        ASSERT_EQ(key.setString(L"", text), ERROR_SUCCESS);
    };
    write(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Test.Prog\\CLSID",
          L"{93ff4ebe-57c2-4d64-bb32-683bd249fea3}");
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"Test.Prog", &clsid), S_OK);
    EXPECT_EQ(clsid, kLoggerClsid);
    write(HKEY_CURRENT_USER, L"Software\\Classes\\Test.Prog\\CLSID",
          L"{0E3C5CDA-9DC9-4A8D-8933-622C59E6B848}");
    ASSERT_EQ(CLSIDFromProgID(L"Test.Prog", &clsid), S_OK);
    EXPECT_EQ(clsid, INamed::iid);
    write(HKEY_CURRENT_USER, L"Software\\Classes\\Bad.Prog\\CLSID", L"not a class id");
    for (const wchar_t* progId : {L"Bad.Prog", L"Missing.Prog", L"", static_cast<const wchar_t*>(nullptr)}) {
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, CLSID{});
    }
    EXPECT_EQ(CLSIDFromProgID(L"Test.Prog", nullptr), E_INVALIDARG);
}

TEST(Com, LibraryClassIsLoadedByClsidFromTheRegistry)
{
    ComPtr<IGreeter> greeter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, greeter),
              REGDB_E_CLASSNOTREG);

    ASSERT_EQ(plat::com::registerInprocServer(CLSID_TestGreeter, QVR_COMTESTLIB, /*perUser=*/true), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_ALL, greeter), S_OK);
    BSTR text;
    ASSERT_EQ(greeter->Greet(BSTR(L"world"), &text), S_OK);
    EXPECT_EQ(text, L"Hello, world");
    auto second = greeter.as<IGreeter2>();
    ASSERT_TRUE(second);
    LONG count = 0;
    EXPECT_EQ(second->Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(second.as<IGreeter>(), greeter);

    // The registration is an ordinary key of the store.
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_CLASSES_ROOT,
                       L"CLSID\\" + plat::com::formatGuid(CLSID_TestGreeter) + L"\\InprocServer32"),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(key.getString(L"ThreadingModel"), L"Both");

    // The library does not serve every class registered to it.
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_TestNotServed, QVR_COMTESTLIB, /*perUser=*/false), S_OK);
    ComPtr<IUnknown> p;
    EXPECT_EQ(CoCreateInstance(CLSID_TestNotServed, nullptr, CLSCTX_ALL, p), CLASS_E_CLASSNOTAVAILABLE);

    // A registered library that cannot be loaded.
    auto missing = plat::com::newGuid();
    ASSERT_EQ(plat::com::registerInprocServer(missing, "/nonexistent/libnothing.so", true), S_OK);
    EXPECT_EQ(CoCreateInstance(missing, nullptr, CLSCTX_ALL, p), HRESULT_FROM_WIN32(126));

    // Unregistering removes the key; the loaded library's classes stay in the process's table.
    ASSERT_EQ(plat::com::unregisterInprocServer(CLSID_TestGreeter, true), S_OK);
    EXPECT_NE(key.open(HKEY_CLASSES_ROOT,
                       L"CLSID\\" + plat::com::formatGuid(CLSID_TestGreeter) + L"\\InprocServer32"),
              LONG(ERROR_SUCCESS));
}

TEST(Com, LocalServerIsReachedThroughTheInterfacesProxy)
{
    const CLSID remote = plat::com::newGuid();
    std::vector<CLSID> asked;
    ASSERT_TRUE(
        plat::com::registerLocalServerProxy(ICounter::iid, [&](REFCLSID clsid, REFIID riid, void** object) {
            asked.push_back(clsid);
            return plat::com::makeObject<Counter>()->QueryInterface(riid, object);
        }));
    EXPECT_FALSE(
        plat::com::registerLocalServerProxy(ICounter::iid, [](REFCLSID, REFIID, void**) { return S_OK; }));
    ComPtr<ICounter> counter;
    ASSERT_EQ(CoCreateInstance(remote, nullptr, CLSCTX_LOCAL_SERVER, counter), S_OK);
    EXPECT_EQ(counter->Next(), 1);
    // An in-process class wins where the context allows it; a proxy is never aggregated.
    plat::com::ClassRegistrar<Counter> registrar(kLoggerClsid);
    ASSERT_EQ(CoCreateInstance(kLoggerClsid, nullptr, CLSCTX_ALL, counter), S_OK);
    ComPtr<IUnknown> outer = counter.as<IUnknown>();
    EXPECT_EQ(CoCreateInstance(remote, outer.get(), CLSCTX_ALL, counter), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(asked, std::vector<CLSID>{remote});
    // No proxy for the interface: not registered.
    ComPtr<INamed> named;
    EXPECT_EQ(CoCreateInstance(remote, nullptr, CLSCTX_LOCAL_SERVER, named), REGDB_E_CLASSNOTREG);
    plat::com::unregisterLocalServerProxy(ICounter::iid);
    EXPECT_EQ(CoCreateInstance(remote, nullptr, CLSCTX_LOCAL_SERVER, counter), REGDB_E_CLASSNOTREG);
}

TEST(Com, MachineClassObjectIgnoresTheUsersRegistrations)
{
    ComPtr<IClassFactory> factory;
    const CLSID userOnly = plat::com::newGuid();
    ASSERT_EQ(plat::com::registerInprocServer(userOnly, QVR_COMTESTLIB, /*perUser=*/true), S_OK);
    EXPECT_EQ(plat::com::getMachineClassObject(userOnly, IClassFactory::iid, factory.putVoid()),
              REGDB_E_CLASSNOTREG);
    // A machine registration naming a relative path is not followed.
    const CLSID relative = plat::com::newGuid();
    ASSERT_EQ(plat::com::registerInprocServer(relative, "libcomtestlib.so", false), S_OK);
    EXPECT_EQ(plat::com::getMachineClassObject(relative, IClassFactory::iid, factory.putVoid()),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_TestGreeter, QVR_COMTESTLIB, false), S_OK);
    ASSERT_EQ(plat::com::getMachineClassObject(CLSID_TestGreeter, IClassFactory::iid, factory.putVoid()),
              S_OK);
    ComPtr<IGreeter> greeter;
    EXPECT_EQ(factory->CreateInstance(nullptr, IGreeter::iid, greeter.putVoid()), S_OK);
    // Classes already in the process are taken as they are.
    plat::com::ClassRegistrar<Counter> registrar(kLoggerClsid);
    EXPECT_EQ(plat::com::getMachineClassObject(kLoggerClsid, IClassFactory::iid, factory.putVoid()), S_OK);
}

TEST(Com, ReferenceCountIsThreadSafe)
{
    auto counter = plat::com::makeObject<Counter>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([raw = counter.get()] {
            for (int i = 0; i < 20000; ++i) {
                ComPtr<ICounter> copy(raw);
                ComPtr<ICounter> again = copy;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter->AddRef(), 2u);
    EXPECT_EQ(counter->Release(), 1u);
    counter = nullptr;
    EXPECT_EQ(g_alive, 0);
}

TEST(Com, ThreadInitialisationIsCounted)
{
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
        EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }).join();
}

TEST(Variant, ValuesCopyAndRelease)
{
    BSTR null;
    EXPECT_TRUE(null == nullptr);
    EXPECT_EQ(SysStringLen(null), 0u);
    EXPECT_EQ(null, BSTR(L""));
    BSTR cut = SysAllocStringLen(L"abcdef", 3);
    EXPECT_EQ(cut, L"abc");
    SysFreeString(cut);
    EXPECT_TRUE(cut.isNull());

    {
        VARIANT d(ComPtr<IDispatch>(plat::com::makeObject<Counter>()));
        EXPECT_EQ(d.vt, VT_DISPATCH);
        VARIANT copy = d;
        VariantClear(&d);
        EXPECT_EQ(d.vt, VT_EMPTY);
        EXPECT_EQ(g_alive, 1);
        VARIANT arg(LONG(41)), result;
        DISPPARAMS params{&arg, nullptr, 1, 0};
        EXPECT_EQ(copy.pdispVal->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        EXPECT_EQ(result.lVal, 41);
        arg = VARIANT(L"text");
        EXPECT_EQ(copy.pdispVal->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
                  DISP_E_TYPEMISMATCH);
    }
    EXPECT_EQ(g_alive, 0);

    SAFEARRAY names(VT_BSTR);
    EXPECT_EQ(names.append(VARIANT(L"first")), S_OK);
    EXPECT_EQ(names.append(VARIANT(LONG(1))), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(names.append(VARIANT(L"second")), S_OK);
    EXPECT_EQ(names.upperBound(), 1);

    SAFEARRAY mixed(VT_VARIANT, 2, 1);
    EXPECT_EQ(mixed.putElement(1, VARIANT(true)), S_OK);
    EXPECT_EQ(mixed.putElement(2, VARIANT(names)), S_OK);
    EXPECT_EQ(mixed.putElement(0, VARIANT(true)), DISP_E_BADINDEX);
    EXPECT_EQ(mixed.putElement(3, VARIANT(true)), DISP_E_BADINDEX);

    VARIANT holder(mixed);
    EXPECT_EQ(holder.vt, VT_ARRAY | VT_VARIANT);
    VARIANT copy = holder;
    // A copy is deep: changing the copy leaves the original alone.
    ASSERT_EQ(copy.parray->putElement(1, VARIANT(LONG(7))), S_OK);
    VARIANT item;
    ASSERT_EQ(holder.parray->getElement(1, item), S_OK);
    EXPECT_EQ(item.vt, VT_BOOL);
    EXPECT_EQ(item.boolVal, VARIANT_TRUE);
    ASSERT_EQ(holder.parray->getElement(2, item), S_OK);
    ASSERT_EQ(item.vt, VT_ARRAY | VT_BSTR);
    VARIANT second;
    ASSERT_EQ(item.parray->getElement(1, second), S_OK);
    EXPECT_EQ(second.bstrVal, L"second");
    EXPECT_THROW(SAFEARRAY{VT_DATE}, std::invalid_argument);

    SAFEARRAY jobs(VT_UI4, 2);
    EXPECT_EQ(jobs.putElement(0, VARIANT::fromUI4(17)), S_OK);
    ASSERT_EQ(jobs.getElement(1, item), S_OK);
    EXPECT_EQ(item.vt, VT_UI4);
    EXPECT_EQ(item.ulVal, 0u);
}

TEST(Variant, ByReferenceValuesPointAtWhatOthersOwn)
{
    VARIANT owned(L"caps");
    VARIANT ref = VARIANT::byRef(&owned);
    EXPECT_EQ(ref.vt, VT_BYREF | VT_VARIANT);
    VARIANT copy = ref;
    ASSERT_EQ(copy.ref<VARIANT>(), &owned);
    copy.ref<VARIANT>()->bstrVal = BSTR(L"changed");
    EXPECT_EQ(owned.bstrVal, L"changed");
    VARIANT moved = std::move(copy);
    EXPECT_EQ(moved.ref<VARIANT>(), &owned);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(copy.byref, nullptr);
    VARIANT none = VARIANT::byRef(VT_I4 | VT_BYREF, nullptr);
    EXPECT_EQ(none.vt, VT_BYREF | VT_I4);
    EXPECT_EQ(none.ref<LONG>(), nullptr);
    moved.clear();
    EXPECT_EQ(moved.byref, nullptr);
}
