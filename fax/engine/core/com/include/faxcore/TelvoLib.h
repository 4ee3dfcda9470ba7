// The fax engine library's COM surface, its type library TelvoLib: the classes FaxPackage, FaxCore
// and DeviceEngine, their interfaces in slot order, the events, the enumerations and the engine's
// result codes, with the member tables that IDispatch and the type information read.
//
// Pointers in LONG_PTR parameters are addresses in the caller's process. BSTR, SAFEARRAY and stream
// arguments passed in stay the caller's; strings, arrays, streams and enumerators handed out become
// the caller's (a SAFEARRAY handed out is the caller's to delete).
#pragma once

#include "faxcore/FaxRecords.h"
#include "faxcore/TelvoTypes.h"

#include "plat/com.h"
#include "plat/com_enum.h"
#include "plat/com_stream.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

#include <cstdint>
#include <vector>

// A signed integer as wide as a pointer.
using LONG_PTR = std::int64_t;

inline constexpr GUID LIBID_TelvoLib = plat::com::guid("{B1D889A4-F4CC-40DD-BA3A-C49C5714CF71}");
inline constexpr CLSID CLSID_FaxPackage = plat::com::guid("{160C823B-D557-47FF-84E7-D500B8960432}");
inline constexpr CLSID CLSID_FaxCore = plat::com::guid("{B8AF3FAD-9C52-446B-9640-014CF71BEF01}");
inline constexpr CLSID CLSID_DeviceEngine = plat::com::guid("{D9BA63DA-E4B8-4393-A5D9-899BD6FE24DA}");

// The messages of IFaxPackageCallback::Callback.
inline constexpr UINT FAXCORE_CALLBACK_PROGRESS = 1;
inline constexpr UINT FAXCORE_CALLBACK_SENT = 2;

// Store, send, resend and read the journal (behaviour of each method in the package).
struct IFaxPackage : IDispatch {
    static constexpr IID iid = plat::com::guid("{5881F998-9342-47CD-996F-91DA092802F4}");
    virtual HRESULT CreateEmptyFaxRecord(ULONG* pID) = 0;
    virtual HRESULT DeleteFaxRecord(ULONG ID) = 0;
    virtual HRESULT GetFirstFaxID(ULONG* pID) = 0;
    virtual HRESULT GetNextFaxID(ULONG ID, ULONG* pID) = 0;
    // The first size bytes of the fax record as a new stream.
    virtual HRESULT GetFaxRecord(ULONG ID, IStream** ppinf, ULONG size) = 0;
    // Stores the record read from the stream.
    virtual HRESULT SetFaxRecord(ULONG ID, IStream* pinfRecord, ULONG size) = 0;
    // ID 0: the whole fax storage.
    virtual HRESULT LockFaxStorage(ULONG ID, ULONG dwTimeoutMS) = 0;
    virtual HRESULT UnlockFaxStorage(ULONG ID) = 0;
    virtual HRESULT CreateEmptyJobRecord(ULONG* pID) = 0;
    virtual HRESULT DeleteJobRecord(ULONG ID) = 0;
    virtual HRESULT GetFirstJobID(ULONG* pID) = 0;
    virtual HRESULT GetNextJobID(ULONG ID, ULONG* pID) = 0;
    virtual HRESULT GetJobRecord(ULONG ID, IStream** ppinf, ULONG size) = 0;
    virtual HRESULT SetJobRecord(ULONG ID, IStream* pinfRecord, ULONG size) = 0;
    virtual HRESULT LockJobStorage(ULONG ID, ULONG dwTimeoutMS) = 0;
    virtual HRESULT UnlockJobStorage(ULONG ID) = 0;
    // The same operations as LockFaxStorage and UnlockFaxStorage.
    virtual HRESULT LockStorage(ULONG ID, ULONG dwTimeoutMS) = 0;
    virtual HRESULT UnlockStorage(ULONG ID) = 0;
    virtual HRESULT ClearFileList() = 0;
    virtual HRESULT AddFile(const BSTR& strFileName) = 0;
    virtual HRESULT StartPrinting() = 0;
    virtual HRESULT Cancel() = 0;
    virtual HRESULT SetCoverPage(IStream* pinfCover) = 0;
    virtual HRESULT RemoveCoverPage() = 0;
    virtual HRESULT AddRecipient(const BSTR& strName, const BSTR& strNumber) = 0;
    virtual HRESULT ClearRecipientList() = 0;
    virtual HRESULT StartSending(LONG bHighQuality) = 0;
    virtual HRESULT StartResending(SAFEARRAY* saJobIDs) = 0;
    virtual HRESULT SelectFax(ULONG FaxID) = 0;
    virtual HRESULT DestroySelectedFax() = 0;
    virtual HRESULT SelectDevice(const BSTR& bstrDeviceName) = 0;
    virtual HRESULT QueryJournal() = 0;
    virtual HRESULT EnableDebugTrace(LONG bEnabled) = 0;
    virtual HRESULT EnableInternalPrinting(LONG bEnabled) = 0;
    virtual HRESULT GetNetworkFaxLocationDescription(const BSTR& bstrDeviceName, BSTR* pbstrLocation,
                                                     BSTR* pbstrDescription) = 0;
    virtual HRESULT ProcessPrintJobFile(const BSTR& strFileName, ULONG* pID) = 0;

protected:
    ~IFaxPackage() = default;
};

struct IFaxPackage2 : IFaxPackage {
    static constexpr IID iid = plat::com::guid("{A5842B0A-DD69-4343-894B-7020DC1CCCBB}");
    // Pairs of job identifier and state.
    virtual HRESULT QueryJournalFast(const BSTR& bstrDeviceName, SAFEARRAY** ppsaIDsAndStates) = 0;
    virtual HRESULT QueryJournalSlow(const BSTR& bstrDeviceName, SAFEARRAY** ppsaIDsAndStates) = 0;
    virtual HRESULT AddReceivedFax(const BSTR& bstrImageFile, ULONG* pdwFaxID, ULONG* pdwJobID) = 0;

protected:
    ~IFaxPackage2() = default;
};

struct IFaxPackage3 : IFaxPackage2 {
    static constexpr IID iid = plat::com::guid("{A703EB9F-2DCA-46F7-A477-2CA538BC130A}");
    virtual HRESULT CheckCredentials(const BSTR& bstrDeviceName, const BSTR& bstrName,
                                     const BSTR& bstrPass) = 0;
    virtual HRESULT SetCredentials(const BSTR& bstrName, const BSTR& bstrPass) = 0;

protected:
    ~IFaxPackage3() = default;
};

struct IFaxPackage4 : IFaxPackage3 {
    static constexpr IID iid = plat::com::guid("{017D803F-A44A-4E2D-9624-B32A51661329}");
    virtual HRESULT CheckCredentials2(const BSTR& bstrDeviceName, const BSTR& bstrName, const BSTR& bstrPass,
                                      LONG bGroup) = 0;
    virtual HRESULT SetCredentials2(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup) = 0;

protected:
    ~IFaxPackage4() = default;
};

// The SNMP community an object uses toward devices.
struct ICommunity : IUnknown {
    static constexpr IID iid = plat::com::guid("{ED539853-6F68-48B8-879D-18F505452828}");
    virtual HRESULT SetCommunityName(const BSTR& bstrCommunity) = 0;

protected:
    ~ICommunity() = default;
};

// What an engine object tells the package that owns it (FAXCORE_CALLBACK_PROGRESS, _SENT).
struct IFaxPackageCallback : IUnknown {
    static constexpr IID iid = plat::com::guid("{AA09F025-83DA-46CB-A803-49DED6BC4291}");
    virtual HRESULT Callback(UINT uMsg, LONG wParam, ULONG dwParam) = 0;

protected:
    ~IFaxPackageCallback() = default;
};

inline constexpr IID DIID__IFaxPackageEvents = plat::com::guid("{17E24F5F-C116-4882-8CCC-7E754D71EF4E}");
inline constexpr IID DIID__ITelvoManagerEvents = plat::com::guid("{DE1B38E3-C5CD-4966-9112-EC1BFDE9ACC9}");

// The engine's send context. ClearFileList, AddFile, SetCoverPage and RemoveCoverPage answer
// E_NOTIMPL; SetCallback keeps the pointer without a reference.
struct IFaxCore : IUnknown {
    static constexpr IID iid = plat::com::guid("{A2841CF5-B97F-41D1-8051-A117F0A6D695}");
    virtual HRESULT ClearFileList() = 0;
    virtual HRESULT AddFile(const BSTR& strFileName) = 0;
    virtual HRESULT Cancel() = 0;
    virtual HRESULT SetCoverPage(LONG_PTR lpCover) = 0;
    virtual HRESULT RemoveCoverPage() = 0;
    virtual HRESULT AddRecipient(const BSTR& strName, const BSTR& strNumber) = 0;
    virtual HRESULT ClearRecipientList() = 0;
    virtual HRESULT SetQuality(ULONG dwQuality) = 0;
    virtual HRESULT StartSending() = 0;
    // lParam: the address of an array of dwCount job identifiers.
    virtual HRESULT StartResending(LONG_PTR lParam, ULONG dwCount) = 0;
    virtual HRESULT SelectFax(ULONG FaxID) = 0;
    virtual HRESULT DestroySelectedFax() = 0;
    // The same operation as IFaxHelper::SelectDevice.
    virtual HRESULT SelectDevice(const BSTR& bstrDeviceName) = 0;
    virtual HRESULT SetCallback(IFaxPackageCallback* pinf) = 0;

protected:
    ~IFaxCore() = default;
};

// Record storage. p: the address of a record buffer, size its length in bytes.
struct IFaxStorage : IUnknown {
    static constexpr IID iid = plat::com::guid("{047C4F9D-4E98-4A63-AB50-CE0CD08CE2AE}");
    virtual HRESULT CreateEmptyFaxRecord(ULONG* pID) = 0;
    virtual HRESULT DeleteFaxRecord(ULONG ID) = 0;
    virtual HRESULT GetFirstFaxID(ULONG* pID) = 0;
    virtual HRESULT GetNextFaxID(ULONG ID, ULONG* pID) = 0;
    virtual HRESULT GetFaxRecord(ULONG ID, LONG_PTR p, ULONG size) = 0;
    virtual HRESULT SetFaxRecord(ULONG ID, LONG_PTR p, ULONG size) = 0;
    virtual HRESULT LockFaxStorage(ULONG ID, ULONG dwTimeoutMS) = 0;
    virtual HRESULT UnlockFaxStorage(ULONG ID) = 0;
    virtual HRESULT CreateEmptyJobRecord(ULONG* pID) = 0;
    virtual HRESULT DeleteJobRecord(ULONG ID) = 0;
    virtual HRESULT GetFirstJobID(ULONG* pID) = 0;
    virtual HRESULT GetNextJobID(ULONG ID, ULONG* pID) = 0;
    virtual HRESULT GetJobRecord(ULONG ID, LONG_PTR p, ULONG size) = 0;
    virtual HRESULT SetJobRecord(ULONG ID, LONG_PTR p, ULONG size) = 0;
    virtual HRESULT LockJobStorage(ULONG ID, ULONG dwTimeoutMS) = 0;
    virtual HRESULT UnlockJobStorage(ULONG ID) = 0;
    virtual HRESULT LockStorage(ULONG ID, ULONG dwTimeoutMS) = 0;
    virtual HRESULT UnlockStorage(ULONG ID) = 0;

protected:
    ~IFaxStorage() = default;
};

struct IFaxHelper : IUnknown {
    static constexpr IID iid = plat::com::guid("{E1298A14-B3E9-42DD-B923-4E9CE2C6CE42}");
    // pData: the mapped print-job file; pPageOffsets: an array of PageCount page offsets.
    virtual HRESULT ProcessPrintJobFile(LONG_PTR pData, ULONG dwDataSize, LONG_PTR pPageOffsets,
                                        LONG PageCount, ULONG* pdwFaxID) = 0;
    virtual HRESULT SendFax(ULONG FaxID) = 0;
    virtual HRESULT ResendJob(ULONG JobID) = 0;
    virtual HRESULT QueryJournal() = 0;
    virtual HRESULT SelectDevice(const BSTR& bstrDeviceName) = 0;

protected:
    ~IFaxHelper() = default;
};

struct IFaxJournal : IUnknown {
    static constexpr IID iid = plat::com::guid("{1EFD1569-77F5-4FFC-A19D-B7BCA2B683A6}");
    virtual HRESULT QueryJournalFast(const BSTR& bstrDeviceName, ULONG* pdwJobIDs, ULONG* pdwStates,
                                     ULONG* pdwCount) = 0;
    virtual HRESULT QueryJournalSlow(const BSTR& bstrDeviceName, ULONG* pdwJobIDs, ULONG* pdwStates,
                                     ULONG* pdwCount) = 0;

protected:
    ~IFaxJournal() = default;
};

struct IFaxReceive : IUnknown {
    static constexpr IID iid = plat::com::guid("{295D9616-15B2-4CF7-8F85-E6D5C192751D}");
    virtual HRESULT AddReceivedFax(const BSTR& bstrImageFile, ULONG* pdwFaxID, ULONG* pdwJobID) = 0;

protected:
    ~IFaxReceive() = default;
};

struct IFaxAuth : IUnknown {
    static constexpr IID iid = plat::com::guid("{03BD79BA-AF47-452C-9D4A-9D23114269EF}");
    virtual HRESULT CheckCredentials(const BSTR& bstrDeviceName, const BSTR& bstrName, const BSTR& bstrPass,
                                     LONG bGroup) = 0;
    virtual HRESULT SetCredentials(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup) = 0;

protected:
    ~IFaxAuth() = default;
};

// The fax devices attached by USB.
struct ILocFaxManager : IDispatch {
    static constexpr IID iid = plat::com::guid("{747F9441-0A61-445C-AEC8-7B2CF3F06CAC}");
    virtual HRESULT EnumLocalFaxes(IEnumString** pEnum) = 0;
    virtual HRESULT GetLocalFaxInfo(const BSTR& bstrPortFileName, BSTR* pbstrManufacturer,
                                    BSTR* pbstrModelName, BSTR* pbstrDeviceID, BSTR* pbstrPortName,
                                    unsigned short* pwVID, unsigned short* pwPID) = 0;
    virtual HRESULT GetLocalFaxProperty(const BSTR& bstrPortFileName, ULONG dwPropertyID,
                                        BSTR* pbstrValue) = 0;

protected:
    ~ILocFaxManager() = default;
};

// Fax devices on the network.
struct ITelvoManager : IDispatch {
    static constexpr IID iid = plat::com::guid("{EC1187A3-2C0D-43B2-840B-48BAEB6FEA3E}");
    virtual HRESULT QueryDeviceInfo(const BSTR& bstrAddress, BSTR* pbstrModel, BSTR* pbstrDeviceID) = 0;
    virtual HRESULT StartSearch(ULONG dwFlags) = 0;
    virtual HRESULT CancelSearch() = 0;
    virtual HRESULT GetDeviceProperty(const BSTR& bstrAddress, ULONG dwPropertyID, BSTR* pbstrValue) = 0;

protected:
    ~ITelvoManager() = default;
};

inline constexpr IID IID_IFaxPackage = IFaxPackage::iid;
inline constexpr IID IID_IFaxPackage2 = IFaxPackage2::iid;
inline constexpr IID IID_IFaxPackage3 = IFaxPackage3::iid;
inline constexpr IID IID_IFaxPackage4 = IFaxPackage4::iid;
inline constexpr IID IID_ICommunity = ICommunity::iid;
inline constexpr IID IID_IFaxPackageCallback = IFaxPackageCallback::iid;
inline constexpr IID IID_IFaxCore = IFaxCore::iid;
inline constexpr IID IID_IFaxStorage = IFaxStorage::iid;
inline constexpr IID IID_IFaxHelper = IFaxHelper::iid;
inline constexpr IID IID_IFaxJournal = IFaxJournal::iid;
inline constexpr IID IID_IFaxReceive = IFaxReceive::iid;
inline constexpr IID IID_IFaxAuth = IFaxAuth::iid;
inline constexpr IID IID_ILocFaxManager = ILocFaxManager::iid;
inline constexpr IID IID_ITelvoManager = ITelvoManager::iid;

template <> struct plat::com::InterfaceBase<IFaxPackage2> {
    using type = IFaxPackage;
};
template <> struct plat::com::InterfaceBase<IFaxPackage3> {
    using type = IFaxPackage2;
};
template <> struct plat::com::InterfaceBase<IFaxPackage4> {
    using type = IFaxPackage3;
};

namespace faxcore_detail {
// The members of a chain: the base's followed by the level's own.
inline std::vector<plat::com::MemberInfo>
join(std::initializer_list<const std::vector<plat::com::MemberInfo>*> parts)
{
    std::vector<plat::com::MemberInfo> out;
    for (const auto* p : parts)
        out.insert(out.end(), p->begin(), p->end());
    return out;
}
} // namespace faxcore_detail

// The members of the interfaces, cumulative along each chain, as IDispatch and the type library read them.

inline const std::vector<plat::com::MemberInfo> kFaxPackageMembers{
    {L"CreateEmptyFaxRecord", 0x60020000, {{L"pID", VT_UI4, true}}, L"method CreateEmptyFaxRecord"},
    {L"DeleteFaxRecord", 0x60020001, {{L"ID", VT_UI4}}, L"method DeleteFaxRecord"},
    {L"GetFirstFaxID", 0x60020002, {{L"pID", VT_UI4, true}}, L"method GetFirstFaxID"},
    {L"GetNextFaxID", 0x60020003, {{L"ID", VT_UI4}, {L"pID", VT_UI4, true}}, L"method GetNextFaxID"},
    {L"GetFaxRecord",
     0x60020004,
     {{L"ID", VT_UI4}, {L"ppinf", VT_UNKNOWN, true}, {L"size", VT_UI4}},
     L"method GetFaxRecord"},
    {L"SetFaxRecord",
     0x60020005,
     {{L"ID", VT_UI4}, {L"pinfRecord", VT_UNKNOWN}, {L"size", VT_UI4}},
     L"method SetFaxRecord"},
    {L"LockFaxStorage", 0x60020006, {{L"ID", VT_UI4}, {L"dwTimeoutMS", VT_UI4}}, L"method LockFaxStorage"},
    {L"UnlockFaxStorage", 0x60020007, {{L"ID", VT_UI4}}, L"method UnlockFaxStorage"},
    {L"CreateEmptyJobRecord", 0x60020008, {{L"pID", VT_UI4, true}}, L"method CreateEmptyJobRecord"},
    {L"DeleteJobRecord", 0x60020009, {{L"ID", VT_UI4}}, L"method DeleteJobRecord"},
    {L"GetFirstJobID", 0x6002000A, {{L"pID", VT_UI4, true}}, L"method GetFirstJobID"},
    {L"GetNextJobID", 0x6002000B, {{L"ID", VT_UI4}, {L"pID", VT_UI4, true}}, L"method GetNextJobID"},
    {L"GetJobRecord",
     0x6002000C,
     {{L"ID", VT_UI4}, {L"ppinf", VT_UNKNOWN, true}, {L"size", VT_UI4}},
     L"method GetJobRecord"},
    {L"SetJobRecord",
     0x6002000D,
     {{L"ID", VT_UI4}, {L"pinfRecord", VT_UNKNOWN}, {L"size", VT_UI4}},
     L"method SetJobRecord"},
    {L"LockJobStorage", 0x6002000E, {{L"ID", VT_UI4}, {L"dwTimeoutMS", VT_UI4}}, L"method LockJobStorage"},
    {L"UnlockJobStorage", 0x6002000F, {{L"ID", VT_UI4}}, L"method UnlockJobStorage"},
    {L"LockStorage", 0x60020010, {{L"ID", VT_UI4}, {L"dwTimeoutMS", VT_UI4}}, L"method LockStorage"},
    {L"UnlockStorage", 0x60020011, {{L"ID", VT_UI4}}, L"method UnlockStorage"},
    {L"ClearFileList", 0x60020012, {}, L"method ClearFileList"},
    {L"AddFile", 0x60020013, {{L"strFileName", VT_BSTR}}, L"method AddFile"},
    {L"StartPrinting", 0x60020014, {}, L"method StartPrinting"},
    {L"Cancel", 0x60020015, {}, L"method Cancel"},
    {L"SetCoverPage", 0x60020016, {{L"pinfCover", VT_UNKNOWN}}, L"method SetCoverPage"},
    {L"RemoveCoverPage", 0x60020017, {}, L"method RemoveCoverPage"},
    {L"AddRecipient", 0x60020018, {{L"strName", VT_BSTR}, {L"strNumber", VT_BSTR}}, L"method AddRecipient"},
    {L"ClearRecipientList", 0x60020019, {}, L"method ClearRecipientList"},
    {L"StartSending", 0x6002001A, {{L"bHighQuality", VT_I4}}, L"method StartSending"},
    {L"StartResending", 0x6002001B, {{L"saJobIDs", VT_ARRAY | VT_UI4}}, L"method StartResending"},
    {L"SelectFax", 0x6002001C, {{L"FaxID", VT_UI4}}, L"method SelectFax"},
    {L"DestroySelectedFax", 0x6002001D, {}, L"method DestroySelectedFax"},
    {L"SelectDevice", 0x6002001E, {{L"bstrDeviceName", VT_BSTR}}, L"method SelectDevice"},
    {L"QueryJournal", 0x6002001F, {}, L"method QueryJournal"},
    {L"EnableDebugTrace", 0x60020020, {{L"bEnabled", VT_I4}}, L"method EnableDebugTrace"},
    {L"EnableInternalPrinting", 0x60020021, {{L"bEnabled", VT_I4}}, L"method EnableInternalPrinting"},
    {L"GetNetworkFaxLocationDescription",
     0x60020022,
     {{L"bstrDeviceName", VT_BSTR}, {L"pbstrLocation", VT_BSTR, true}, {L"pbstrDescription", VT_BSTR, true}},
     L"method GetNetworkFaxLocationDescription"},
    {L"ProcessPrintJobFile",
     0x60020023,
     {{L"strFileName", VT_BSTR}, {L"pID", VT_UI4, true}},
     L"method ProcessPrintJobFile"}};

inline const std::vector<plat::com::MemberInfo> kFaxPackage2Members{
    {L"QueryJournalFast",
     0x60030000,
     {{L"bstrDeviceName", VT_BSTR}, {L"ppsaIDsAndStates", VT_ARRAY | VT_UI4, true}},
     L"method QueryJournalFast"},
    {L"QueryJournalSlow",
     0x60030001,
     {{L"bstrDeviceName", VT_BSTR}, {L"ppsaIDsAndStates", VT_ARRAY | VT_UI4, true}},
     L"method QueryJournalSlow"},
    {L"AddReceivedFax",
     0x60030002,
     {{L"bstrImageFile", VT_BSTR}, {L"pdwFaxID", VT_UI4, true}, {L"pdwJobID", VT_UI4, true}},
     L"method AddReceivedFax"}};

inline const std::vector<plat::com::MemberInfo> kFaxPackage3Members{
    {L"CheckCredentials",
     0x60040000,
     {{L"bstrDeviceName", VT_BSTR}, {L"bstrName", VT_BSTR}, {L"bstrPass", VT_BSTR}},
     L"method CheckCredentials"},
    {L"SetCredentials",
     0x60040001,
     {{L"bstrName", VT_BSTR}, {L"bstrPass", VT_BSTR}},
     L"method SetCredentials"}};

inline const std::vector<plat::com::MemberInfo> kFaxPackage4Members{
    {L"CheckCredentials2",
     0x60050000,
     {{L"bstrDeviceName", VT_BSTR}, {L"bstrName", VT_BSTR}, {L"bstrPass", VT_BSTR}, {L"bGroup", VT_I4}},
     L"method CheckCredentials2"},
    {L"SetCredentials2",
     0x60050001,
     {{L"bstrName", VT_BSTR}, {L"bstrPass", VT_BSTR}, {L"bGroup", VT_I4}},
     L"method SetCredentials2"}};

inline const plat::com::InterfaceInfo kICommunityInfo{
    L"ICommunity",
    ICommunity::iid,
    L"ICommunity Interface",
    {{L"SetCommunityName", 0x60010000, {{L"bstrCommunity", VT_BSTR}}, L"method SetCommunityName"}}};

inline const plat::com::InterfaceInfo kIFaxPackageCallbackInfo{
    L"IFaxPackageCallback",
    IFaxPackageCallback::iid,
    L"IFaxPackageCallback Interface",
    {{L"Callback",
      0x60010000,
      {{L"uMsg", VT_UINT}, {L"wParam", VT_I4}, {L"dwParam", VT_UI4}},
      L"method Callback"}}};

inline const plat::com::InterfaceInfo kIFaxCoreInfo{
    L"IFaxCore",
    IFaxCore::iid,
    L"IFaxCore Interface",
    {{L"ClearFileList", 0x60010000, {}, L"method ClearFileList"},
     {L"AddFile", 0x60010001, {{L"strFileName", VT_BSTR}}, L"method AddFile"},
     {L"Cancel", 0x60010002, {}, L"method Cancel"},
     {L"SetCoverPage", 0x60010003, {{L"lpCover", VT_I8}}, L"method SetCoverPage"},
     {L"RemoveCoverPage", 0x60010004, {}, L"method RemoveCoverPage"},
     {L"AddRecipient", 0x60010005, {{L"strName", VT_BSTR}, {L"strNumber", VT_BSTR}}, L"method AddRecipient"},
     {L"ClearRecipientList", 0x60010006, {}, L"method ClearRecipientList"},
     {L"SetQuality", 0x60010007, {{L"dwQuality", VT_UI4}}, L"method SetQuality"},
     {L"StartSending", 0x60010008, {}, L"method StartSending"},
     {L"StartResending", 0x60010009, {{L"lParam", VT_I8}, {L"dwCount", VT_UI4}}, L"method StartResending"},
     {L"SelectFax", 0x6001000A, {{L"FaxID", VT_UI4}}, L"method SelectFax"},
     {L"DestroySelectedFax", 0x6001000B, {}, L"method DestroySelectedFax"},
     {L"SelectDevice", 0x6001000C, {{L"bstrDeviceName", VT_BSTR}}, L"method SelectDevice"},
     {L"SetCallback", 0x6001000D, {{L"pinf", VT_UNKNOWN}}, L"method SetCallback"}}};

inline const plat::com::InterfaceInfo kIFaxStorageInfo{
    L"IFaxStorage",
    IFaxStorage::iid,
    L"IFaxStorage Interface",
    {{L"CreateEmptyFaxRecord", 0x60010000, {{L"pID", VT_UI4, true}}, L"method CreateEmptyFaxRecord"},
     {L"DeleteFaxRecord", 0x60010001, {{L"ID", VT_UI4}}, L"method DeleteFaxRecord"},
     {L"GetFirstFaxID", 0x60010002, {{L"pID", VT_UI4, true}}, L"method GetFirstFaxID"},
     {L"GetNextFaxID", 0x60010003, {{L"ID", VT_UI4}, {L"pID", VT_UI4, true}}, L"method GetNextFaxID"},
     {L"GetFaxRecord",
      0x60010004,
      {{L"ID", VT_UI4}, {L"p", VT_I8}, {L"size", VT_UI4}},
      L"method GetFaxRecord"},
     {L"SetFaxRecord",
      0x60010005,
      {{L"ID", VT_UI4}, {L"p", VT_I8}, {L"size", VT_UI4}},
      L"method SetFaxRecord"},
     {L"LockFaxStorage", 0x60010006, {{L"ID", VT_UI4}, {L"dwTimeoutMS", VT_UI4}}, L"method LockFaxStorage"},
     {L"UnlockFaxStorage", 0x60010007, {{L"ID", VT_UI4}}, L"method UnlockFaxStorage"},
     {L"CreateEmptyJobRecord", 0x60010008, {{L"pID", VT_UI4, true}}, L"method CreateEmptyJobRecord"},
     {L"DeleteJobRecord", 0x60010009, {{L"ID", VT_UI4}}, L"method DeleteJobRecord"},
     {L"GetFirstJobID", 0x6001000A, {{L"pID", VT_UI4, true}}, L"method GetFirstJobID"},
     {L"GetNextJobID", 0x6001000B, {{L"ID", VT_UI4}, {L"pID", VT_UI4, true}}, L"method GetNextJobID"},
     {L"GetJobRecord",
      0x6001000C,
      {{L"ID", VT_UI4}, {L"p", VT_I8}, {L"size", VT_UI4}},
      L"method GetJobRecord"},
     {L"SetJobRecord",
      0x6001000D,
      {{L"ID", VT_UI4}, {L"p", VT_I8}, {L"size", VT_UI4}},
      L"method SetJobRecord"},
     {L"LockJobStorage", 0x6001000E, {{L"ID", VT_UI4}, {L"dwTimeoutMS", VT_UI4}}, L"method LockJobStorage"},
     {L"UnlockJobStorage", 0x6001000F, {{L"ID", VT_UI4}}, L"method UnlockJobStorage"},
     {L"LockStorage", 0x60010010, {{L"ID", VT_UI4}, {L"dwTimeoutMS", VT_UI4}}, L"method LockStorage"},
     {L"UnlockStorage", 0x60010011, {{L"ID", VT_UI4}}, L"method UnlockStorage"}}};

inline const plat::com::InterfaceInfo kIFaxHelperInfo{
    L"IFaxHelper",
    IFaxHelper::iid,
    L"IFaxHelper Interface",
    {{L"ProcessPrintJobFile",
      0x60010000,
      {{L"pData", VT_I8},
       {L"dwDataSize", VT_UI4},
       {L"pPageOffsets", VT_I8},
       {L"PageCount", VT_I4},
       {L"pdwFaxID", VT_BYREF | VT_UI4}},
      L"method ProcessPrintJobFile"},
     {L"SendFax", 0x60010001, {{L"FaxID", VT_UI4}}, L"method SendFax"},
     {L"ResendJob", 0x60010002, {{L"JobID", VT_UI4}}, L"method ResendJob"},
     {L"QueryJournal", 0x60010003, {}, L"method QueryJournal"},
     {L"SelectDevice", 0x60010004, {{L"bstrDeviceName", VT_BSTR}}, L"method SelectDevice"}}};

inline const plat::com::InterfaceInfo kIFaxJournalInfo{L"IFaxJournal",
                                                       IFaxJournal::iid,
                                                       L"IFaxJournal Interface",
                                                       {{L"QueryJournalFast",
                                                         0x60010000,
                                                         {{L"bstrDeviceName", VT_BSTR},
                                                          {L"pdwJobIDs", VT_UI4, true},
                                                          {L"pdwStates", VT_UI4, true},
                                                          {L"pdwCount", VT_BYREF | VT_UI4}},
                                                         L"method QueryJournalFast"},
                                                        {L"QueryJournalSlow",
                                                         0x60010001,
                                                         {{L"bstrDeviceName", VT_BSTR},
                                                          {L"pdwJobIDs", VT_UI4, true},
                                                          {L"pdwStates", VT_UI4, true},
                                                          {L"pdwCount", VT_BYREF | VT_UI4}},
                                                         L"method QueryJournalSlow"}}};

inline const plat::com::InterfaceInfo kIFaxReceiveInfo{
    L"IFaxReceive",
    IFaxReceive::iid,
    L"IFaxReceive Interface",
    {{L"AddReceivedFax",
      0x60010000,
      {{L"bstrImageFile", VT_BSTR}, {L"pdwFaxID", VT_UI4, true}, {L"pdwJobID", VT_UI4, true}},
      L"method AddReceivedFax"}}};

inline const plat::com::InterfaceInfo kIFaxAuthInfo{
    L"IFaxAuth",
    IFaxAuth::iid,
    L"IFaxAuth Interface",
    {{L"CheckCredentials",
      0x60010000,
      {{L"bstrDeviceName", VT_BSTR}, {L"bstrName", VT_BSTR}, {L"bstrPass", VT_BSTR}, {L"bGroup", VT_I4}},
      L"method CheckCredentials"},
     {L"SetCredentials",
      0x60010001,
      {{L"bstrName", VT_BSTR}, {L"bstrPass", VT_BSTR}, {L"bGroup", VT_I4}},
      L"method SetCredentials"}}};

inline const plat::com::InterfaceInfo kILocFaxManagerInfo{
    L"ILocFaxManager",
    ILocFaxManager::iid,
    L"ILocDevEnum Interface",
    {{L"EnumLocalFaxes", 0x60020000, {{L"pEnum", VT_UNKNOWN, true}}, L"method EnumLocalFaxes"},
     {L"GetLocalFaxInfo",
      0x60020001,
      {{L"bstrPortFileName", VT_BSTR},
       {L"pbstrManufacturer", VT_BSTR, true},
       {L"pbstrModelName", VT_BSTR, true},
       {L"pbstrDeviceID", VT_BSTR, true},
       {L"pbstrPortName", VT_BSTR, true},
       {L"pwVID", VT_UI2, true},
       {L"pwPID", VT_UI2, true}},
      L"method GetLocalFaxInfo"},
     {L"GetLocalFaxProperty",
      0x60020002,
      {{L"bstrPortFileName", VT_BSTR}, {L"dwPropertyID", VT_UI4}, {L"pbstrValue", VT_BSTR, true}},
      L"method GetLocalFaxProperty"}}};

inline const plat::com::InterfaceInfo kITelvoManagerInfo{
    L"ITelvoManager",
    ITelvoManager::iid,
    L"INetDevSearch Interface",
    {{L"QueryDeviceInfo",
      0x60020000,
      {{L"bstrAddress", VT_BSTR}, {L"pbstrModel", VT_BSTR, true}, {L"pbstrDeviceID", VT_BSTR, true}},
      L"method QueryDeviceInfo"},
     {L"StartSearch", 0x60020001, {{L"dwFlags", VT_UI4}}, L"method StartSearch"},
     {L"CancelSearch", 0x60020002, {}, L"method CancelSearch"},
     {L"GetDeviceProperty",
      0x60020003,
      {{L"bstrAddress", VT_BSTR}, {L"dwPropertyID", VT_UI4}, {L"pbstrValue", VT_BSTR, true}},
      L"method GetDeviceProperty"}}};

inline const plat::com::InterfaceInfo kIFaxPackageInfo{L"IFaxPackage", IFaxPackage::iid,
                                                       L"IFaxPackage Interface", kFaxPackageMembers};
inline const plat::com::InterfaceInfo kIFaxPackage2Info{
    L"IFaxPackage2", IFaxPackage2::iid, L"IFaxPackage2 Interface",
    faxcore_detail::join({&kFaxPackageMembers, &kFaxPackage2Members})};
inline const plat::com::InterfaceInfo kIFaxPackage3Info{
    L"IFaxPackage3", IFaxPackage3::iid, L"IFaxPackage3 Interface",
    faxcore_detail::join({&kFaxPackageMembers, &kFaxPackage2Members, &kFaxPackage3Members})};
// What the package's IDispatch answers from: all four levels.
inline const plat::com::InterfaceInfo kIFaxPackage4Info{
    L"IFaxPackage4", IFaxPackage4::iid, L"IFaxPackage4 Interface",
    faxcore_detail::join(
        {&kFaxPackageMembers, &kFaxPackage2Members, &kFaxPackage3Members, &kFaxPackage4Members})};

inline const plat::com::InterfaceInfo k_IFaxPackageEventsInfo{
    L"_IFaxPackageEvents",
    DIID__IFaxPackageEvents,
    L"_IFaxPackageEvents Interface",
    {{L"OnProgress",
      1,
      {{L"lStage", VT_I4}, {L"lCompleted", VT_I4}, {L"lTotal", VT_I4}},
      L"method OnProgress"},
     {L"OnPrintingFinished", 2, {{L"hResult", VT_I4}, {L"ID", VT_I4}}, L"method OnPrintingFinished"},
     {L"OnSendingFinished", 3, {{L"hResult", VT_I4}}, L"method OnSendingFinished"}}};

inline const plat::com::InterfaceInfo k_ITelvoManagerEventsInfo{
    L"_ITelvoManagerEvents",
    DIID__ITelvoManagerEvents,
    L"_ITelvoManagerEvents Interface",
    {{L"OnDeviceFound",
      1,
      {{L"bstrAddress", VT_BSTR}, {L"bstrModel", VT_BSTR}, {L"bstrDeviceID", VT_BSTR}},
      L"method OnDeviceFound"},
     {L"OnSearchFinished", 2, {{L"hResult", VT_I4}}, L"method OnSearchFinished"}}};

// The type library: identity, interfaces and the three classes.
inline const plat::com::TypeLibInfo kTelvoLib{
    L"TelvoLib",
    LIBID_TelvoLib,
    L"1.0",
    0,
    L"Telvo 1.0 Type Library",
    {&kIFaxPackageInfo, &kIFaxPackage2Info, &kIFaxPackage3Info, &kIFaxPackage4Info, &kICommunityInfo,
     &kIFaxPackageCallbackInfo, &k_IFaxPackageEventsInfo, &kIFaxCoreInfo, &kIFaxStorageInfo, &kIFaxHelperInfo,
     &kIFaxJournalInfo, &kIFaxReceiveInfo, &kIFaxAuthInfo, &kILocFaxManagerInfo, &kITelvoManagerInfo,
     &k_ITelvoManagerEventsInfo},
    {{L"FaxPackage", CLSID_FaxPackage, L"FaxPackage Class", IFaxPackage4::iid, DIID__IFaxPackageEvents},
     {L"FaxCore", CLSID_FaxCore, L"FaxCore Class", IFaxCore::iid, std::nullopt},
     {L"DeviceEngine", CLSID_DeviceEngine, L"DeviceEngine Class", ILocFaxManager::iid,
      DIID__ITelvoManagerEvents}}};
