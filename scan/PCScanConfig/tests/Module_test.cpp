// The configuration server as a client reaches it: registered into a temporary home, both classes
// created by CLSID from the built library.
#include "PCScanConfig/IFaxConfig_CALDER.h"
#include "PCScanConfig/IWexConfig_CALDER.h"

#include "plat/library.h"
#include "plat/path.h"
#include "plat/registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using InstallFunction = HRESULT (*)(BOOL, const wchar_t*);
using CanUnloadFunction = HRESULT (*)();

// The built library, loaded for the process as the classes created from it are.
plat::SharedLibrary& library()
{
    static plat::SharedLibrary lib(QVR_PCSCANCONFIG_LIBRARY);
    return lib;
}

const std::wstring kWexClsid = L"{7F926C4C-E728-47F3-B8A8-8D5B900C61B4}";
const std::wstring kFaxClsid = L"{35FBC7EB-76E5-46AA-B6AB-4DB57571ED36}";

// Whether the classes root under `root` holds the class key.
bool hasClass(HKEY root, const std::wstring& clsid)
{
    plat::RegKey key;
    return key.open(root, L"Software\\Classes\\CLSID\\" + clsid) == 0;
}

HRESULT install(BOOL on, const wchar_t* cmd)
{
    auto f = library().function<InstallFunction>("DllInstall");
    return f ? f(on, cmd) : E_FAIL;
}

HRESULT canUnload()
{
    auto f = library().function<CanUnloadFunction>("DllCanUnloadNow");
    return f ? f() : E_FAIL;
}

} // namespace

TEST(PCScanConfigModule, UserAndMachineRegistrationWriteTheirOwnClasses)
{
    ASSERT_TRUE(library().loaded()) << library().error();
    ASSERT_EQ(install(TRUE, L"users"), S_OK);
    EXPECT_TRUE(hasClass(HKEY_LOCAL_MACHINE, kWexClsid));
    EXPECT_TRUE(hasClass(HKEY_LOCAL_MACHINE, kFaxClsid));
    EXPECT_FALSE(hasClass(HKEY_CURRENT_USER, kWexClsid));
    ASSERT_EQ(install(FALSE, nullptr), S_OK);
    EXPECT_FALSE(hasClass(HKEY_LOCAL_MACHINE, kWexClsid));
    ASSERT_EQ(install(TRUE, nullptr), S_OK);
    EXPECT_TRUE(hasClass(HKEY_LOCAL_MACHINE, kFaxClsid));
    ASSERT_EQ(install(FALSE, nullptr), S_OK);

    ASSERT_EQ(install(TRUE, L"USER"), S_OK);
    EXPECT_FALSE(hasClass(HKEY_LOCAL_MACHINE, kWexClsid));
    for (const std::wstring& clsid : {kWexClsid, kFaxClsid}) {
        plat::RegKey server;
        ASSERT_EQ(server.open(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\" + clsid + L"\\InprocServer32"),
                  0);
        EXPECT_EQ(server.getString(L"ThreadingModel").value_or(L""), L"Free");
        EXPECT_EQ(plat::toPath(server.getString(L"").value_or(L"")).filename(), "QVRPCScanConfig.so");
        plat::RegKey typeLib;
        ASSERT_EQ(typeLib.open(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\" + clsid + L"\\TypeLib"), 0);
        EXPECT_EQ(typeLib.getString(L"").value_or(L""), L"{3A18ABE9-6DAE-49DE-9F4F-9BDD1F67FF9D}");
        plat::RegKey programmable;
        EXPECT_EQ(
            programmable.open(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\" + clsid + L"\\Programmable"),
            0);
    }
    plat::RegKey curVer;
    ASSERT_EQ(curVer.open(HKEY_CURRENT_USER, L"Software\\Classes\\QVRPCScanConfig.FaxConfig_CALDER\\CurVer"),
              0);
    EXPECT_EQ(curVer.getString(L"").value_or(L""), L"QVRPCScanConfig.FaxConfig_CALDER.1");
    plat::RegKey progClsid;
    ASSERT_EQ(
        progClsid.open(HKEY_CURRENT_USER, L"Software\\Classes\\QVRPCScanConfig.WexConfig_CALDER\\CLSID"), 0);
    EXPECT_EQ(progClsid.getString(L"").value_or(L""), kWexClsid);
}

TEST(PCScanConfigModule, ObjectsFromTheStoreHoldTheLibraryAndRefuseAggregation)
{
    ASSERT_TRUE(library().loaded()) << library().error();
    ASSERT_EQ(install(TRUE, L"user"), S_OK);
    EXPECT_EQ(canUnload(), S_OK);

    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex), S_OK);
    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRFaxConfig, nullptr, CLSCTX_ALL, fax), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);

    ComPtr<IWexConfig_CALDER> aggregated;
    EXPECT_EQ(CoCreateInstance(CLSID_WexConfig, wex.get(), CLSCTX_INPROC_SERVER, aggregated),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated.get(), nullptr);
    ComPtr<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(CLSID_QVRFaxConfig, fax.get(), CLSCTX_INPROC_SERVER, inner),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(inner.get(), nullptr);

    UINT count = 0;
    EXPECT_EQ(wex->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(wex->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(fax->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    const wchar_t* name = L"HandleScan2pcTaskErrorNotification";
    DISPID id = 0;
    EXPECT_EQ(wex->GetIDsOfNames(IID{}, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 8);
    name = L"HandleFax2pcTaskErrorNotification";
    EXPECT_EQ(fax->GetIDsOfNames(IID{}, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 5);

    wex.reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    fax.reset();
    EXPECT_EQ(canUnload(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_WexConfig, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.putVoid()),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnload(), S_OK);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IWexConfig_CALDER, nullptr), E_POINTER);
}
