// The localization server's interface and class identity.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

// The string modules; a module flag is their OR, and bit 0x80 switches on string collection. Both
// enumerations are 32-bit integers, as callers pass any value.
enum ENUM_QVR_LOC_MODULE : int { APP = 1, SM = 2, PSU = 4, SCAN_SM = 8 };

// Who is calling the server.
enum tagLocalizationClientType : int {
    LOCALIZATION_CLIENT_TYPE_UNKNOWN = 0,
    LOCALIZATION_CLIENT_TYPE_SETUP = 1,
    LOCALIZATION_CLIENT_TYPE_QVRAPP = 2,
    LOCALIZATION_CLIENT_TYPE_ORDERSUPPLIES = 3,
    LOCALIZATION_CLIENT_TYPE_QVRALERT = 4,
};

struct IQVRLocalize_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{D31A0816-3A75-468D-B78F-95E23663E511}");
    // Initialises the modules for the user-interface language (DISPID 1).
    virtual HRESULT Initialize(int moduleFlag, LONG doCache) = 0;
    // Initialises the modules for the locale (DISPID 2).
    virtual HRESULT InitializeWithLocale(int moduleFlag, LONG doCache, const BSTR& localeId) = 0;
    // Forgets the initialisation (DISPID 3).
    virtual HRESULT UnInitialize() = 0;
    // The translation of an English text (DISPID 4).
    virtual HRESULT GetString(const BSTR& enStr, BSTR* localStr) = 0;
    // The translation of an English text for a locale (DISPID 5).
    virtual HRESULT GetStringForLocale(const BSTR& localId, const BSTR& enStr, BSTR* localStr) = 0;
    // The translation of an English text from one module (DISPID 6).
    virtual HRESULT GetStringFromModule(int moduleId, const BSTR& enStr, BSTR* localStr) = 0;
    // The translation from one module for a locale (DISPID 7).
    virtual HRESULT GetStringFromModuelAndLocale(int moduleId, const BSTR& localId, const BSTR& enStr,
                                                 BSTR* localStr) = 0;
    // The locale of the user-interface language (DISPID 8).
    virtual HRESULT GetLocaMUIlID(BSTR* localId) = 0;
    // The language id and locale of the user-interface language (DISPID 9).
    virtual HRESULT GetLocaMUIlIDandLangId(int* iLangId, BSTR* localId) = 0;
    // Moves a module in the search order (DISPID 10).
    virtual HRESULT SetPriority(ENUM_QVR_LOC_MODULE moduleId, int priority) = 0;
    // Runs the install (1) or uninstall step (DISPID 12).
    virtual HRESULT OnInstallUnInstall(int install) = 0;
    // Whether the client type is valid (DISPID 13).
    virtual HRESULT IsClientTypeValid(tagLocalizationClientType clientType) = 0;
    // The calling client's type (DISPID 14, get).
    virtual HRESULT get_clientType(tagLocalizationClientType* clientType) = 0;
    // Sets the calling client's type (DISPID 14, put).
    virtual HRESULT put_clientType(tagLocalizationClientType clientType) = 0;

protected:
    ~IQVRLocalize_CALDER() = default;
};

inline constexpr IID IID_IQVRLocalize_CALDER = IQVRLocalize_CALDER::iid;
inline constexpr CLSID CLSID_QVRLocalize_CALDER = plat::com::guid("{399EDBC9-8690-4258-B003-E276A8D4E623}");
inline constexpr GUID LIBID_QVRLocalizationLib_CALDER =
    plat::com::guid("{9FAEB46F-923E-451E-A903-AA131C2A2200}");

// The interface's members as late-bound callers reach them; a member's one out value is its result
// (GetLocaMUIlIDandLangId gives the locale id).
inline const plat::com::InterfaceInfo kIQVRLocalizeInfo{
    L"IQVRLocalize_CALDER",
    IQVRLocalize_CALDER::iid,
    L"IQVRLocalize Interface",
    {{L"Initialize", 1, {{L"moduleFlag", VT_I4}, {L"doCache", VT_I4}}, L"method Initialize"},
     {L"InitializeWithLocale",
      2,
      {{L"moduleFlag", VT_I4}, {L"doCache", VT_I4}, {L"localeId", VT_BSTR}},
      L"method Initialize2"},
     {L"UnInitialize", 3, {}, L"method UnInitialize"},
     {L"GetString", 4, {{L"enStr", VT_BSTR}, {L"localStr", VT_BSTR, true}}, L"method GetString"},
     {L"GetStringForLocale",
      5,
      {{L"localId", VT_BSTR}, {L"enStr", VT_BSTR}, {L"localStr", VT_BSTR, true}},
      L"method GetString2"},
     {L"GetStringFromModule",
      6,
      {{L"moduleId", VT_I4}, {L"enStr", VT_BSTR}, {L"localStr", VT_BSTR, true}},
      L"method GetString3"},
     {L"GetStringFromModuelAndLocale",
      7,
      {{L"moduleId", VT_I4}, {L"localId", VT_BSTR}, {L"enStr", VT_BSTR}, {L"localStr", VT_BSTR, true}},
      L"method GetString4"},
     {L"GetLocaMUIlID", 8, {{L"localId", VT_BSTR, true}}, L"method GetLocaleID"},
     {L"GetLocaMUIlIDandLangId",
      9,
      {{L"iLangId", VT_I4, true}, {L"localId", VT_BSTR, true}},
      L"method GetLocaleIDandLangId"},
     {L"SetPriority", 10, {{L"moduleId", VT_I4}, {L"priority", VT_I4}}, L"method SetPriority"},
     {L"OnInstallUnInstall", 12, {{L"install", VT_I4}}, L"method OnInstallUnInstall"},
     {L"IsClientTypeValid",
      13,
      {{L"clientType", VT_I4}},
      L"Check if the type of client calling this module is valid."},
     {L"clientType", 14, {{L"clientType", VT_I4, true}}, L"Get the type of client calling this module."},
     {L"clientType", 14, {{L"clientType", VT_I4}}, L"Set the type of client calling this module."}}};

inline const plat::com::TypeLibInfo kQVRLocalizationLib_CALDER{
    L"QVRLocalizationLib_CALDER",
    LIBID_QVRLocalizationLib_CALDER,
    L"1.0",
    1033,
    L"QVRLocalization 1.0 Type Library",
    {&kIQVRLocalizeInfo},
    {{L"QVRLocalize_CALDER", CLSID_QVRLocalize_CALDER, L"QVRLocalize_CALDER Class", IQVRLocalize_CALDER::iid,
      std::nullopt}}};
