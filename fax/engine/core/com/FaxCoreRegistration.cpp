// The two classes' registry tables and the type library's registration.
#include "FaxCoreRegistration.h"

#include "faxcore/TelvoLib.h"

#include "plat/guid.h"
#include "plat/path.h"
#include "plat/trace.h"

#include <filesystem>

namespace {

using plat::com::KeyRemoval;
using plat::com::KeyTable;
using plat::com::RegistryKeySpec;

// A key whose only content is its default value.
RegistryKeySpec Plain(const std::wstring& name, const std::wstring& value)
{
    return {name, KeyRemoval::normal, value, {}, {}};
}

// "CdrFax." and the class name.
std::wstring Prog(const wchar_t* className)
{
    return std::wstring(kFaxCoreProdAbb) + L"." + className;
}

// The product name, the class name and "Class".
std::wstring Description(const wchar_t* className)
{
    return std::wstring(kFaxCoreProductName) + L" " + className + L" Class";
}

} // namespace

// The FaxPackage keys with their values replaced.
KeyTable FaxPackageKeys(const std::wstring& module)
{
    const std::wstring clsid = plat::com::formatGuid(CLSID_FaxPackage);
    const std::wstring description = Description(L"FaxPackage");
    const std::wstring progId = Prog(L"FaxPackage");
    const std::wstring fileName = plat::toWide(plat::toPath(module).filename());
    return {
        {progId + L".1", KeyRemoval::normal, description, {}, {Plain(L"CLSID", clsid)}},
        {progId, KeyRemoval::normal, description, {}, {Plain(L"CLSID", clsid)}},
        {L"CLSID",
         KeyRemoval::noRemove,
         std::nullopt,
         {},
         {{clsid,
           KeyRemoval::forceRemove,
           description,
           {{L"AppID", clsid}},
           {Plain(L"ProgID", progId + L".1"),
            Plain(L"VersionIndependentProgID", progId),
            {L"InprocServer32", KeyRemoval::normal, module, {{L"ThreadingModel", L"apartment"}}, {}}}}}},
        {L"AppID",
         KeyRemoval::noRemove,
         std::nullopt,
         {},
         {{clsid, KeyRemoval::forceRemove, description, {{L"DllSurrogate", L""}}, {}},
          {fileName, KeyRemoval::normal, std::nullopt, {{L"AppID", clsid}}, {}}}},
    };
}

// The DeviceEngine keys with their values replaced.
KeyTable DeviceEngineKeys(const std::wstring& module)
{
    const std::wstring clsid = plat::com::formatGuid(CLSID_DeviceEngine);
    const std::wstring description = Description(L"DeviceEngine");
    const std::wstring progId = Prog(L"DeviceEngine");
    return {
        {progId + L".1", KeyRemoval::normal, description, {}, {Plain(L"CLSID", clsid)}},
        {progId,
         KeyRemoval::normal,
         description,
         {},
         {Plain(L"CLSID", clsid), Plain(L"CurVer", progId + L".1")}},
        {L"CLSID",
         KeyRemoval::noRemove,
         std::nullopt,
         {},
         {{clsid,
           KeyRemoval::forceRemove,
           description,
           {},
           {Plain(L"ProgID", progId + L".1"),
            Plain(L"VersionIndependentProgID", progId),
            {L"InprocServer32", KeyRemoval::normal, module, {{L"ThreadingModel", L"Apartment"}}, {}},
            Plain(L"TypeLib", plat::com::formatGuid(LIBID_TelvoLib))}}}},
    };
}

// Both class tables, then the type library; a failure leaves none of them.
HRESULT RegisterFaxCore(const std::wstring& module, bool perUser)
{
    HRESULT hr = plat::com::applyKeyTable(FaxPackageKeys(module), perUser);
    if (FAILED(hr)) {
        plat::tracef("CFaxPackage.UpdateRegistry failed. hr=%.8Xh\n", static_cast<unsigned>(hr));
        return hr;
    }
    hr = plat::com::applyKeyTable(DeviceEngineKeys(module), perUser);
    if (FAILED(hr)) {
        plat::tracef("CDeviceEngine.UpdateRegistry failed. hr=%.8Xh\n", static_cast<unsigned>(hr));
        plat::com::removeKeyTable(FaxPackageKeys(module), perUser);
        return hr;
    }
    hr = plat::com::applyKeyTable(plat::com::typeLibraryKeys(kTelvoLib.registration(plat::toPath(module))),
                                  perUser);
    if (FAILED(hr))
        UnregisterFaxCore(module, perUser);
    return hr;
}

// Removes what RegisterFaxCore wrote; the first failure is the answer.
HRESULT UnregisterFaxCore(const std::wstring& module, bool perUser)
{
    HRESULT hr = plat::com::removeKeyTable(FaxPackageKeys(module), perUser);
    if (FAILED(hr))
        plat::tracef("CFaxPackage.UpdateRegistry failed. hr=%.8Xh\n", static_cast<unsigned>(hr));
    HRESULT second = plat::com::removeKeyTable(DeviceEngineKeys(module), perUser);
    if (FAILED(second)) {
        plat::tracef("CDeviceEngine.UpdateRegistry failed. hr=%.8Xh\n", static_cast<unsigned>(second));
        if (SUCCEEDED(hr))
            hr = second;
    }
    const HRESULT lib = plat::com::removeKeyTable(
        plat::com::typeLibraryKeys(kTelvoLib.registration(plat::toPath(module))), perUser);
    return FAILED(hr) ? hr : lib;
}
