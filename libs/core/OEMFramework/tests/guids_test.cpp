#include "OEMFramework/COEMManager.h"

#include "plat/text.h"
#include "plat/types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwctype>

namespace {

struct Row {
    enGUIDTYPE type;
    const wchar_t* key;
    const wchar_t* braced;
};

const Row kRows[] = {
    {enGUIDTYPE_APPID, L"APPID_Guidepost2", L"{D2D320CF-86B6-4B44-BE05-048B0EE40B52}"},
    {enGUIDTYPE_APPID, L"APPID_QVRAlertConfig", L"{49844E05-412B-418F-BE8B-13DD363089AF}"},
    {enGUIDTYPE_APPID, L"APPID_QVRConfig", L"{C4353B0D-54C2-43BD-BC3C-9BEE600269BE}"},
    {enGUIDTYPE_APPID, L"APPID_QVRLocalization", L"{7DBF2CAE-A237-4214-AFC9-55B2E8874EA1}"},
    {enGUIDTYPE_APPID, L"APPID_QVRLogger", L"{6D59B1CB-57E8-4675-82E9-BB8F9648A64F}"},
    {enGUIDTYPE_APPID, L"APPID_QVRPCScanConfig", L"{0C7DB511-885D-45C1-8B63-40208F8B3018}"},
    {enGUIDTYPE_APPID, L"APPID_TimerMonitor", L"{C5B7141F-4F68-42E6-A0F0-EDD586644271}"},
    {enGUIDTYPE_APPID, L"APPID_QVRAlert", L"{909CC5AD-CD40-427D-A4C1-4D348D8F3A04}"},
    {enGUIDTYPE_APPID, L"APPID_QVRAlertEx", L"{792554EC-DE55-4c4d-882A-4ECF25EA9CC2}"},
    {enGUIDTYPE_APPID, L"APPID_Novrel", L"{BF661D36-4882-4855-8550-E72027BF229E}"},
    {enGUIDTYPE_APPID, L"APPID_Snaprel", L"{4D09DE2C-B672-4754-B21F-596B7A2DFF92}"},
    {enGUIDTYPE_APPID, L"APPID_Tandry", L"{69F106CE-0F4E-4C60-8DE4-3094F2149C8A}"},
    {enGUIDTYPE_LIBID, L"LIBID_GuidepostLib", L"{A703071F-A8FD-4321-84A6-AD7F304E29D8}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRAlertConfigLib", L"{0604EF9A-30B6-48D3-B03A-C29036170FFD}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRConfigLib", L"{54BC519F-F6E0-45CF-87D1-50798E901DBA}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRLocalizationLib", L"{9FAEB46F-923E-451E-A903-AA131C2A2200}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRLoggerLib", L"{6BD41B77-3F64-40F7-9BF9-5EBE5A8A1A76}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRPCScanConfigLib", L"{3A18ABE9-6DAE-49DE-9F4F-9BDD1F67FF9D}"},
    {enGUIDTYPE_LIBID, L"LIBID_TimerMonitorLib", L"{D1C1E143-53A4-495D-B2FD-38BD75363012}"},
    {enGUIDTYPE_LIBID, L"LIBID_TimerMonitorLib_GUID_CSV", L"{D1C1E143-53A4-495D-B2FD-38BD75363012}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRAlertLib", L"{CD62F3E7-B1F8-4059-A641-3EA60D0BD2EB}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRAlertLib_GUID_CSV", L"{CD62F3E7-B1F8-4059-A641-3EA60D0BD2EB}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRAlertExLib", L"{53ABC5ED-5B49-4969-99D7-6A99C002D9BA}"},
    {enGUIDTYPE_LIBID, L"LIBID_QVRAlertExLib_GUID_CSV", L"{53ABC5ED-5B49-4969-99D7-6A99C002D9BA}"},
    {enGUIDTYPE_LIBID, L"LIBID_NovrelLib", L"{49873F22-E245-485B-B504-852EF44E6A89}"},
    {enGUIDTYPE_LIBID, L"LIBID_NovrelLib_GUID_CSV", L"{49873F22-E245-485B-B504-852EF44E6A89}"},
    {enGUIDTYPE_LIBID, L"LIBID_SnaprelLib", L"{13FBBFC1-BD7B-47D7-9D58-0C4DC1A7CCA5}"},
    {enGUIDTYPE_LIBID, L"LIBID_SnaprelLib_GUID_CSV", L"{13FBBFC1-BD7B-47D7-9D58-0C4DC1A7CCA5}"},
    {enGUIDTYPE_LIBID, L"LIBID_TandryLib", L"{53B035AB-2357-4F36-A487-48A7DEDE092C}"},
    {enGUIDTYPE_LIBID, L"LIBID_TandryLib_GUID_CSV", L"{53B035AB-2357-4F36-A487-48A7DEDE092C}"},
    {enGUIDTYPE_CLSID, L"CLSID_Guidepost2", L"{47A45BC1-0E8E-42EA-AEFB-B17ABC2E1694}"},
    {enGUIDTYPE_CLSID, L"CLSID_QVRAlertSetting", L"{BD5E8FE8-B0B8-4A2F-9F45-FDAACE5F9E3F}"},
    {enGUIDTYPE_CLSID, L"CLSID_ConfigMgr", L"{011AFBE3-91DF-4439-84C1-03EE119462DC}"},
    {enGUIDTYPE_CLSID, L"CLSID_QVRLocalize", L"{399EDBC9-8690-4258-B003-E276A8D4E623}"},
    {enGUIDTYPE_CLSID, L"CLSID_QVRLogger", L"{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}"},
    {enGUIDTYPE_CLSID, L"CLSID_WexConfig", L"{7F926C4C-E728-47F3-B8A8-8D5B900C61B4}"},
    {enGUIDTYPE_CLSID, L"CLSID_QVRFaxConfig", L"{35FBC7EB-76E5-46AA-B6AB-4DB57571ED36}"},
    {enGUIDTYPE_CLSID, L"CLSID_TimerMonitor", L"{F5F4DC78-7A2C-4CC2-B5B8-4DE406C96FDB}"},
    {enGUIDTYPE_CLSID, L"CLSID_TimerMonitor_GUID_CSV", L"{F5F4DC78-7A2C-4CC2-B5B8-4DE406C96FDB}"},
    {enGUIDTYPE_CLSID, L"CLSID_QVRAlert", L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}"},
    {enGUIDTYPE_CLSID, L"CLSID_QVRAlert_GUID_CSV", L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}"},
    {enGUIDTYPE_CLSID, L"CLSID_AlertTaskNotify", L"{43E34B07-D62D-455b-B1F2-7025AA87DEFF}"},
    {enGUIDTYPE_CLSID, L"CLSID_AlertTaskNotify_GUID_CSV", L"{43E34B07-D62D-455b-B1F2-7025AA87DEFF}"},
    {enGUIDTYPE_CLSID, L"CLSID_ALERT_COMPONENT", L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}"},
    {enGUIDTYPE_CLSID, L"CLSID_TavNovrelTaskNotify", L"{A7E1AFE4-2509-44DF-A6D7-9A4518FD8680}"},
    {enGUIDTYPE_CLSID, L"CLSID_TavNovrelTaskNotify_GUID_CSV", L"{A7E1AFE4-2509-44DF-A6D7-9A4518FD8680}"},
    {enGUIDTYPE_CLSID, L"CLSID_TavTaskNotifyCallback", L"{C2998D82-0650-445E-8DD5-24885C9BBDD3}"},
    {enGUIDTYPE_CLSID, L"CLSID_TavTaskNotifyCallback_GUID_CSV", L"{C2998D82-0650-445E-8DD5-24885C9BBDD3}"},
    {enGUIDTYPE_CLSID, L"CLSID_CTandry", L"{04163DC3-4FA8-4A95-820D-03413E562633}"},
    {enGUIDTYPE_CLSID, L"CLSID_CTandry_GUID_CSV", L"{04163DC3-4FA8-4A95-820D-03413E562633}"},
    {enGUIDTYPE_IID, L"IID_IGuidepost2", L"{030E94F1-B684-4A29-9399-7B001F8FA6F5}"},
    {enGUIDTYPE_IID, L"IID_IQVRAlertSetting", L"{2A21CD4A-FE9D-4B4E-898A-D48516A9D1C4}"},
    {enGUIDTYPE_IID, L"IID_IAlertHistoryLog", L"{491F8FFA-E78B-47DD-856C-A20012E88CBD}"},
    {enGUIDTYPE_IID, L"IID_IConfig", L"{0E3C5CDA-9DC9-4A8D-8933-622C59E6B848}"},
    {enGUIDTYPE_IID, L"IID_IQVRLocalize", L"{D31A0816-3A75-468D-B78F-95E23663E511}"},
    {enGUIDTYPE_IID, L"IID_IQVRLogger", L"{73C44446-40D7-4A0F-9E49-261211C4B4F2}"},
    {enGUIDTYPE_IID, L"IID_IWexConfig", L"{F5E12737-CB7D-420A-9212-D2ACF20E1E77}"},
    {enGUIDTYPE_IID, L"IID_IFaxConfig", L"{81BA326C-D99C-46D3-9590-2F4081AB8857}"},
    {enGUIDTYPE_OTHER, L"GUID_WEX_PRODUCT", L"{C4C3EE6C-EC97-4063-A41D-45DCBBC6AD13}"},
    {enGUIDTYPE_OTHER, L"GUID_WEX_PRODUCT_GUID_CSV", L"{C4C3EE6C-EC97-4063-A41D-45DCBBC6AD13}"},
};

const std::pair<const wchar_t*, const wchar_t*> kProgIds[] = {
    {L"PROGID_Guidepost2", L"Guidepost.Guidepost2_CALDER"},
    {L"PROGID_QVRAlertConfig", L"QVRAlertConfig.QVRAlertSetting_CALDER"},
    {L"PROGID_QVRConfig", L"QVR.Config.ConfigMgr_CALDER"},
    {L"PROGID_QVRLocalization", L"QVRLocalization.QVRLocalize_CALDER"},
    {L"PROGID_QVRLogger", L"QVRLogger.QVRLogger_CALDER"},
    {L"PROGID_WexConfig", L"QVRPCScanConfig.WexConfig_CALDER"},
    {L"PROGID_QVRFaxConfig", L"QVRPCScanConfig.FaxConfig_CALDER"},
    {L"PROGID_TimerMonitor", L"TimerMonitor.TimerMonitor_CALDER"},
    {L"PROGID_QVRAlert", L"QVRAlert.QVRAlert_CALDER"},
    {L"PROGID_QVRAlertEx", L"QVRAlertEx.QVRAlertEx_CALDER"},
    {L"PROGID_Novrel", L"Novrel.TavNovrelTaskNotify_CALDER"},
    {L"PROGID_Snaprel", L"Snaprel.TavTaskNotifyCallback_CALDER"},
    {L"PROGID_Tandry", L"CTandry.CTandry_CALDER"},
};

std::wstring toLower(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

std::wstring toUpper(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

// The numeric GUID read back from an initializer text.
OEMGUID fromInitializer(const std::wstring& text)
{
    unsigned d1, d2, d3, b[8];
    std::string t = plat::toUtf8(toLower(text));
    int n = std::sscanf(t.c_str(),
                        "{ 0x%8x, 0x%4x, 0x%4x, { 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x, 0x%2x } }",
                        &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
    EXPECT_EQ(n, 11) << t;
    OEMGUID g;
    g.Data1 = d1;
    g.Data2 = static_cast<std::uint16_t>(d2);
    g.Data3 = static_cast<std::uint16_t>(d3);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<std::uint8_t>(b[i]);
    return g;
}

// The braced text of a numeric GUID, upper case.
std::wstring bracedOf(const OEMGUID& g)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return plat::fromUtf8(buf);
}

} // namespace

TEST(OEMGuids, EveryKeyInItsFourForms)
{
    COEMManager m; // never initialised
    for (const Row& r : kRows) {
        for (const std::wstring& key : {std::wstring(r.key), toLower(r.key), toUpper(r.key)}) {
            _GUID_IN_VARIOUS_FORMATS out;
            ASSERT_EQ(m.GetOEMGUID(r.type, key, out), 0) << plat::toUtf8(key);
            EXPECT_EQ(out.strBraced, r.braced) << plat::toUtf8(key);
            EXPECT_EQ(out.strBare, std::wstring(r.braced).substr(1, 36)) << plat::toUtf8(key);
            EXPECT_EQ(bracedOf(out.guid), toUpper(r.braced)) << plat::toUtf8(key);
            EXPECT_EQ(fromInitializer(out.strInitializer), out.guid) << plat::toUtf8(key);
            bool lowerRow = std::wstring(r.braced).find_first_of(L"abcdef") != std::wstring::npos;
            std::wstring expectCase = lowerRow ? toLower(out.strInitializer) : toUpper(out.strInitializer);
            EXPECT_EQ(out.strInitializer, expectCase) << plat::toUtf8(key);
        }
    }
    for (const auto& [key, progId] : kProgIds) {
        _GUID_IN_VARIOUS_FORMATS out;
        out.strInitializer = L"x";
        out.strBraced = L"y";
        out.guid.Data1 = 7;
        ASSERT_EQ(m.GetOEMGUID(enGUIDTYPE_PROGID, toLower(key), out), 0);
        EXPECT_EQ(out.guid, OEMGUID{});
        EXPECT_EQ(out.strInitializer, L"");
        EXPECT_EQ(out.strBraced, L"");
        EXPECT_EQ(out.strBare, progId);
    }
}

TEST(OEMGuids, ExactInitializerTexts)
{
    COEMManager m;
    struct Case {
        const wchar_t* key;
        const wchar_t* initializer;
    } cases[] = {
        {L"APPID_Guidepost2",
         L"{ 0XD2D320CF, 0X86B6, 0X4B44, { 0XBE, 0X05, 0X04, 0X8B, 0X0E, 0XE4, 0X0B, 0X52 } }"},
        {L"APPID_QVRAlertEx",
         L"{ 0x792554ec, 0xde55, 0x4c4d, { 0x88, 0x2a, 0x4e, 0xcf, 0x25, 0xea, 0x9c, 0xc2 } }"},
        {L"CLSID_AlertTaskNotify",
         L"{ 0x43e34b07, 0xd62d, 0x455b, { 0xb1, 0xf2, 0x70, 0x25, 0xaa, 0x87, 0xde, 0xff } }"},
    };
    for (const Case& c : cases) {
        _GUID_IN_VARIOUS_FORMATS out;
        long hr = std::wstring(c.key).rfind(L"APPID_", 0) == 0 ? m.GetOEMAPPID(c.key, out)
                                                               : m.GetOEMCLSID(c.key, out);
        EXPECT_EQ(hr, 0);
        EXPECT_EQ(out.strInitializer, c.initializer);
    }
    _GUID_IN_VARIOUS_FORMATS logger;
    EXPECT_EQ(m.GetOEMCLSID(L"clsid_qvrlogger", logger), 0);
    EXPECT_EQ(logger.strBraced, L"{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}");
}

TEST(OEMGuids, UnlistedKeysFail)
{
    COEMManager m;
    struct Case {
        enGUIDTYPE type;
        const wchar_t* key;
    } cases[] = {
        {enGUIDTYPE_APPID, L"APPID_TimerMonitor_GUID_CSV"},
        {enGUIDTYPE_CLSID, L"CLSID_QVRLogger "},
        {enGUIDTYPE_IID, L"CLSID_QVRLogger"}, // listed, but under another kind
        {enGUIDTYPE_PROGID, L"PROGID_Unknown"},
        {enGUIDTYPE_OTHER, L""},
    };
    for (const Case& c : cases) {
        _GUID_IN_VARIOUS_FORMATS out;
        out.guid.Data1 = 0x1234;
        out.strBraced = L"kept";
        out.strInitializer = L"kept";
        out.strBare = L"kept";
        EXPECT_EQ(m.GetOEMGUID(c.type, c.key, out), E_FAIL) << plat::toUtf8(c.key);
        EXPECT_EQ(out.guid, OEMGUID{});
        EXPECT_EQ(out.strBraced, L"kept");
        EXPECT_EQ(out.strInitializer, L"kept");
        EXPECT_EQ(out.strBare, L"kept");
    }
    _GUID_IN_VARIOUS_FORMATS untouched;
    untouched.guid.Data1 = 0x1234;
    untouched.strBare = L"kept";
    EXPECT_EQ(m.GetOEMGUID(static_cast<enGUIDTYPE>(7), L"CLSID_QVRLogger", untouched), 0);
    EXPECT_EQ(untouched.guid.Data1, 0x1234u);
    EXPECT_EQ(untouched.strBare, L"kept");
}
