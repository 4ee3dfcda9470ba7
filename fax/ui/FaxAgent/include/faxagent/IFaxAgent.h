// The fax user classes as their clients call them: the fax user (class FaxAgent in FaxAgent.so) with
// its three dual interfaces in their slot order, its two event interfaces and the type library's
// table.
#pragma once

#include <faxcore/TelvoTypes.h>

#include <plat/com.h>
#include <plat/com_enum.h>
#include <plat/com_typelib.h>
#include <plat/variant.h>

inline constexpr CLSID CLSID_FaxAgent = plat::com::guid("{9BE107FD-619A-44E2-8FD2-03B5FCCEA7FE}");
inline constexpr GUID LIBID_FaxAgentLib = plat::com::guid("{422A33DE-ABA1-458D-9AD8-972E1DE68077}");
inline constexpr IID DIID__IFaxAgentEvents = plat::com::guid("{595E46E7-93E6-498F-88FE-4AC45A35E87C}");
inline constexpr IID DIID__IFaxAgent2Events = plat::com::guid("{11A2D5EA-5CB3-4CDD-9F58-FAAC43FF6E20}");

// E_FE_PRINTER_NOT_FOUND, E_FE_INCOMPLETEPRINTING, S_FE_CANCELED and S_FE_FINISHED, FaxProgressTypes
// and NetDeviceProperties are the fax engine's, whose values the type library repeats.

inline constexpr DISPID DISPID_FAX_PRINTED = 1;
inline constexpr DISPID DISPID_FAX_SENT = 2;
inline constexpr DISPID DISPID_PROGRESS = 3;

// The driver by which fax printers are known (in any letter case) and the fax printer's port.
inline constexpr wchar_t kFaxAgentDriverName[] = L"CALDER PC Fax";
inline constexpr wchar_t kFaxAgentPortName[] = L"CALDER PC Fax Port";

// Select a fax printer, fill the document list and print it as one compound fax job.
struct IFaxAgent : IDispatch {
    static constexpr IID iid = plat::com::guid("{9E5CD974-89DE-4D80-A7C3-4F868AFACFB9}");
    // The names of the fax printers; *ppUnknown must be null on entry.
    virtual HRESULT EnumFaxPrinterDrivers(IEnumString** ppUnknown) = 0;
    // Selects a fax printer by its exact name.
    virtual HRESULT SelectPrinter(const BSTR& strPrinterName) = 0;
    virtual HRESULT ClearFileList() = 0;
    virtual HRESULT AddFile(const BSTR& strFileName) = 0;
    // Prints the list on the caller's thread.
    virtual HRESULT Print() = 0;
    // Prints the list on a thread of its own; OnFaxPrinted ends it.
    virtual HRESULT StartPrinting() = 0;
    virtual HRESULT CancelPrinting() = 0;

protected:
    ~IFaxAgent() = default;
};

// The same list handling for automation clients, with sending by the client itself.
struct IFaxAgent2 : IDispatch {
    static constexpr IID iid = plat::com::guid("{A481C48B-133A-4DB4-9A8A-E680F2C61756}");
    virtual HRESULT EnumFaxPrinterDrivers(IEnumString** ppUnknown) = 0;
    virtual HRESULT SelectPrinter(const BSTR& strPrinterName) = 0;
    virtual HRESULT ClearFileList() = 0;
    virtual HRESULT AddFile(const BSTR& strFileName) = 0;
    virtual HRESULT StartPrinting() = 0;
    virtual HRESULT CancelPrinting() = 0;
    // The fax printers as an array of names (null when there is none); *ppsaPrinters must be null.
    virtual HRESULT GetFaxPrinterDrivers(SAFEARRAY** ppsaPrinters) = 0;
    virtual HRESULT ClearRecipientList() = 0;
    // E_INVALIDARG for a number that is not one.
    virtual HRESULT AddRecipient(const BSTR& strNumber) = 0;
    virtual HRESULT SetCredentials(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup) = 0;
    // Sends the printed fax to the recipients; OnFaxSent2 ends it.
    virtual HRESULT StartSending(LONG bHighQuality) = 0;
    virtual HRESULT CancelSending() = 0;
    // Deletes the printed fax at the fax server.
    virtual HRESULT DestroySelectedFax() = 0;
    // Leaves out the send dialog after printing.
    virtual HRESULT HideUI(LONG bHide) = 0;

protected:
    ~IFaxAgent2() = default;
};

// The device behind a fax printer's port.
struct IPortConfig : IDispatch {
    static constexpr IID iid = plat::com::guid("{E5E77562-60FE-4DA0-A86E-F6F04ACB784F}");
    // Whether the port sends to a network device (1) or a local one (0), and the device's address.
    virtual HRESULT GetConnection(const BSTR& strPrinterName, LONG* pbNetwork, BSTR* pbstrAddressOrName) = 0;
    // Points the port at a network address (bNetwork 1) or at the local device (0).
    virtual HRESULT SetConnection(const BSTR& strPrinterName, LONG bNetwork,
                                  const BSTR& strAddressOrName) = 0;
    // Asks the fax server whether a device answers there.
    virtual HRESULT CheckConnection(const BSTR& strPrinterName, LONG bNetwork,
                                    const BSTR& strAddressOrName) = 0;
    // The fax printers' driver name and default port name.
    virtual HRESULT GetDriverDefaults(BSTR* pbstrDriverName, BSTR* pbstrPortName) = 0;

protected:
    ~IPortConfig() = default;
};

inline const plat::com::InterfaceInfo kIFaxAgentInfo{
    L"IFaxAgent",
    IFaxAgent::iid,
    L"IFaxAgent Interface",
    {{L"EnumFaxPrinterDrivers",
      0x60020000,
      {{L"ppUnknown", VT_UNKNOWN, true}},
      L"method EnumFaxPrinterDrivers"},
     {L"SelectPrinter", 0x60020001, {{L"strPrinterName", VT_BSTR}}, L"method SelectPrinter"},
     {L"ClearFileList", 0x60020002, {}, L"method ClearFileList"},
     {L"AddFile", 0x60020003, {{L"strFileName", VT_BSTR}}, L"method AddFile"},
     {L"Print", 0x60020004, {}, L"method Print"},
     {L"StartPrinting", 0x60020005, {}, L"method StartPrinting"},
     {L"CancelPrinting", 0x60020006, {}, L"method CancelPrinting"}}};

inline const plat::com::InterfaceInfo kIFaxAgent2Info{
    L"IFaxAgent2",
    IFaxAgent2::iid,
    L"Interface is designed for usage in VB and VBA applications",
    {{L"EnumFaxPrinterDrivers",
      0x60020000,
      {{L"ppUnknown", VT_UNKNOWN, true}},
      L"method EnumFaxPrinterDrivers"},
     {L"SelectPrinter", 0x60020001, {{L"strPrinterName", VT_BSTR}}, L"method SelectPrinter"},
     {L"ClearFileList", 0x60020002, {}, L"method clears list of files filled by AddFile"},
     {L"AddFile",
      0x60020003,
      {{L"strFileName", VT_BSTR}},
      L"method adds file to list for printing using Windows Shell (ShellExecuteEx) after call to "
      L"StartPrinting"},
     {L"StartPrinting",
      0x60020004,
      {},
      L"Method initiates printing files from list formed by AddFile. When printing finishes "
      L"IFaxAgent2Events.OnFaxPrinted2 will be called."},
     {L"CancelPrinting",
      0x60020005,
      {},
      L"Method cancels printing. IFaxAgent2Events.OnFaxPrinted2 will return S_FE_CANCELED=0x00405081"},
     {L"GetFaxPrinterDrivers",
      0x60020006,
      {{L"ppsaPrinters", VT_ARRAY | VT_BSTR, true}},
      L"method rerteives the list of printer drivers instanses including both ones installed locally and "
      L"connections to the ones network shared"},
     {L"ClearRecipientList", 0x60020007, {}, L"method clears the list filled by AddRecipient"},
     {L"AddRecipient",
      0x60020008,
      {{L"strNumber", VT_BSTR}},
      L"method adds phone number to the internal list. In case of invalid number format E_INVALIDARG will be "
      L"returned"},
     {L"SetCredentials",
      0x60020009,
      {{L"bstrName", VT_BSTR}, {L"bstrPass", VT_BSTR}, {L"bGroup", VT_I4}},
      L"method specifies credentials for connection to device."},
     {L"StartSending",
      0x6002000A,
      {{L"bHighQuality", VT_I4}},
      L"method starts sending fax message generated during execution call IFaxAgent2StartPrinting ... "
      L"IFaxAgent2Events.OnFaxPrinted2"},
     {L"CancelSending",
      0x6002000B,
      {},
      L"Method cancels sending. IFaxAgent2Events.OnFaxSent2 will return S_FE_CANCELED=0x00405081"},
     {L"DestroySelectedFax",
      0x6002000C,
      {},
      L"Method deletes fax message generated during execution call IFaxAgent2StartPrinting ... "
      L"IFaxAgent2Events.OnFaxPrinted2"},
     {L"HideUI",
      0x6002000D,
      {{L"bHide", VT_I4}},
      L"Method supresses Fax Options dialog popup. Must be called before StartPrinting if StartSending is "
      L"going to be invoked later"}}};

inline const plat::com::InterfaceInfo kIPortConfigInfo{
    L"IPortConfig",
    IPortConfig::iid,
    L"Interface is designed for changing device assigned for to the instance of printer driver",
    {{L"GetConnection",
      0x60020000,
      {{L"strPrinterName", VT_BSTR}, {L"pbNetwork", VT_I4, true}, {L"pbstrAddressOrName", VT_BSTR, true}},
      L"method GetConnection retreives the connection setting from the registry. Use EnumFaxPrinterDrivers "
      L"to get "
      L"printer name."},
     {L"SetConnection",
      0x60020001,
      {{L"strPrinterName", VT_BSTR}, {L"bNetwork", VT_I4}, {L"strAddressOrName", VT_BSTR}},
      L"method SetConnection changes the connection setting from the registry without validation"},
     {L"CheckConnection",
      0x60020002,
      {{L"strPrinterName", VT_BSTR}, {L"bNetwork", VT_I4}, {L"strAddressOrName", VT_BSTR}},
      L"method CheckConnection tries to establish the connection. Use it to validate address before changing "
      L"the "
      L"connection."},
     {L"GetDriverDefaults",
      0x60020003,
      {{L"pbstrDriverName", VT_BSTR, true}, {L"pbstrPortName", VT_BSTR, true}},
      L"method GetDriverDefaults retreives default names of driver name and port"}}};

inline const plat::com::InterfaceInfo kIFaxAgentEventsInfo{
    L"_IFaxAgentEvents",
    DIID__IFaxAgentEvents,
    L"_IFaxAgentEvents Interface",
    {{L"OnFaxPrinted", DISPID_FAX_PRINTED, {{L"hResult", VT_UI4}, {L"dwFaxID", VT_UI4}}},
     {L"OnProgress", DISPID_PROGRESS, {{L"lOperation", VT_I4}, {L"lCompleted", VT_I4}, {L"lTotal", VT_I4}}},
     {L"OnFaxSent", DISPID_FAX_SENT, {{L"hResult", VT_I4}}}}};

inline const plat::com::InterfaceInfo kIFaxAgent2EventsInfo{
    L"_IFaxAgent2Events",
    DIID__IFaxAgent2Events,
    L"Interface is designed for callback events to VB and VBA applications",
    {{L"OnFaxPrinted2", DISPID_FAX_PRINTED, {{L"hResult", VT_I4}, {L"dwFaxID", VT_I4}}},
     {L"OnProgress2", DISPID_PROGRESS, {{L"lOperation", VT_I4}, {L"lCompleted", VT_I4}, {L"lTotal", VT_I4}}},
     {L"OnFaxSent2", DISPID_FAX_SENT, {{L"hResult", VT_I4}}}}};

inline const plat::com::TypeLibInfo kFaxAgentLib{
    L"FaxAgentLib",
    LIBID_FaxAgentLib,
    L"1.0",
    1033,
    L"CALDER PC Fax FaxAgent 1.0 Type Library",
    {&kIFaxAgentInfo, &kIFaxAgent2Info, &kIPortConfigInfo, &kIFaxAgentEventsInfo, &kIFaxAgent2EventsInfo},
    {{L"FaxAgent", CLSID_FaxAgent, L"FaxAgent Class", IFaxAgent2::iid, DIID__IFaxAgent2Events}}};
