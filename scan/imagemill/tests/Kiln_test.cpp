// The Kiln COM surface: late binding over the library's table, its type information, the events'
// connection point, the registration forms and creation through the registry store.
#include "CKiln.h"
#include "EngineTestSupport.h"
#include "EventSink.h"
#include "imagemill/ImageMillLib.h"

#include "plat/com_registration.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using scanframe::test::EventSink;

namespace {

using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
using CanUnloadFn = HRESULT (*)();

const plat::SharedLibrary& library()
{
    static plat::SharedLibrary lib(QVR_IMAGEMILL);
    return lib;
}

// The default or a named value of a key under the user's or the machine's classes.
std::optional<std::wstring> value(bool perUser, const std::wstring& path, const std::wstring& name = L"")
{
    plat::RegKey key;
    if (key.open(plat::com::classesRootKey(perUser), plat::com::classesRootPath(perUser) + L"\\" + path))
        return std::nullopt;
    return key.getString(name);
}

// The built image processor, registered for this test's user: every Kiln object's engines need it.
void registerImageProcessor()
{
    static plat::SharedLibrary lib(QVR_PICTORBROKER);
    ASSERT_EQ(lib.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
}

ComPtr<IKiln2> newKiln()
{
    registerImageProcessor();
    ComPtr<IKiln2> kiln;
    EXPECT_EQ(imagemill::CKiln::CreateInstance(nullptr, IID_IKiln2, kiln.putVoid()), S_OK);
    return kiln;
}

DISPID idOf(IDispatch* d, const wchar_t* name)
{
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK) << plat::toUtf8(name);
    return id;
}

const std::wstring kClassKey = L"CLSID\\" + plat::com::formatGuid(CLSID_Kiln);

} // namespace

TEST(Kiln, ErrorCodesRunInFourRuns)
{
    static_assert(Kiln::E_KILN_VF_NO_DOCUMENT == static_cast<LONG>(0x80410003u));
    EXPECT_EQ(static_cast<ULONG>(Kiln::E_KILN_VF_PROTOCOL_ERROR), 0x80410017u);
    EXPECT_EQ(static_cast<ULONG>(Kiln::E_KILN_SIE_UNKNOWN_ERROR), 0x80410020u);
    EXPECT_EQ(static_cast<ULONG>(Kiln::E_KILN_SIE_UNSUPPORTED_JPEG_FILE), 0x80410033u);
    EXPECT_EQ(static_cast<ULONG>(Kiln::E_KILN_CONVERT_IMAGE), 0x80410071u);
}

TEST(Kiln, LateBindingAndTypeInformation)
{
    ComPtr<IKiln2> kiln = newKiln();
    ASSERT_TRUE(kiln);
    EXPECT_EQ(idOf(kiln.get(), L"Start"), 5);
    EXPECT_EQ(idOf(kiln.get(), L"SetStitchParams"), 24);
    EXPECT_EQ(idOf(kiln.get(), L"cleanparams"), 10);
    DISPPARAMS none;
    EXPECT_EQ(
        kiln->Invoke(9, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
    // CreatePropertyBag's out parameter is the late-bound call's result.
    VARIANT result;
    ASSERT_EQ(
        kiln->Invoke(4, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(result.vt, VT_UNKNOWN);
    EXPECT_TRUE(result.punkVal.as<IPropertyBag>());
    // Wrong argument types are refused before the method runs.
    VARIANT text(L"5");
    DISPPARAMS one{&text, nullptr, 1, 0};
    UINT argError = 9;
    EXPECT_EQ(
        kiln->Invoke(5, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &one, nullptr, nullptr, &argError),
        DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);

    UINT count = 0;
    EXPECT_EQ(kiln->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(kiln->GetTypeInfo(1, LOCALE_USER_DEFAULT, info.put()), DISP_E_BADINDEX);
    ASSERT_EQ(kiln->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()), S_OK);
    TYPEATTR attr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.guid, IID_IKiln2);
    EXPECT_EQ(attr.lcid, 1033u);
    EXPECT_EQ(attr.cFuncs, 20);
    BSTR names[3];
    UINT got = 0;
    ASSERT_EQ(info->GetNames(23, names, 3, &got), S_OK);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(names[0], L"SetProcParams");
    EXPECT_EQ(names[2], L"pinfBag");
    BSTR help;
    ASSERT_EQ(info->GetDocumentation(14, nullptr, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(help, L"method SetScanParamsSpec");
    FUNCDESC desc;
    ASSERT_EQ(info->GetFuncDesc(8, &desc), S_OK); // CleanParams: the gap at 9 is kept
    EXPECT_EQ(desc.memid, 10);
    EXPECT_EQ(info->GetFuncDesc(20, &desc), TYPE_E_ELEMENTNOTFOUND);
}

TEST(Kiln, EventsReachTheSinksInCookieOrder)
{
    ComPtr<IKiln2> kiln = newKiln();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(kiln.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IKilnEvents, point.put()),
              S_OK);
    ComPtr<IConnectionPoint> other;
    EXPECT_EQ(kiln.as<IConnectionPointContainer>()->FindConnectionPoint(IID_IKiln, other.put()),
              CONNECT_E_NOCONNECTION);

    // A sink without the events interface is refused.
    ComPtr<IPropertyBag> notASink;
    ASSERT_EQ(kiln->CreatePropertyBag(notASink.put()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(notASink.get(), &cookie), CONNECT_E_CANNOTCONNECT);

    auto first = plat::com::makeObject<EventSink>(DIID__IKilnEvents);
    auto second = plat::com::makeObject<EventSink>(DIID__IKilnEvents);
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(point->Advise(first.get(), &c1), S_OK);
    ASSERT_EQ(point->Advise(second.get(), &c2), S_OK);
    EXPECT_EQ(c1, 1u);
    EXPECT_EQ(c2, 2u);

    // Both sinks hear each event, in cookie order, with the arguments in reverse order.
    auto* object = static_cast<imagemill::CKiln*>(kiln.get());
    std::vector<int> order;
    object->Fire_Progress(Kiln::Action_Scan, 42.5);
    object->Fire_Completed(E_FAIL, VARIANT::fromError(E_FAIL), VARIANT(L"out"), VARIANT(BSTR()));
    for (auto* sink : {first.get(), second.get()}) {
        auto progress = sink->calls(Kiln::DISPID_PROGRESS);
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0].args[1].lVal, Kiln::Action_Scan);
        EXPECT_EQ(progress[0].args[0].dblVal, 42.5);
        auto completed = sink->calls(Kiln::DISPID_COMPLETED);
        ASSERT_EQ(completed.size(), 1u);
        ASSERT_EQ(completed[0].args.size(), 4u);
        EXPECT_EQ(completed[0].args[3].vt, VT_I4);
        EXPECT_EQ(completed[0].args[3].lVal, E_FAIL);
        EXPECT_EQ(completed[0].args[1].vt, VT_BYREF | VT_VARIANT);
    }
    EXPECT_EQ(point->Unadvise(1), S_OK);
    EXPECT_EQ(point->Unadvise(1), CONNECT_E_NOCONNECTION);
    auto third = plat::com::makeObject<EventSink>(DIID__IKilnEvents);
    DWORD c3 = 0;
    ASSERT_EQ(point->Advise(third.get(), &c3), S_OK);
    EXPECT_EQ(c3, 1u);
    point->Unadvise(c2);
    point->Unadvise(c3);
}

TEST(Kiln, NoObjectWithoutItsEngines)
{
    ComPtr<IKiln2> kiln;
    EXPECT_EQ(imagemill::CKiln::CreateInstance(nullptr, IID_IKiln2, kiln.putVoid()), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(kiln);
}

TEST(Kiln, CreatePropertyBagAndNoAggregation)
{
    ComPtr<IKiln2> kiln = newKiln();
    EXPECT_EQ(kiln->CreatePropertyBag(nullptr), E_POINTER);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(kiln->CreatePropertyBag(bag.put()), S_OK);
    VARIANT v;
    EXPECT_EQ(bag->Read(L"^List", &v, nullptr), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(kiln->SetProcParams(nullptr, bag.get(), nullptr), E_POINTER);
    ComPtr<IUnknown> aggregated;
    EXPECT_EQ(imagemill::CKiln::CreateInstance(bag.get(), IID_IUnknown, aggregated.putVoid()),
              CLASS_E_NOAGGREGATION);
}

TEST(Kiln, InstallFormsAndCreationFromTheStore)
{
    registerImageProcessor();
    auto install = library().function<InstallFn>("DllInstall");
    auto canUnload = library().function<CanUnloadFn>("DllCanUnloadNow");
    ASSERT_TRUE(install && canUnload) << library().error();
    for (auto [cmdLine, perUser] : {std::pair{L"USER", true}, std::pair{L"users", false}}) {
        SCOPED_TRACE(plat::toUtf8(cmdLine));
        ASSERT_EQ(install(TRUE, cmdLine), S_OK);
        EXPECT_EQ(value(perUser, L"Calder.Quorpie\\CLSID"), plat::com::formatGuid(CLSID_Kiln));
        EXPECT_EQ(value(perUser, L"Calder.Quorpie\\CurVer"), L"Calder.Quorpie.1");
        EXPECT_EQ(value(perUser, L"Calder.Quorpie.1"), L"Calder ImageMill Quorpie Class");
        EXPECT_EQ(value(perUser, kClassKey), L"Calder ImageMill Quorpie Class");
        EXPECT_EQ(value(perUser, kClassKey + L"\\ProgID"), L"Calder.Quorpie.1");
        EXPECT_EQ(value(perUser, kClassKey + L"\\VersionIndependentProgID"), L"Calder.Quorpie");
        EXPECT_EQ(value(perUser, kClassKey + L"\\InprocServer32"), plat::toWide(fs::path(QVR_IMAGEMILL)));
        EXPECT_EQ(value(perUser, kClassKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
        EXPECT_EQ(value(perUser, kClassKey + L"\\TypeLib"), plat::com::formatGuid(TLBID_KilnLib));
        EXPECT_EQ(value(perUser, L"AppID\\{672C9759-A57C-4212-B8F3-CD0EC69E8324}"), L"ImageMill");
        EXPECT_EQ(value(perUser, L"AppID\\ImageMill.so", L"AppID"),
                  L"{672C9759-A57C-4212-B8F3-CD0EC69E8324}");
        EXPECT_EQ(value(!perUser, kClassKey), std::nullopt);
        if (perUser) {
            // Creation loads the library the store names; its objects keep it loaded.
            EXPECT_EQ(canUnload(), S_OK);
            ComPtr<IKiln2> kiln;
            ASSERT_EQ(CoCreateInstance(CLSID_Kiln, nullptr, CLSCTX_ALL, kiln), S_OK);
            ComPtr<IPropertyBag> bag;
            ASSERT_EQ(kiln->CreatePropertyBag(bag.put()), S_OK);
            kiln.reset();
            EXPECT_EQ(canUnload(), S_FALSE);
            bag.reset();
            EXPECT_EQ(canUnload(), S_OK);
        }
        ASSERT_EQ(install(FALSE, perUser ? L"user" : nullptr), S_OK);
        EXPECT_EQ(value(perUser, kClassKey), std::nullopt);
        EXPECT_EQ(value(perUser, L"Calder.Quorpie"), std::nullopt);
        EXPECT_EQ(value(perUser, L"AppID\\ImageMill.so"), std::nullopt);
        plat::RegKey appIds; // never removed
        EXPECT_EQ(
            appIds.open(plat::com::classesRootKey(perUser), plat::com::classesRootPath(perUser) + L"\\AppID"),
            0);
    }
}

TEST(Kiln, TheCallsSwitchBesideTheLibraryTracesItsCalls)
{
    registerImageProcessor();
    plat::TraceCapture capture;
    {
        scanframe::test::LibraryCopy quiet(QVR_IMAGEMILL, "ImageMill.so");
        ComPtr<IKiln2> kiln = scanframe::test::createFrom<IKiln2>(quiet.lib, CLSID_Kiln);
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(kiln->CreatePropertyBag(bag.put()), S_OK);
    }
    EXPECT_FALSE(capture.contains("CreatePropertyBag"));
    scanframe::test::LibraryCopy traced(QVR_IMAGEMILL, "ImageMill.so", {}, "[Trace]\nCalls=1\n");
    ComPtr<IKiln2> kiln = scanframe::test::createFrom<IKiln2>(traced.lib, CLSID_Kiln);
    ASSERT_TRUE(kiln);
    EXPECT_EQ(kiln->CreatePropertyBag(nullptr), E_POINTER);
    EXPECT_TRUE(capture.contains("[Kiln] ENTER CKiln::CreatePropertyBag() PID="));
    EXPECT_TRUE(capture.contains("[Kiln] LEAVE CKiln::CreatePropertyBag() PID="));
    EXPECT_TRUE(capture.contains(" hr=80004003h"));
}
