// The frame over its test library: registration forms, class objects, unload check, aggregation.
#include "FrameTestLib.h"

#include "plat/com_registration.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <thread>

namespace fs = std::filesystem;

namespace {

using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT (*)();

// The test library, loaded once for the process.
const plat::SharedLibrary& library()
{
    static plat::SharedLibrary lib(QVR_FRAME_TESTLIB);
    return lib;
}
template <class Fn> Fn entry(const char* name)
{
    Fn fn = library().function<Fn>(name);
    EXPECT_NE(fn, nullptr) << library().error();
    return fn;
}

// The default or a named value of a key under the user's or the machine's classes.
std::optional<std::wstring> value(bool perUser, const std::wstring& path, const std::wstring& name = L"")
{
    plat::RegKey key;
    if (key.open(plat::com::classesRootKey(perUser), plat::com::classesRootPath(perUser) + L"\\" + path))
        return std::nullopt;
    return key.getString(name);
}

const std::wstring kAggKey = L"CLSID\\" + plat::com::formatGuid(CLSID_FrameTestAgg);

} // namespace

TEST(HelperModule, InstallFormsChooseTheUserOrTheMachine)
{
    auto install = entry<InstallFn>("DllInstall");
    ASSERT_TRUE(install);
    struct Case {
        const wchar_t* cmdLine;
        bool perUser;
    };
    for (Case c : {Case{L"USER", true}, Case{L"users", false}, Case{nullptr, false}, Case{L"", false}}) {
        SCOPED_TRACE(c.cmdLine ? plat::toUtf8(c.cmdLine) : "null");
        plat::RegKey stale;
        ASSERT_EQ(stale.create(plat::com::classesRootKey(c.perUser),
                               plat::com::classesRootPath(c.perUser) + L"\\" + kAggKey + L"\\Stale"),
                  0);
        stale.close();
        ASSERT_EQ(install(TRUE, c.cmdLine), S_OK);
        EXPECT_EQ(value(c.perUser, L"FrameTest.Agg\\CurVer"), L"FrameTest.Agg.1");
        EXPECT_EQ(value(c.perUser, L"FrameTest.Agg.1\\CLSID"), plat::com::formatGuid(CLSID_FrameTestAgg));
        EXPECT_EQ(value(c.perUser, kAggKey), L"FrameTest.Agg Class");
        EXPECT_EQ(value(c.perUser, kAggKey + L"\\InprocServer32"), plat::toWide(fs::path(QVR_FRAME_TESTLIB)));
        EXPECT_EQ(value(c.perUser, kAggKey + L"\\InprocServer32", L"ThreadingModel"), L"Free");
        EXPECT_EQ(value(c.perUser, kAggKey + L"\\TypeLib"), plat::com::formatGuid(LIBID_FrameTestLib));
        EXPECT_FALSE(value(c.perUser, kAggKey + L"\\Stale"));
        EXPECT_EQ(value(c.perUser, L"TypeLib\\" + plat::com::formatGuid(LIBID_FrameTestLib) + L"\\1.0"),
                  L"FrameTest 1.0 Type Library");
        EXPECT_EQ(value(!c.perUser, kAggKey), std::nullopt);
        // Removal of the user's registration leaves the machine's alone, and the other way round.
        ASSERT_EQ(install(FALSE, c.perUser ? L"user" : nullptr), S_OK);
        EXPECT_EQ(value(c.perUser, kAggKey), std::nullopt);
        EXPECT_EQ(value(c.perUser, L"FrameTest.Plain"), std::nullopt);
        plat::RegKey parent; // never removed
        EXPECT_EQ(parent.open(plat::com::classesRootKey(c.perUser),
                              plat::com::classesRootPath(c.perUser) + L"\\CLSID"),
                  0);
    }
    // A machine-wide registration stays when the user's goes.
    ASSERT_EQ(install(TRUE, nullptr), S_OK);
    ASSERT_EQ(install(TRUE, L"user"), S_OK);
    ASSERT_EQ(install(FALSE, L"uSeR"), S_OK);
    EXPECT_EQ(value(true, kAggKey), std::nullopt);
    EXPECT_EQ(value(false, kAggKey), L"FrameTest.Agg Class");
    // Created through the registered library.
    ComPtr<IFrameTest> object;
    ASSERT_EQ(CoCreateInstance(CLSID_FrameTestAgg, nullptr, CLSCTX_ALL, object), S_OK);
    EXPECT_GE(object->Live(), 1);
}

TEST(HelperModule, ALibraryPathOf260CharactersRegistersNothing)
{
    // 260 characters, as the module counts them (a home beyond ASCII has more bytes).
    fs::path dir = qvrtest::currentHome().root();
    while (plat::toWide(dir).size() < 200)
        dir /= std::string(40, 'd');
    fs::create_directories(dir);
    fs::path copy = dir / std::string(260 - plat::toWide(dir).size() - 1, 'x');
    ASSERT_EQ(plat::toWide(copy).size(), 260u);
    fs::copy_file(QVR_FRAME_TESTLIB, copy);
    plat::SharedLibrary lib(copy);
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto install = lib.function<InstallFn>("DllInstall");
    EXPECT_EQ(install(TRUE, L"user"), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(value(true, kAggKey), std::nullopt);
    EXPECT_EQ(value(true, L"FrameTest.Agg"), std::nullopt);
    EXPECT_EQ(value(true, L"TypeLib\\" + plat::com::formatGuid(LIBID_FrameTestLib)), std::nullopt);
}

TEST(HelperModule, ClassObjectsAreMadeOnceAndHoldTheLibrary)
{
    auto get = entry<GetClassObjectFn>("DllGetClassObject");
    auto canUnload = entry<CanUnloadFn>("DllCanUnloadNow");
    ASSERT_TRUE(get && canUnload);
    EXPECT_EQ(get(CLSID_FrameTestAgg, IClassFactory::iid, nullptr), E_POINTER);
    void* other = reinterpret_cast<void*>(1);
    // Another library's class (the skin manager's) is not this library's to give.
    EXPECT_EQ(get(plat::com::guid("{B7C1996A-BE7A-420B-98B1-CD2E6DB572DF}"), IClassFactory::iid, &other),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(canUnload(), S_OK);

    IClassFactory* seen[2] = {};
    std::thread a([&] { get(CLSID_FrameTestAgg, IClassFactory::iid, reinterpret_cast<void**>(&seen[0])); });
    std::thread b([&] { get(CLSID_FrameTestAgg, IClassFactory::iid, reinterpret_cast<void**>(&seen[1])); });
    a.join();
    b.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(canUnload(), S_FALSE);
    seen[1]->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    ComPtr<IClassFactory> factory;
    factory.attach(seen[0]);
    factory->AddRef();
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(TRUE);
    IClassFactory* held = factory.detach();
    held->Release();
    EXPECT_EQ(canUnload(), S_FALSE); // the server lock alone
    ASSERT_EQ(get(CLSID_FrameTestAgg, IClassFactory::iid, factory.putVoid()), S_OK);
    EXPECT_EQ(factory.get(), held);
    factory->LockServer(FALSE);
    factory.reset();
    EXPECT_EQ(canUnload(), S_OK);

    // Aggregation: the first class only, and then only for IUnknown.
    ASSERT_EQ(get(CLSID_FrameTestAgg, IClassFactory::iid, factory.putVoid()), S_OK);
    ComPtr<IFrameTest> plainOuter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IFrameTest::iid, plainOuter.putVoid()), S_OK);
    IUnknown* outer = plainOuter.get();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IFrameTest::iid, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    ComPtr<IUnknown> inner;
    EXPECT_EQ(factory->CreateInstance(outer, IUnknown::iid, inner.putVoid()), S_OK);
    EXPECT_EQ(plainOuter->Live(), 2);
    ComPtr<IClassFactory> plainFactory;
    ASSERT_EQ(get(CLSID_FrameTestPlain, IClassFactory::iid, plainFactory.putVoid()), S_OK);
    EXPECT_EQ(plainFactory->CreateInstance(outer, IUnknown::iid, &out), CLASS_E_NOAGGREGATION);
    factory.reset();
    plainFactory.reset();
    EXPECT_EQ(canUnload(), S_FALSE); // live objects
    inner.reset();
    plainOuter.reset();
    EXPECT_EQ(canUnload(), S_OK);
}
