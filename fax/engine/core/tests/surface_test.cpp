// The COM surface: result codes, the identities each object answers, type information of the
// dispatch interfaces, and the library file: its exports, class objects and registration.
#include "CFaxCore.h"
#include "FaxComObject.h"

#include "plat/com_dispatch.h"
#include "plat/com_registration.h"
#include "plat/library.h"
#include "plat/registry.h"
#include "plat/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// An object shaped as the fax package: its four levels behind one table-driven IDispatch.
class PackageShape : public FaxComObject<plat::com::TypedDispatchImpl<IFaxPackage4>, ICommunity> {
public:
#define NOTIMPL(...)                                                                                         \
    HRESULT __VA_ARGS__ override                                                                             \
    {                                                                                                        \
        return E_NOTIMPL;                                                                                    \
    }
    NOTIMPL(CreateEmptyFaxRecord(ULONG*))
    NOTIMPL(DeleteFaxRecord(ULONG))
    NOTIMPL(GetFirstFaxID(ULONG*))
    NOTIMPL(GetNextFaxID(ULONG, ULONG*))
    NOTIMPL(GetFaxRecord(ULONG, IStream**, ULONG))
    NOTIMPL(SetFaxRecord(ULONG, IStream*, ULONG))
    NOTIMPL(LockFaxStorage(ULONG, ULONG))
    NOTIMPL(UnlockFaxStorage(ULONG))
    NOTIMPL(CreateEmptyJobRecord(ULONG*))
    NOTIMPL(DeleteJobRecord(ULONG))
    NOTIMPL(GetFirstJobID(ULONG*))
    NOTIMPL(GetNextJobID(ULONG, ULONG*))
    NOTIMPL(GetJobRecord(ULONG, IStream**, ULONG))
    NOTIMPL(SetJobRecord(ULONG, IStream*, ULONG))
    NOTIMPL(LockJobStorage(ULONG, ULONG))
    NOTIMPL(UnlockJobStorage(ULONG))
    NOTIMPL(LockStorage(ULONG, ULONG))
    NOTIMPL(UnlockStorage(ULONG))
    NOTIMPL(ClearFileList())
    NOTIMPL(AddFile(const BSTR&))
    NOTIMPL(StartPrinting())
    NOTIMPL(Cancel())
    NOTIMPL(SetCoverPage(IStream*))
    NOTIMPL(RemoveCoverPage())
    NOTIMPL(AddRecipient(const BSTR&, const BSTR&))
    NOTIMPL(ClearRecipientList())
    NOTIMPL(StartSending(LONG))
    NOTIMPL(StartResending(SAFEARRAY*))
    NOTIMPL(SelectFax(ULONG))
    NOTIMPL(DestroySelectedFax())
    NOTIMPL(SelectDevice(const BSTR&))
    NOTIMPL(QueryJournal())
    NOTIMPL(EnableDebugTrace(LONG))
    NOTIMPL(EnableInternalPrinting(LONG))
    NOTIMPL(GetNetworkFaxLocationDescription(const BSTR&, BSTR*, BSTR*))
    NOTIMPL(ProcessPrintJobFile(const BSTR&, ULONG*))
    NOTIMPL(QueryJournalFast(const BSTR&, SAFEARRAY**))
    NOTIMPL(QueryJournalSlow(const BSTR&, SAFEARRAY**))
    NOTIMPL(AddReceivedFax(const BSTR&, ULONG*, ULONG*))
    NOTIMPL(CheckCredentials(const BSTR&, const BSTR&, const BSTR&))
    NOTIMPL(SetCredentials(const BSTR&, const BSTR&))
    NOTIMPL(CheckCredentials2(const BSTR&, const BSTR&, const BSTR&, LONG))
    NOTIMPL(SetCredentials2(const BSTR&, const BSTR&, LONG))
    NOTIMPL(SetCommunityName(const BSTR&))
#undef NOTIMPL

protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override
    {
        return kIFaxPackage4Info;
    }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs&, VARIANT*) override
    {
        return E_NOTIMPL;
    }
};

// A key's default value under the machine's classes, or nothing.
std::optional<std::wstring> ClassesValue(const std::wstring& key, const std::wstring& name = L"")
{
    plat::RegKey k;
    if (k.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\" + key) != ERROR_SUCCESS)
        return std::nullopt;
    return k.getString(name);
}

bool ClassesKeyExists(const std::wstring& key)
{
    plat::RegKey k;
    return k.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\" + key) == ERROR_SUCCESS;
}

} // namespace

TEST(FaxSurface, ResultCodes)
{
    EXPECT_TRUE(FAILED(S_FE_MFP_AUTH_DISABLED));
    EXPECT_FALSE(FAILED(S_FE_CANCELED));
    EXPECT_FALSE(FAILED(S_FE_FINISHED));
    EXPECT_EQ(static_cast<std::uint32_t>(E_FE_DATA_DAMAGED), 0x80405001u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_FE_FAX_DEVICE_BLOCKED), 0x80405021u);
    EXPECT_TRUE(IsFaxCoreResult(E_FE_RECORD_LOCKED));
    EXPECT_FALSE(IsFaxCoreResult(E_FAIL));
    EXPECT_EQ(FN_PAGE_CONVERTED, 2);
    EXPECT_EQ(PROPID_FE_NETWORK_NAME, 5u);
}

// The engine object answers its seven interfaces and IUnknown, nothing else.
TEST(FaxSurface, EngineObjectAnswersExactlyItsIdentities)
{
    auto core = plat::com::makeObject<CFaxCore>();
    for (const IID& iid : {IFaxCore::iid, IFaxStorage::iid, IFaxHelper::iid, IFaxJournal::iid,
                           IFaxReceive::iid, IFaxAuth::iid, ICommunity::iid, IUnknown::iid}) {
        ComPtr<IUnknown> p;
        EXPECT_EQ(core->QueryInterface(iid, p.putVoid()), S_OK);
    }
    for (const IID& iid : {IDispatch::iid, IFaxPackage::iid, IFaxPackageCallback::iid, ILocFaxManager::iid}) {
        ComPtr<IUnknown> p;
        EXPECT_EQ(core->QueryInterface(iid, p.putVoid()), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
    }
    ComPtr<IFaxStorage> storage = core.as<IFaxStorage>();
    ComPtr<IFaxCore> engine = storage.as<IFaxCore>();
    EXPECT_EQ(engine.get(), static_cast<IFaxCore*>(core.get()));
    EXPECT_EQ(core->ClearFileList(), E_NOTIMPL);
    EXPECT_EQ(core->SetCoverPage(0), E_NOTIMPL);
    EXPECT_EQ(core->SetCallback(nullptr), S_OK);
}

// A package-shaped object refuses IDispatch though its interfaces are dual, while their type
// information answers index 0 only and covers all four levels.
TEST(FaxSurface, DispatchIsRefusedWhileTypeInformationWorks)
{
    auto package = plat::com::makeObject<PackageShape>();
    ComPtr<IUnknown> p;
    EXPECT_EQ(package->QueryInterface(IDispatch::iid, p.putVoid()), E_NOINTERFACE);
    for (const IID& iid :
         {IFaxPackage4::iid, IFaxPackage3::iid, IFaxPackage2::iid, IFaxPackage::iid, ICommunity::iid})
        EXPECT_EQ(package->QueryInterface(iid, p.putVoid()), S_OK);
    ComPtr<IFaxPackage> first = package.as<IFaxPackage>();
    UINT count = 0;
    ASSERT_EQ(first->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(first->GetTypeInfo(0, 0, info.put()), S_OK);
    EXPECT_EQ(first->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
    ASSERT_EQ(first->GetTypeInfo(0, 0, info.put()), S_OK);
    TYPEATTR attr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.guid, IFaxPackage4::iid);
    EXPECT_EQ(attr.cFuncs, 43);
    BSTR name, doc;
    ASSERT_EQ(info->GetDocumentation(0x60050001, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(name, L"SetCredentials2");
    EXPECT_EQ(doc, L"method SetCredentials2");
    const wchar_t* names[] = {L"ProcessPrintJobFile", L"pID"};
    DISPID ids[2] = {};
    ASSERT_EQ(first->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 0x60020023);
    EXPECT_EQ(ids[1], 1);
    const wchar_t* queryFast[] = {L"QueryJournalFast"};
    ASSERT_EQ(first->GetIDsOfNames(IID_NULL, queryFast, 1, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 0x60030000);
    // The type library carries every interface and the three classes.
    EXPECT_EQ(kTelvoLib.find(ITelvoManager::iid), &kITelvoManagerInfo);
    EXPECT_EQ(kTelvoLib.coclasses.size(), 3u);
    EXPECT_EQ(kIFaxStorageInfo.members.back().id, 0x60010011);
    EXPECT_EQ(k_IFaxPackageEventsInfo.find(L"OnSendingFinished")->id, 3);
}

namespace {

// The library file, loaded as a client loads it.
struct FaxCoreLibrary {
    plat::SharedLibrary lib;
    FaxCoreLibrary() { EXPECT_TRUE(lib.load(QVR_FAXCORE)) << lib.error(); }
    template <typename Fn> Fn fn(const char* name) { return lib.function<Fn>(name); }
};

} // namespace

// The library exports only its entry points and has no class object for FaxCore.
TEST(FaxSurface, LibraryExportsOnlyItsEntryPoints)
{
    FaxCoreLibrary faxcore;
    auto getClassObject = faxcore.fn<DllGetClassObjectFunction>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject(CLSID_FaxCore, IClassFactory::iid, factory.putVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    auto canUnload = faxcore.fn<HRESULT (*)()>("DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_OK);

    std::unique_ptr<FILE, int (*)(FILE*)> nm(::popen("nm -D --defined-only " QVR_FAXCORE, "r"), ::pclose);
    ASSERT_TRUE(nm);
    std::vector<std::string> exported;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), nm.get())) {
        std::string text(line.data());
        const auto space = text.find_last_of(' ');
        std::string symbol = text.substr(space + 1);
        symbol.erase(symbol.find_last_not_of("\r\n") + 1);
        if (text.find(" T ") != std::string::npos || text.find(" D ") != std::string::npos ||
            text.find(" B ") != std::string::npos)
            exported.push_back(symbol);
    }
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllInstall",
                                                  "DllRegisterServer", "DllUnregisterServer"}));
}

// Registration writes both classes as their tables say (a CurVer for DeviceEngine, none for
// FaxPackage, FaxPackage's AppID keys) and the type library; removal keeps the CLSID and AppID roots.
TEST(FaxSurface, RegistrationWritesAndRemovesTheTables)
{
    FaxCoreLibrary faxcore;
    auto reg = faxcore.fn<HRESULT (*)()>("DllRegisterServer");
    auto unreg = faxcore.fn<HRESULT (*)()>("DllUnregisterServer");
    ASSERT_EQ(reg(), S_OK);
    const std::wstring package = L"{160C823B-D557-47FF-84E7-D500B8960432}";
    const std::wstring engine = L"{D9BA63DA-E4B8-4393-A5D9-899BD6FE24DA}";
    EXPECT_EQ(ClassesValue(L"CdrFax.FaxPackage.1"), L"CALDER PC Fax FaxPackage Class");
    EXPECT_EQ(ClassesValue(L"CdrFax.FaxPackage\\CLSID"), package);
    EXPECT_FALSE(ClassesKeyExists(L"CdrFax.FaxPackage\\CurVer"));
    EXPECT_EQ(ClassesValue(L"CdrFax.DeviceEngine\\CurVer"), L"CdrFax.DeviceEngine.1");
    EXPECT_EQ(ClassesValue(L"CLSID\\" + package + L"\\InprocServer32"), plat::fromUtf8(QVR_FAXCORE));
    EXPECT_EQ(ClassesValue(L"CLSID\\" + package + L"\\InprocServer32", L"ThreadingModel"), L"apartment");
    EXPECT_EQ(ClassesValue(L"CLSID\\" + package, L"AppID"), package);
    EXPECT_EQ(ClassesValue(L"AppID\\" + package, L"DllSurrogate"), L"");
    EXPECT_EQ(ClassesValue(L"AppID\\FaxCore.so", L"AppID"), package);
    EXPECT_EQ(ClassesValue(L"CLSID\\" + engine + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(ClassesValue(L"CLSID\\" + engine + L"\\TypeLib"), L"{B1D889A4-F4CC-40DD-BA3A-C49C5714CF71}");
    EXPECT_FALSE(ClassesKeyExists(L"AppID\\" + engine));
    EXPECT_EQ(ClassesValue(L"TypeLib\\{B1D889A4-F4CC-40DD-BA3A-C49C5714CF71}\\1.0"),
              L"Telvo 1.0 Type Library");

    ASSERT_EQ(unreg(), S_OK);
    for (const std::wstring& gone :
         {std::wstring(L"CdrFax.FaxPackage.1"), std::wstring(L"CdrFax.FaxPackage"),
          std::wstring(L"CdrFax.DeviceEngine"), std::wstring(L"CdrFax.DeviceEngine.1"), L"CLSID\\" + package,
          L"CLSID\\" + engine, L"AppID\\" + package, std::wstring(L"AppID\\FaxCore.so"),
          std::wstring(L"TypeLib\\{B1D889A4-F4CC-40DD-BA3A-C49C5714CF71}")})
        EXPECT_FALSE(ClassesKeyExists(gone)) << plat::toUtf8(gone);
    EXPECT_TRUE(ClassesKeyExists(L"CLSID"));
    EXPECT_TRUE(ClassesKeyExists(L"AppID"));
}
