#include "CQVRLocalize.h"

#include "LocalizeMgr.h"

namespace {

std::atomic<long> g_live{0};

// The DISPID of the clientType property.
constexpr DISPID kDispClientType = 14;

} // namespace

// Counts the object for the unload check.
CQVRLocalize::CQVRLocalize(IUnknown* outer) : AggregatableObject(outer)
{
    ++g_live;
}

// Uncounts the object.
CQVRLocalize::~CQVRLocalize()
{
    --g_live;
}

// Objects alive in this process.
long CQVRLocalize::LiveObjects()
{
    return g_live.load();
}

// The form without a locale.
HRESULT CQVRLocalize::Initialize(int moduleFlag, LONG doCache)
{
    return LocalizeMgr::Instance().InitializeWithLocale(moduleFlag, doCache, std::wstring());
}

// Initialises the process's modules.
HRESULT CQVRLocalize::InitializeWithLocale(int moduleFlag, LONG doCache, const BSTR& localeId)
{
    return LocalizeMgr::Instance().InitializeWithLocale(moduleFlag, doCache, localeId.str());
}

// Forgets the process's initialisation.
HRESULT CQVRLocalize::UnInitialize()
{
    return LocalizeMgr::Instance().UnInitialize();
}

// A new text for a translation; the caller's untouched for a miss.
HRESULT CQVRLocalize::Lookup(int moduleId, const BSTR& localId, const BSTR& enStr, BSTR* localStr)
{
    if (localStr == nullptr)
        return E_POINTER;
    std::wstring out;
    HRESULT hr = LocalizeMgr::Instance().GetString(moduleId, localId.str(), enStr.str(), out);
    if (SUCCEEDED(hr))
        *localStr = BSTR(std::move(out));
    return hr;
}

// The modules' locale, no preferred module.
HRESULT CQVRLocalize::GetString(const BSTR& enStr, BSTR* localStr)
{
    return Lookup(0, BSTR(), enStr, localStr);
}

// A locale, no preferred module.
HRESULT CQVRLocalize::GetStringForLocale(const BSTR& localId, const BSTR& enStr, BSTR* localStr)
{
    return Lookup(0, localId, enStr, localStr);
}

// A preferred module.
HRESULT CQVRLocalize::GetStringFromModule(int moduleId, const BSTR& enStr, BSTR* localStr)
{
    return Lookup(moduleId, BSTR(), enStr, localStr);
}

// A preferred module and a locale.
HRESULT CQVRLocalize::GetStringFromModuelAndLocale(int moduleId, const BSTR& localId, const BSTR& enStr,
                                                   BSTR* localStr)
{
    return Lookup(moduleId, localId, enStr, localStr);
}

// The resolved language code.
HRESULT CQVRLocalize::GetLocaMUIlID(BSTR* localId)
{
    int langId = 0;
    return GetLocaMUIlIDandLangId(&langId, localId);
}

// The resolved language code and its identifier.
HRESULT CQVRLocalize::GetLocaMUIlIDandLangId(int* iLangId, BSTR* localId)
{
    if (iLangId == nullptr || localId == nullptr)
        return E_POINTER;
    std::wstring code;
    *iLangId = LocalizeMgr::Instance().GetLocaMUIlID(code);
    *localId = BSTR(std::move(code));
    return S_OK;
}

// Moves a module in the search order.
HRESULT CQVRLocalize::SetPriority(ENUM_QVR_LOC_MODULE moduleId, int priority)
{
    return LocalizeMgr::Instance().SetPriority(moduleId, priority);
}

// The install or uninstall step; always S_OK.
HRESULT CQVRLocalize::OnInstallUnInstall(int install)
{
    LocalizeMgr::Instance().OnInstallUnInstall(install);
    return S_OK;
}

// 0 to 4 are valid.
HRESULT CQVRLocalize::IsClientTypeValid(tagLocalizationClientType clientType)
{
    return LocalizeMgr::IsClientTypeValid(clientType);
}

// The stored client type.
HRESULT CQVRLocalize::get_clientType(tagLocalizationClientType* clientType)
{
    if (clientType == nullptr)
        return E_POINTER;
    *clientType = static_cast<tagLocalizationClientType>(LocalizeMgr::Instance().GetClientType());
    return S_OK;
}

// Stores a valid client type.
HRESULT CQVRLocalize::put_clientType(tagLocalizationClientType clientType)
{
    return LocalizeMgr::Instance().SetClientType(clientType);
}

// A property get takes no argument; a put one, named DISPID_PROPERTYPUT.
HRESULT CQVRLocalize::Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    if (id != kDispClientType)
        return DispatchImpl::Invoke(id, riid, locale, flags, params, result, exception, argError);
    const UINT given = params != nullptr ? params->cArgs : 0;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (given != 1 || params->rgvarg == nullptr)
            return DISP_E_BADPARAMCOUNT;
        const VARIANT& value = params->rgvarg[0];
        if (value.vt != VT_I4 && value.vt != VT_INT && value.vt != VT_I2) {
            if (argError != nullptr)
                *argError = 0;
            return DISP_E_TYPEMISMATCH;
        }
        return put_clientType(static_cast<tagLocalizationClientType>(value.lVal));
    }
    if (given != 0)
        return DISP_E_BADPARAMCOUNT;
    tagLocalizationClientType type = LOCALIZATION_CLIENT_TYPE_UNKNOWN;
    HRESULT hr = get_clientType(&type);
    if (result != nullptr)
        *result = VARIANT(static_cast<LONG>(type));
    return hr;
}

// The members' table.
const plat::com::InterfaceInfo& CQVRLocalize::DispatchInfo() const
{
    return kIQVRLocalizeInfo;
}

// Runs a checked member; its out text becomes the result.
HRESULT CQVRLocalize::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                   VARIANT* result)
{
    BSTR text;
    HRESULT hr = E_FAIL;
    switch (member.id) {
    case 1:
        return Initialize(args.number(0), args.number(1));
    case 2:
        return InitializeWithLocale(args.number(0), args.number(1), args.text(2));
    case 3:
        return UnInitialize();
    case 4:
        hr = GetString(args.text(0), &text);
        break;
    case 5:
        hr = GetStringForLocale(args.text(0), args.text(1), &text);
        break;
    case 6:
        hr = GetStringFromModule(args.number(0), args.text(1), &text);
        break;
    case 7:
        hr = GetStringFromModuelAndLocale(args.number(0), args.text(1), args.text(2), &text);
        break;
    case 8:
        hr = GetLocaMUIlID(&text);
        break;
    case 9: {
        int langId = 0;
        hr = GetLocaMUIlIDandLangId(&langId, &text);
        break;
    }
    case 10:
        return SetPriority(static_cast<ENUM_QVR_LOC_MODULE>(args.number(0)), args.number(1));
    case 12:
        return OnInstallUnInstall(args.number(0));
    case 13:
        return IsClientTypeValid(static_cast<tagLocalizationClientType>(args.number(0)));
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (SUCCEEDED(hr) && result != nullptr)
        *result = VARIANT(std::move(text));
    return hr;
}
