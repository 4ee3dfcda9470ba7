// The suite's COM identity table, compiled in.
#include "OEMFramework/COEMManager.h"

#include "OEMFramework/OEMText.h"
#include "plat/types.h"

#include <cstdio>
#include <cwchar>

namespace {

struct GuidRow {
    const wchar_t* key;
    const wchar_t* value;  // braced text, or the ProgID
    bool lowerInitializer; // the initializer text is written in lower case
};

const GuidRow kProgIds[] = {
    {L"PROGID_Guidepost2", L"Guidepost.Guidepost2_CALDER", false},
    {L"PROGID_QVRAlertConfig", L"QVRAlertConfig.QVRAlertSetting_CALDER", false},
    {L"PROGID_QVRConfig", L"QVR.Config.ConfigMgr_CALDER", false},
    {L"PROGID_QVRLocalization", L"QVRLocalization.QVRLocalize_CALDER", false},
    {L"PROGID_QVRLogger", L"QVRLogger.QVRLogger_CALDER", false},
    {L"PROGID_WexConfig", L"QVRPCScanConfig.WexConfig_CALDER", false},
    {L"PROGID_QVRFaxConfig", L"QVRPCScanConfig.FaxConfig_CALDER", false},
    {L"PROGID_TimerMonitor", L"TimerMonitor.TimerMonitor_CALDER", false},
    {L"PROGID_QVRAlert", L"QVRAlert.QVRAlert_CALDER", false},
    {L"PROGID_QVRAlertEx", L"QVRAlertEx.QVRAlertEx_CALDER", false},
    {L"PROGID_Novrel", L"Novrel.TavNovrelTaskNotify_CALDER", false},
    {L"PROGID_Snaprel", L"Snaprel.TavTaskNotifyCallback_CALDER", false},
    {L"PROGID_Tandry", L"CTandry.CTandry_CALDER", false},
};

const GuidRow kAppIds[] = {
    {L"APPID_Guidepost2", L"{D2D320CF-86B6-4B44-BE05-048B0EE40B52}", false},
    {L"APPID_QVRAlertConfig", L"{49844E05-412B-418F-BE8B-13DD363089AF}", false},
    {L"APPID_QVRConfig", L"{C4353B0D-54C2-43BD-BC3C-9BEE600269BE}", false},
    {L"APPID_QVRLocalization", L"{7DBF2CAE-A237-4214-AFC9-55B2E8874EA1}", false},
    {L"APPID_QVRLogger", L"{6D59B1CB-57E8-4675-82E9-BB8F9648A64F}", false},
    {L"APPID_QVRPCScanConfig", L"{0C7DB511-885D-45C1-8B63-40208F8B3018}", false},
    {L"APPID_TimerMonitor", L"{C5B7141F-4F68-42E6-A0F0-EDD586644271}", false},
    {L"APPID_QVRAlert", L"{909CC5AD-CD40-427D-A4C1-4D348D8F3A04}", false},
    {L"APPID_QVRAlertEx", L"{792554EC-DE55-4c4d-882A-4ECF25EA9CC2}", true},
    {L"APPID_Novrel", L"{BF661D36-4882-4855-8550-E72027BF229E}", false},
    {L"APPID_Snaprel", L"{4D09DE2C-B672-4754-B21F-596B7A2DFF92}", false},
    {L"APPID_Tandry", L"{69F106CE-0F4E-4C60-8DE4-3094F2149C8A}", false},
};

const GuidRow kLibIds[] = {
    {L"LIBID_GuidepostLib", L"{A703071F-A8FD-4321-84A6-AD7F304E29D8}", false},
    {L"LIBID_QVRAlertConfigLib", L"{0604EF9A-30B6-48D3-B03A-C29036170FFD}", false},
    {L"LIBID_QVRConfigLib", L"{54BC519F-F6E0-45CF-87D1-50798E901DBA}", false},
    {L"LIBID_QVRLocalizationLib", L"{9FAEB46F-923E-451E-A903-AA131C2A2200}", false},
    {L"LIBID_QVRLoggerLib", L"{6BD41B77-3F64-40F7-9BF9-5EBE5A8A1A76}", false},
    {L"LIBID_QVRPCScanConfigLib", L"{3A18ABE9-6DAE-49DE-9F4F-9BDD1F67FF9D}", false},
    {L"LIBID_TimerMonitorLib", L"{D1C1E143-53A4-495D-B2FD-38BD75363012}", false},
    {L"LIBID_TimerMonitorLib_GUID_CSV", L"{D1C1E143-53A4-495D-B2FD-38BD75363012}", false},
    {L"LIBID_QVRAlertLib", L"{CD62F3E7-B1F8-4059-A641-3EA60D0BD2EB}", false},
    {L"LIBID_QVRAlertLib_GUID_CSV", L"{CD62F3E7-B1F8-4059-A641-3EA60D0BD2EB}", false},
    {L"LIBID_QVRAlertExLib", L"{53ABC5ED-5B49-4969-99D7-6A99C002D9BA}", false},
    {L"LIBID_QVRAlertExLib_GUID_CSV", L"{53ABC5ED-5B49-4969-99D7-6A99C002D9BA}", false},
    {L"LIBID_NovrelLib", L"{49873F22-E245-485B-B504-852EF44E6A89}", false},
    {L"LIBID_NovrelLib_GUID_CSV", L"{49873F22-E245-485B-B504-852EF44E6A89}", false},
    {L"LIBID_SnaprelLib", L"{13FBBFC1-BD7B-47D7-9D58-0C4DC1A7CCA5}", false},
    {L"LIBID_SnaprelLib_GUID_CSV", L"{13FBBFC1-BD7B-47D7-9D58-0C4DC1A7CCA5}", false},
    {L"LIBID_TandryLib", L"{53B035AB-2357-4F36-A487-48A7DEDE092C}", false},
    {L"LIBID_TandryLib_GUID_CSV", L"{53B035AB-2357-4F36-A487-48A7DEDE092C}", false},
};

const GuidRow kClsIds[] = {
    {L"CLSID_Guidepost2", L"{47A45BC1-0E8E-42EA-AEFB-B17ABC2E1694}", false},
    {L"CLSID_QVRAlertSetting", L"{BD5E8FE8-B0B8-4A2F-9F45-FDAACE5F9E3F}", false},
    {L"CLSID_ConfigMgr", L"{011AFBE3-91DF-4439-84C1-03EE119462DC}", false},
    {L"CLSID_QVRLocalize", L"{399EDBC9-8690-4258-B003-E276A8D4E623}", false},
    {L"CLSID_QVRLogger", L"{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}", false},
    {L"CLSID_WexConfig", L"{7F926C4C-E728-47F3-B8A8-8D5B900C61B4}", false},
    {L"CLSID_QVRFaxConfig", L"{35FBC7EB-76E5-46AA-B6AB-4DB57571ED36}", false},
    {L"CLSID_TimerMonitor", L"{F5F4DC78-7A2C-4CC2-B5B8-4DE406C96FDB}", false},
    {L"CLSID_TimerMonitor_GUID_CSV", L"{F5F4DC78-7A2C-4CC2-B5B8-4DE406C96FDB}", false},
    {L"CLSID_QVRAlert", L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}", false},
    {L"CLSID_QVRAlert_GUID_CSV", L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}", false},
    {L"CLSID_AlertTaskNotify", L"{43E34B07-D62D-455b-B1F2-7025AA87DEFF}", true},
    {L"CLSID_AlertTaskNotify_GUID_CSV", L"{43E34B07-D62D-455b-B1F2-7025AA87DEFF}", true},
    {L"CLSID_ALERT_COMPONENT", L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}", false},
    {L"CLSID_TavNovrelTaskNotify", L"{A7E1AFE4-2509-44DF-A6D7-9A4518FD8680}", false},
    {L"CLSID_TavNovrelTaskNotify_GUID_CSV", L"{A7E1AFE4-2509-44DF-A6D7-9A4518FD8680}", false},
    {L"CLSID_TavTaskNotifyCallback", L"{C2998D82-0650-445E-8DD5-24885C9BBDD3}", false},
    {L"CLSID_TavTaskNotifyCallback_GUID_CSV", L"{C2998D82-0650-445E-8DD5-24885C9BBDD3}", false},
    {L"CLSID_CTandry", L"{04163DC3-4FA8-4A95-820D-03413E562633}", false},
    {L"CLSID_CTandry_GUID_CSV", L"{04163DC3-4FA8-4A95-820D-03413E562633}", false},
};

const GuidRow kIids[] = {
    {L"IID_IGuidepost2", L"{030E94F1-B684-4A29-9399-7B001F8FA6F5}", false},
    {L"IID_IQVRAlertSetting", L"{2A21CD4A-FE9D-4B4E-898A-D48516A9D1C4}", false},
    {L"IID_IAlertHistoryLog", L"{491F8FFA-E78B-47DD-856C-A20012E88CBD}", false},
    {L"IID_IConfig", L"{0E3C5CDA-9DC9-4A8D-8933-622C59E6B848}", false},
    {L"IID_IQVRLocalize", L"{D31A0816-3A75-468D-B78F-95E23663E511}", false},
    {L"IID_IQVRLogger", L"{73C44446-40D7-4A0F-9E49-261211C4B4F2}", false},
    {L"IID_IWexConfig", L"{F5E12737-CB7D-420A-9212-D2ACF20E1E77}", false},
    {L"IID_IFaxConfig", L"{81BA326C-D99C-46D3-9590-2F4081AB8857}", false},
};

const GuidRow kOtherIds[] = {
    {L"GUID_WEX_PRODUCT", L"{C4C3EE6C-EC97-4063-A41D-45DCBBC6AD13}", false},
    {L"GUID_WEX_PRODUCT_GUID_CSV", L"{C4C3EE6C-EC97-4063-A41D-45DCBBC6AD13}", false},
};

// The numeric identity of a braced text "{8-4-4-4-12}"; the table holds only well-formed texts.
OEMGUID parseBraced(const wchar_t* b)
{
    return plat::com::parseGuid(std::wstring_view(b)).value_or(OEMGUID{});
}

// The brace-initializer text of an identity.
std::wstring initializerOf(const OEMGUID& g, bool lower)
{
    wchar_t buf[128];
    const wchar_t* fmt = lower
                             ? L"{ 0x%08x, 0x%04x, 0x%04x, { 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, "
                               L"0x%02x, 0x%02x } }"
                             : L"{ 0X%08X, 0X%04X, 0X%04X, { 0X%02X, 0X%02X, 0X%02X, 0X%02X, 0X%02X, 0X%02X, "
                               L"0X%02X, 0X%02X } }";
    std::swprintf(buf, 128, fmt, g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Looks a key up in one table (case-insensitively, first match) and fills the output.
template <std::size_t N>
long lookupIn(const GuidRow (&table)[N], const std::wstring& key, _GUID_IN_VARIOUS_FORMATS& out, bool progId)
{
    out.guid = OEMGUID{};
    const std::wstring k = oemtext::lower(key);
    for (const GuidRow& row : table) {
        if (oemtext::lower(row.key) != k)
            continue;
        if (progId) {
            out.strInitializer.clear();
            out.strBraced.clear();
            out.strBare = row.value;
        } else {
            out.guid = parseBraced(row.value);
            out.strInitializer = initializerOf(out.guid, row.lowerInitializer);
            out.strBraced = row.value;
            out.strBare = std::wstring(row.value + 1, std::wcslen(row.value) - 2);
        }
        return 0;
    }
    return E_FAIL;
}

} // namespace

// Dispatches by identity type; other types change nothing.
long COEMManager::GetOEMGUID(enGUIDTYPE type, std::wstring key, _GUID_IN_VARIOUS_FORMATS& out)
{
    switch (type) {
    case enGUIDTYPE_PROGID:
        return GetOEMPROGID(std::move(key), out);
    case enGUIDTYPE_APPID:
        return GetOEMAPPID(std::move(key), out);
    case enGUIDTYPE_LIBID:
        return GetOEMLIBID(std::move(key), out);
    case enGUIDTYPE_CLSID:
        return GetOEMCLSID(std::move(key), out);
    case enGUIDTYPE_IID:
        return GetOEMIID(std::move(key), out);
    case enGUIDTYPE_OTHER:
        return GetOEMOTHERGUID(std::move(key), out);
    default:
        return 0;
    }
}

// ProgIDs.
long COEMManager::GetOEMPROGID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out)
{
    return lookupIn(kProgIds, key, out, true);
}

// Application identities.
long COEMManager::GetOEMAPPID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out)
{
    return lookupIn(kAppIds, key, out, false);
}

// Type-library identities.
long COEMManager::GetOEMLIBID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out)
{
    return lookupIn(kLibIds, key, out, false);
}

// Class identities.
long COEMManager::GetOEMCLSID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out)
{
    return lookupIn(kClsIds, key, out, false);
}

// Interface identities.
long COEMManager::GetOEMIID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out)
{
    return lookupIn(kIids, key, out, false);
}

// Other identities.
long COEMManager::GetOEMOTHERGUID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out)
{
    return lookupIn(kOtherIds, key, out, false);
}
