// The fax user UI class (FaxAgentUI.so) as its clients call it: the "Send by Fax" dialog for a
// caller's documents, shown modally over the caller's window.
#pragma once

#include <plat/com.h>
#include <plat/com_typelib.h>
#include <plat/variant.h>

#include <cstdint>

inline constexpr CLSID CLSID_FaxAgentUI = plat::com::guid("{7058C8BD-1DF2-46C6-A2B7-42FBBC9751EE}");
inline constexpr GUID LIBID_FaxAgentUILib = plat::com::guid("{6C78DB12-8701-4FC3-92CA-8DE3BABB3D46}");

// A window handle as the interface passes it: an X11 window id, or 0 for none.
using OLE_HANDLE = std::uint32_t;

enum ShowDialogFlags : ULONG {
    ShowDialogFlag_NoHelp = 1,
    ShowDialogFlag_NoPrinterSelection = 2,
    ShowDialogFlag_NoChangeFiles = 4,
    ShowDialogFlag_ALL = 7,
};

// The dialog's end codes besides IDOK and IDCANCEL.
inline constexpr ULONG kFaxDialogClosed = 208;
inline constexpr ULONG kFaxDialogNotCreated = 0xFFFFFFFFu;

struct IFaxAgentUI : IDispatch {
    static constexpr IID iid = plat::com::guid("{943F7559-D7D7-49E4-ADD2-8C1ED9B5351E}");
    // ShowDialogEx(hwnd, 0, null, null, pulRes).
    virtual HRESULT ShowDialog(OLE_HANDLE hwnd, ULONG* pulRes) = 0;
    // Shows the dialog with the flags, the preselected printer (none when null or empty) and the
    // files from the array's lower bound up to, not including, its upper bound.
    virtual HRESULT ShowDialogEx(OLE_HANDLE hwnd, ULONG dwFlags, const BSTR& strPrinter, const SAFEARRAY* psaFiles,
                                 ULONG* pulRes) = 0;

protected:
    ~IFaxAgentUI() = default;
};

inline const plat::com::InterfaceInfo kIFaxAgentUIInfo{
    L"IFaxAgentUI",
    IFaxAgentUI::iid,
    L"ISendFax Interface",
    {{L"ShowDialog", 1, {{L"hwnd", VT_UI4}, {L"pulRes", VT_UI4, true}}, L"method ShowDialog"},
     {L"ShowDialogEx",
      2,
      {{L"hwnd", VT_UI4},
       {L"dwFlags", VT_UI4},
       {L"strPrinter", VT_BSTR},
       {L"psaFiles", VT_ARRAY | VT_BSTR},
       {L"pulRes", VT_UI4, true}},
      L"method ShowDialogEx"}}};

inline const plat::com::TypeLibInfo kFaxAgentUILib{L"FaxAgentUILib",
                                                  LIBID_FaxAgentUILib,
                                                  L"1.0",
                                                  1033,
                                                  L"FaxAgentUI 1.0 Type Library",
                                                  {&kIFaxAgentUIInfo},
                                                  {{L"FaxAgentUI", CLSID_FaxAgentUI, L"FaxAgentUI Class",
                                                    IFaxAgentUI::iid, std::nullopt}}};
